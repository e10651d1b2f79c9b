// Message and conference state of one call cycle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct MessageState {
  // read by the caller terminal (SaveInputState) until message entry lands
  int16_t MessageLineCount = 0;
};

}  // namespace morv
