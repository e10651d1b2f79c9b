// Calls from the node core into units that are not built yet or that tests watch: the line
// steps of the fatal exit and the message file. (Output, the status line and the callers log
// go through the output family and TerminalHooks.)
//
// Each seam is optional: a node built without it (a unit test) skips that effect. The node
// program fills them at start; when a unit's own header offers the call, the seam goes.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "callers/logon_seams.h"
#include "core/config.h"

namespace morv {

struct Node;

struct NodeSeams {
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

  // Time accounting (core/time_accounting) calls out through these until their units land.
  // The password file's limits for this caller's level: true when an entry applied and set
  // SessionMinutes, DailyMinutesLimit (when above 0), TimeBankMax and the expired level.
  // Empty or false: the configuration's limits are put back.
  std::function<bool(Node&)> applyPasswordFileLimits;
  // EditNumberField without the show flag: label, lowest, highest; no value when the caller
  // typed nothing or Q. Empty: the time bank asks in the same form itself.
  std::function<std::optional<int>(Node&, const std::string&, int, int)> editNumberField;
  // Shows a help file (the caller's graphics variant, stoppable).
  std::function<void(Node&, const std::string&)> showHelpFile;
  // The port opened again at PortSpeedText with ",N,8,1" and the after-call modem command
  // with its 3-second wait (before the node ends for the scheduled event).
  std::function<void(Node&)> resetLineAfterCall;

  // Logon (callers/logon): the units the logon calls that are wired up elsewhere.
  LogonSeams logon;

  // Logoff and after-call work (core/logoff, core/logoff_menu) calls out through these until
  // their units land; an empty one is skipped as described.
  // Display files: a file in the caller's graphics variant (TypeTextFile), stoppable or
  // not; false when there is no such file.
  std::function<bool(Node&, const std::string&, bool stoppable)> showDisplayFile;
  // PlayTune with a tune number.
  std::function<void(Node&, int)> playTune;
  // Questionnaires: RunQuestionnaires entry 2 with a questionnaire name.
  std::function<void(Node&, const std::string&)> runQuestionnaire;
};

}  // namespace morv
