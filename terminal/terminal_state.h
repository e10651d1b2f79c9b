// Caller terminal state of one call cycle: output line counts, input words, colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct TerminalState {
};

}  // namespace morv
