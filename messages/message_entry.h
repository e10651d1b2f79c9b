// Writing messages: the save of a message into the message file. (The entry dialogue, the
// addressee and privacy questions and the comments come with the rest of message entry.)
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/record.h"

namespace morv {

struct Node;

// One header per receiver: a message may have at most this many (the count is one byte).
constexpr std::size_t MaxReceivers = 255;

struct MessageDraft {
  std::string sender;  // the caller's name (a forward may keep the message's sender)
  // Name and user record number (0: no user record, nobody to notify).
  std::vector<std::pair<std::string, int>> receivers;
  std::string subject;
  std::string password;  // "^READ^" receiver-only, "!..." passworded, "" unrestricted
  std::vector<std::string> lines;
};

struct SaveResult {
  bool saved = false;
  int16_t exitCode = 0;   // 4 the file was empty and deleted, 7 the lock was not had
  int32_t number = 0;     // the new message's number
};

// The save: under the message-file lock, the checkpoint read and repaired, the headers and
// the text written at the free area, the checkpoint written back, the index row added,
// receivers with a user record told of new mail. Every way out releases the lock. A message
// to a "UUCP" receiver whose first line is empty is refused (saved false, exit 0).
SaveResult SaveMessage(Node& node, const MessageDraft& draft);

// The subject of a reply: "(R)" and the first 22 characters, unless it begins "(R)" already;
// a message the caller could not see ("<PROTECTED>") gives its reply that subject, never
// the real one.
std::string ReplySubject(const std::string& subject, bool protectedMessage);
// The quoting initials of a sender: the first letter of the name and the letter after its
// first blank; for "SYSOP" the sysop's own first and last names.
std::string QuoteInitials(const std::string& sender, const std::string& sysopFirstName,
                          const std::string& sysopLastName);
// The kept lines of a message made ready for a quoting reply: re-wrapped to `width`, cut to
// `maxLines` (true when cut), and every line whose third character is not ">" gets the
// initials, ">" and a blank in front.
bool QuoteLines(std::vector<std::string>& lines, const std::string& initials, int width,
                std::size_t maxLines);

// Appends the message whose header (the caller's, as shown) and kept lines are given to
// `MessageExportFileName`: the header block, " ", the lines, " ". False when the file could
// not be written (the error is in ErrorCode).
bool ExportMessageHeader(Node& node, const Record& header, const std::vector<std::string>& lines);

}  // namespace morv
