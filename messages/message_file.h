// The message file in use (file number 1): opening it, its checkpoint, recognising and
// choosing headers, the room rule, killing and restoring messages, and the waiting screen's
// text about this node's last caller. The record layouts are in message_records.h.
#pragma once

#include <cstdint>
#include <string>

#include "core/callers_log.h"
#include "messages/message_records.h"

namespace morv {

struct Node;

constexpr int kMessageFileNumber = 1;

// Who the caller on line is, as far as the message rules care.
struct MessageCaller {
  std::string LogonCallerName;  // the name the caller logged on with
  std::string CallerName;       // the name in force (an alias where aliases are active)
  bool AliasesActive = false;
  bool SysopFlag = false;             // the sysop's own call
  bool CallerIsSysopByName = false;   // logged on with the sysop's name
  std::string SysopFullName;          // first + " " + last + two blanks, cut to 22
  bool IsNewCaller = false;
  int16_t CallerSecurity = 0;
  bool ExpertMode = false;
};

// What the kill and the restore need from the caller's line, the password check and the
// callers log.
class MessageDialogue {
 public:
  virtual ~MessageDialogue() = default;
  // A line to the caller (and the local screen).
  virtual void SendLine(Node& node, const std::string& text) = 0;
  // A "([Y],N)" question taken with TurboKey from the stacked answers first: false for an
  // answer that means no ("N", "NO", "A", "Q"). A lost caller leaves ModeWord negative.
  virtual bool AskYesDefault(Node& node, const std::string& prompt) = 0;
  // The caller must type the password of a message: one try, a failure not logged (the
  // password check with `PasswordTries` 1 and `NoPasswordFailLog` set). `stored` is the
  // password padded with blanks to 15 characters.
  virtual bool CheckPassword(Node& node, const std::string& stored) = 0;
  // A line of the callers log of the given kind.
  virtual void WriteCallersLog(Node& node, const std::string& text, LogKind kind) = 0;
};

// Closes file 1 and opens `MessageFileName` on it for random access with 128-byte
// records. A bad name leaves 64 in `ErrorCode`.
void OpenMessageFile(Node& node);
// Record `number` of file 1 into / from `MessageRecordBuffer`. False with `ErrorCode` set
// when the file layer fails. A record past the end reads as zero bytes.
bool ReadMessageRecord(Node& node, int32_t number);
bool WriteMessageRecord(Node& node, int32_t number);

// Reads record 1 into `MessageRecordBuffer` and the checkpoint values. The node count is
// taken from it only in the main board's file. The free area never starts inside the node
// records: a next free record at or below node count + 1 becomes node count + 2.
// `PrivacyLetters` is built for the caller's security. False, with `ErrorCode` set and the
// values and the buffer as they were, when record 1 cannot be read.
bool ReadCheckpointRecord(Node& node);
// Writes the six values the save keeps into `MessageRecordBuffer` as it stands (it must
// hold record 1: write only after a read that succeeded, or whatever the buffer held last,
// a node record say, becomes record 1) and writes it as record 1.
void WriteCheckpointRecord(Node& node);
// Catches up with saves whose checkpoint update was lost (another node's, say): while the
// record at `NextFreeRecord` is a message header (column 61 ":", a record count of 2 to 99,
// a number above `HighestMessageNumber`), takes its number and moves past it, sending
// "Fixing Msg Header" for each.
void RepairCheckpointRecord(Node& node, MessageDialogue& dialogue);

// `CheckResult` := TRUE when `MessageRecordBuffer` holds a header.
void CheckHeaderRecord(Node& node);

// Sender and receiver of a header, for the caller on line.
struct MessageParties {
  bool fromCaller = false;
  bool toCaller = false;
};
MessageParties CheckMessageParties(const Record& header, const MessageCaller& caller);
// The readers' addition for a new caller: a header whose receiver field names "NEWUSER" is
// addressed to him. Only the receiver field counts: the word in a subject, a sender or a
// password field addresses no one.
bool AddressedToNewCaller(const Record& header, const MessageCaller& caller);

// The caller's header of a message that begins at `firstHeader`: the first header addressed
// to the caller that is active (any, for a caller at the kill-any level), else the first
// active header, else the first. The chosen header is left in `MessageRecordBuffer`.
struct ChosenHeader {
  int32_t record = 0;
  int headers = 0;  // headers found in the run (a record that is not a header ends it)
  MessageParties parties;
};
ChosenHeader ChooseCallerHeader(Node& node, int32_t firstHeader, const MessageCaller& caller);

// Room for a new message, before anything is typed.
enum class MessageRoom {
  kRoom,
  kNoMoreMessages,  // "No more messages allowed!  Try tomorrow"
  kJoinConference,  // the main board takes no messages: the caller is sent to the join dialogue
  kNoRoomOnDisk,
  kNoRoomInFile,
};
struct MessageRoomFacts {
  int32_t messageCount = 0;        // active messages in the index
  int32_t maxActiveMessages = 0;
  int32_t highestMessageNumber = 0;
  bool mainFile = false;
  bool measureDisk = false;        // the file may grow, or the text goes to the comments file
  int64_t freeDiskBytes = 0;       // of the target file's drive, when measured
  int32_t nextFreeRecord = 0;
  int32_t lastMessageRecord = 0;
};
MessageRoom CheckMessageRoom(const MessageRoomFacts& facts);
// The line shown for a refusal ("" for kRoom and kJoinConference).
std::string MessageRoomText(MessageRoom room, bool comment);

// How a caller may kill one header.
enum class KillRight {
  kKillAtOnce,  // no password field: killed without a question
  kConfirm,     // asked "Really kill ..." (unless the expert rule skips it)
  kPassword,    // the caller must type the message's password first
  kNotParty,    // a private or unrestricted message of others
};
struct KillDecision {
  KillRight right = KillRight::kConfirm;
  std::string storedPassword;  // for kPassword: padded with blanks to 15
};
KillDecision DecideKill(const Record& header, const MessageCaller& caller,
                        int16_t killAnySecurity);

// Kills message `number`, looked for among the first `count` rows of `MessageIndex`.
void KillMessage(Node& node, int32_t number, int32_t count, const MessageCaller& caller,
                 MessageDialogue& dialogue);
// The sysop's recover command: makes the killed message `number` active again (its first
// header only); `restored` tells whether it did.
void RestoreMessage(Node& node, int32_t number, bool& restored, MessageDialogue& dialogue);

// The waiting screen's text about this node's last caller: "SysOp" while the sysop's own
// call is out in a door (unless this is that call), else the name, then " from " and the
// city unless the record says there is none. Switches to the main board's file.
std::string DescribeNodeUser(Node& node, bool sysopFlag);

}  // namespace morv
