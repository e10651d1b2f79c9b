// Calls from the node core into units that are wired up by the node program: the output
// family, the status line, the callers log, the printer, the modem and the message file.
//
// Each seam is optional: a node built without it (a unit test) skips that effect. The node
// program fills them at start; when a unit's own header offers the call, the seam goes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/config.h"
#include "core/main_program.h"
#include "platform/record.h"

namespace morv {

struct Node;

struct NodeSeams {
  // WriteCallersLog(text, kind 1-3).
  std::function<void(Node&, const std::string&, int)> writeCallersLog;
  // PrintLogLine: one line on the printer.
  std::function<void(Node&, const std::string&)> printLogLine;
  // The local screen only: a line with its line end; text without one; clearing it.
  std::function<void(Node&, const std::string&)> writeLocalLine;
  std::function<void(Node&, const std::string&)> writeLocalText;
  std::function<void(Node&)> clearLocalScreen;
  // SendLine: a line to the caller and the local screen.
  std::function<void(Node&, const std::string&)> sendLine;
  // EmitOutputLine with OutputLine in the given mode.
  std::function<void(Node&, int)> emitOutputLine;
  // ShowStatusLine with ModeWord 2: redraw only.
  std::function<void(Node&)> showStatusLine;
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

  // Logoff and after-call work (core/logoff, core/logoff_menu) calls out through these until
  // their units land; an empty one is skipped as described.
  // Time accounting: HandleTimeUp with MinutesLeft, true when the caller's time is used up
  // (empty: never); ShowClock; TimeBank; SplitElapsedTime; the seconds since the logon
  // (empty: SessionElapsedSeconds stays as it is).
  std::function<bool(Node&)> handleTimeUp;
  std::function<void(Node&)> showClock;
  std::function<void(Node&)> timeBank;
  std::function<void(Node&)> splitElapsedTime;
  std::function<double(Node&)> sessionSeconds;
  // Callers log: WriteCallSummary; the statistics file at a final logoff (restarted when
  // the caller logged on with the sysop's logon name).
  std::function<void(Node&)> writeCallSummary;
  std::function<void(Node&)> writeStatisticsFile;
  // Node record: this node's record read, patched and written back under the message-file
  // lock in the main message file; false when it could not be.
  std::function<bool(Node&, const std::function<void(Record&)>&)> updateNodeRecord;
  // Modem: SendModemCommand with a command text (the after-call command).
  std::function<void(Node&, const std::string&)> sendModemCommand;
  // Display files: a file in the caller's graphics variant (TypeTextFile), stoppable or
  // not; false when there is no such file.
  std::function<bool(Node&, const std::string&, bool stoppable)> showDisplayFile;
  // PlayTune with a tune number.
  std::function<void(Node&, int)> playTune;
  // Questionnaires: RunQuestionnaires entry 2 with a questionnaire name.
  std::function<void(Node&, const std::string&)> runQuestionnaire;
  // The message part through CallMessageSub: entry, log-off-after flag; the entry to go on
  // with, or none for "back to the caller" (empty: none).
  std::function<std::optional<Entry>(Node&, int16_t, bool logoffAfter)> callMessageSub;
  // The file section through FileSectionCommand with a sub-command (empty: none).
  std::function<std::optional<Entry>(Node&, int16_t)> fileSectionCommand;
};

}  // namespace morv
