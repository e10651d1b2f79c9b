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
};

}  // namespace morv
