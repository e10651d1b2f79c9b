// Node-core state of one call cycle: command-line values, locks, time, logs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct CoreState {
  // file helpers
  int16_t ShareActive = 0;  // TRUE when the shared open form is in use
  // read by the caller terminal (terminal/output, terminal/input) until the call cycle lands
  bool LocalSession = false;         // the sysop is the caller, at the console
  std::string CommandContext = "  "; // section letter + command scope letter
  int16_t FileSectionCode = 0;       // sub-command of the file section in progress

  // read by the wait for a call (terminal/modem) until the call cycle lands
  std::string VersionText = "17.5 \xE1 - 06/07/94 ";
  std::string NodeId = "1";
  bool DebugMode = false;
  bool ResumingSession = false;          // the node record says a call was left for a door
  bool ExternalTransferPending = false;  // an external protocol's results wait to be processed
  bool SubboardFlag = false;             // a subboard is being entered
  bool HandedOverCall = false;           // a front end handed over a connected caller
  std::string HandedOverSpeedText;       // "/B:"
  std::string HandedOverConnectText;     // "/R:"
  bool SysopNext = false;                // the sysop takes the node at the next wait
};

}  // namespace morv
