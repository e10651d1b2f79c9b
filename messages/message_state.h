// Message and conference state of one call cycle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/record.h"

namespace morv {

// One row of the message index: an active message of the open file, in file order.
struct MessageIndexRow {
  int32_t record = 0;  // its first header record
  int32_t number = 0;  // its message number
};

struct MessageState {
  // Where the caller is (read by core/config and callers/user_file)
  bool InConference = false;  // TRUE in a conference or subboard
  bool SubboardFlag = false;  // TRUE while a subboard's configuration is switched in or out

  // read by the caller terminal (SaveInputState) until message entry lands
  int16_t MessageLineCount = 0;
  // message file: the open board's file, its checkpoint values and its index
  std::string MessageFileName;          // the file of the board in use
  std::string MainMessageFileName;      // the main board's file (a conference replaces the other)
  Record MessageRecordBuffer{128};      // file 1's record buffer
  int32_t HighestMessageNumber = 0;
  int16_t ConferenceMinSecurity = 0;
  float CallerCounter = 0;
  std::string PrivacyLetters;
  int32_t NextUserRecord = 0;
  int32_t FirstHeaderRecord = 0;
  int32_t NextFreeRecord = 0;
  int32_t LastMessageRecord = 0;
  int32_t MaxActiveMessages = 0;
  std::vector<MessageIndexRow> MessageIndex;
  int32_t MessageCount = 0;             // rows of MessageIndex in use
  std::string IndexedMessageFile;       // the file whose index is in memory
  // message entry: most lines of a message (set at every cycle start)
  int16_t MaxMessageLines = 0;


  // Read by the command loop until the conference unit lands.
  std::string ConferenceName = "MAIN";  // the board or conference joined
  std::string NextLinkedConference;     // a conference to join at the next prompt
  bool JoinLinkedPending = false;       // the reader asks for a join at the next prompt
  bool ResumeReadAfterJoin = false;     // ... and for reading on after it
  bool QuietJoin = false;               // the join shows no conference screens

  // Read by the logoff menu (core/logoff_menu); owned by the conference part - moves to its
  // block when it lands.
  bool NetworkedMessageBase = false;    // the message base is networked
};

}  // namespace morv
