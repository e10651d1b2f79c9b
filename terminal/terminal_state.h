// Caller terminal state of one call cycle: output line counts, input words, colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct TerminalState {
  // Set by the error handler by line (core/error_handler); owned by the output unit.
  int16_t CtsTrouble = 0;  // a port write failed with a device time-out
};

}  // namespace morv
