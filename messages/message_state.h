// Message and conference state of one call cycle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct MessageState {
  // read by the caller terminal (SaveInputState) until message entry lands
  int16_t MessageLineCount = 0;
  // callers/user_file: where the caller is, and the user file in use there.
  bool InConference = false;
  bool SubboardFlag = false;
  std::string CurrentUserFileName;  // the active user file: the main one or a conference's
};

}  // namespace morv
