// Message and conference state of one call cycle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct MessageState {
  // Where the caller is, as the configuration reader needs it (core/config)
  int16_t InConference = 0;  // TRUE in a conference or subboard
  int16_t SubboardFlag = 0;  // TRUE while a subboard's configuration is switched in or out
};

}  // namespace morv
