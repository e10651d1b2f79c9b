// The message reader: read (R), scan (S) and subject (T) runs over the index, who may see
// a message, the three displays, the received stamp, the text and its search, the prompt
// after each message and the end-of-messages prompt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/record.h"

namespace morv {

struct Node;

// Entries 6, 7, 8 and 14 of the message command procedure; returns the exit code.
int16_t RunReader(Node& node, int16_t entry);

// The thread question after message `number` with `subject`: the direction is `typed` when
// given, else asked. The selection words it builds (word 1 "R", word 2 the subject as the
// search text, word 3 where to start); empty when the caller quit.
std::vector<std::string> AskThreadDirection(Node& node, int32_t number,
                                            const std::string& subject,
                                            const std::string& typed);

// The text lines of a message as the reader keeps them: records split at the byte 227,
// lines crossing a record joined, lines beginning with the byte 1 or `seenBy` dropped.
std::vector<std::string> MessageTextLines(const std::vector<Record>& records,
                                          const std::string& seenBy);

// The read-mode header's third line's received text (" Rcvd: -NO-" or the stamp).
std::string ReceivedText(const Record& header);

}  // namespace morv
