// Message and conference state of one call cycle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct MessageState {
  // callers/user_file: where the caller is, and the user file in use there.
  int16_t InConference = 0;
  int16_t SubboardFlag = 0;
  std::string CurrentUserFileName;  // the active user file: the main one or a conference's
};

}  // namespace morv
