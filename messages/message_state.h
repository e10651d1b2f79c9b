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
  int16_t InConference = 0;
  int16_t SubboardFlag = 0;

  // Read by the command loop until the conference unit lands.
  std::string ConferenceName = "MAIN";  // the board or conference joined
  std::string NextLinkedConference;     // a conference to join at the next prompt
  int16_t JoinLinkedPending = 0;        // the reader asks for a join at the next prompt
  int16_t ResumeReadAfterJoin = 0;      // ... and for reading on after it
  int16_t QuietJoin = 0;                // the join shows no conference screens
};

}  // namespace morv
