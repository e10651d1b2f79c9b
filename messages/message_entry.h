// Writing messages: comments to the sysop, new messages, replies and forwards, upload
// descriptions; the addressee with distribution lists and carbon copies, the privacy
// question, the subject, the choice of editor, and the save into the message file.
#pragma once

#include <cstdint>
#include <optional>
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

// ---- The entry dialogue ---------------------------------------------------------------------

// What is being written, and what a reply or forward brings with it.
struct EntryRequest {
  enum class Kind { Message, Comment, ForgottenPasswordComment, Description, Reply, Forward };
  Kind kind = Kind::Message;
  std::string receiver;        // a reply's receiver (the message's sender)
  std::string subject;         // a reply's or forward's subject
  std::string password;        // the password field of the message read
  std::string sender;          // a forward may keep the message's sender
  bool linesLoaded = false;    // MessageLines holds quoted or forwarded lines
  int protectedLines = 0;      // leading lines the caller may not change
  std::string descriptionFile; // an upload description: the file and its one-line text
  std::string descriptionText;
};

// Entries 2 and 10 (`LeaveComment`), 3 (`EnterMessage`), 12 (`EnterExtendedDescription`),
// and the reader's reply and forward. Returns the exit code.
int16_t RunMessageEntry(Node& node, EntryRequest& request);

// The per-node list of receivers the addressee question writes and the save reads.
std::string RecipientWorkFileName(const Node& node);

struct AddresseeAnswer {
  std::string addressee;  // "", a name, "ALL", "SYSOP", or "(list)" for several receivers
  int recordNumber = 0;   // of the last receiver (0: none)
  bool found = false;
  int headerCount = 0;    // receivers written to the work file
  int16_t exitCode = 0;   // the caller went (7)
};
struct AddresseeOptions {
  bool distributionAllowed = false;
  bool allAllowed = false;
  bool reply = false;       // a reply: a name not found is taken silently, no carbon copies
  bool noCarbonCopy = false;
};
// Asks (or, when `given` is not empty, only checks) the receiver of a message.
AddresseeAnswer AskAddressee(Node& node, const std::string& given, const std::string& sender,
                             const AddresseeOptions& options);

// Looks a name up in the user file; the record number of the one found (0: none). A board
// whose user file is not keyed by name takes every name as found. "SYSOP" and the sysop's
// own name are the sysop's logon name.
bool FindAddressee(Node& node, const std::string& name, int& recordNumber);
// Offers the names of the user file that contain `part`, one after another; true with
// `name` set when the caller took one (an exact match is taken at once).
bool FindUserByNamePart(Node& node, std::string& name);

// The privacy question: the password field for the message, "" to edit more, nothing when
// the caller is gone.
std::optional<std::string> AskMessagePrivacy(Node& node, const std::string& receiver,
                                             const std::string& password);

}  // namespace morv
