// Message and conference state of one call cycle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct MessageState {
  // read by the caller terminal (SaveInputState) until message entry lands
  int16_t MessageLineCount = 0;
  // Read by the node lock (core/node_lock); owned by the message-file unit.
  std::string MessageFileName;  // the message file in use (a conference may have its own)
  // callers/user_file: where the caller is.
  bool InConference = false;
  bool SubboardFlag = false;
};

}  // namespace morv
