// Message and conference state of one call cycle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct MessageState {
  // Where the caller is (read by core/config and callers/user_file)
  int16_t InConference = 0;  // TRUE in a conference or subboard
  int16_t SubboardFlag = 0;  // TRUE while a subboard's configuration is switched in or out

  // read by the caller terminal (SaveInputState) until message entry lands
  int16_t MessageLineCount = 0;
  // Read by the node lock (core/node_lock); owned by the message-file unit.
  std::string MessageFileName;  // the message file in use (a conference may have its own)

  // Read by the logoff (core/logoff, core/logoff_menu); owned by the conference part -
  // moves to its block when it lands.
  std::string ConferenceName = "MAIN";  // the board or conference joined
  int16_t NetworkedMessageBase = 0;     // the message base is networked
  std::string NextLinkedConference;     // the conference the command loop joins next
};

}  // namespace morv
