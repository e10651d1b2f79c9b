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

// The reader's selection and where it stands (messages/message_reader). It outlasts one
// command so that reading resumes at the current message after the reader's user
// maintenance.
enum class ReaderMode { Read, Scan, Subject };
struct ReaderState {
  ReaderMode mode = ReaderMode::Read;
  bool active = false;               // a selection is in progress (entry 14 resumes it)
  int32_t current = 0;               // message number asked for or reached
  int direction = 0;                 // +1 forward, -1 backward, 0 one message
  int lastDirection = 1;             // of the last run, for reading on after a join
  bool filterTo = false;
  bool filterFrom = false;
  bool filterMine = false;
  std::string headerSearch;          // upper case, quotes removed
  std::string textSearch;            // read mode: the same word searched in the texts
  int32_t cursor = 0;                // 0-based row of MessageIndex
  int32_t runEnd = 0;
  std::vector<std::string> words;    // selection words not taken yet
  std::vector<std::string> logged;   // files whose reading went to the callers log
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
  Single CallerCounter = 0;
  std::string PrivacyLetters;
  int32_t NextUserRecord = 0;
  int32_t FirstHeaderRecord = 0;
  int32_t NextFreeRecord = 0;
  int32_t LastMessageRecord = 0;
  int32_t MaxActiveMessages = 0;
  std::vector<MessageIndexRow> MessageIndex;
  int32_t MessageCount = 0;             // rows of MessageIndex in use
  std::string IndexedMessageFile;       // the file whose index is in memory
  bool IndexBuilt = false;              // the index of IndexedMessageFile is complete
  int32_t LowestMessageNumber = 0;      // row 1's number, for the room rule
  // The lines of the message last shown (1 to WorkArraySize + 25), for quoting and forwarding.
  std::vector<std::string> MessageLines;
  std::string MarkedMessages;           // marked numbers, each followed by a carriage return
  std::string LinkedConferences;        // conference names, each followed by a carriage return
  int16_t ReadGlobally = 0;             // reading goes on into the linked conferences
  ReaderState reader;
  // message entry: most lines of a message (set at every cycle start)
  int16_t MaxMessageLines = 0;
};

}  // namespace morv
