// Calls from the node core into units that are not built yet: the printer log, the line
// steps of the fatal exit and the message file. (Output, the status line and the callers log
// go through the output family and TerminalHooks.)
//
// Each seam is optional: a node built without it (a unit test) skips that effect. The node
// program fills them at start; when a unit's own header offers the call, the seam goes.
#pragma once

#include <functional>
#include <string>

#include "core/config.h"

namespace morv {

struct Node;

struct NodeSeams {
  // PrintLogLine: one line on the printer.
  std::function<void(Node&, const std::string&)> printLogLine;
  // The line steps of the fatal exit: the port opened again at PortSpeedText with ",N,8,1",
  // the after-call modem command and its 3-second wait, the FOSSIL driver released.
  std::function<void(Node&)> fatalExitLine;
  // OpenMessageFile: the message file opened again as file 1 (128-byte records).
  std::function<void(Node&)> openMessageFile;

  // Configuration reader (core/config).
  // StartupAfterConfig, run after every read with the file still open at the download
  // paths: it must read them (ReadDownloadPaths) unless ModeWord is -62. When unset the
  // reader does only that (DownloadPathsAfterConfig).
  std::function<void(Node&, const ConfigItems&)> startupAfterConfig;
  // ReadColourConfig, after a read outside a conference or subboard.
  std::function<void(Node&)> readColourConfig;
};

}  // namespace morv
