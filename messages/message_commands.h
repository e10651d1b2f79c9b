// The one procedure through which the node runs every message operation, its entries and
// exit codes, the index build with the personal mail list, the logon mail check, the kill
// command and the choice of the menu interface file.
//
// The main program puts the entry number into `MessageCommandCode`, calls
// RunMessageCommand and acts on the exit code left there (core/command_translators).
#pragma once

#include <cstdint>
#include <string>

#include "messages/message_file.h"

namespace morv {

struct Node;

// Entry numbers.
namespace message_entry {
constexpr int16_t LeaveComment = 2;
constexpr int16_t EnterMessage = 3;
constexpr int16_t KillMessages = 4;
constexpr int16_t CheckPersonalMail = 5;
constexpr int16_t ReadMessages = 6;
constexpr int16_t ScanMessages = 7;
constexpr int16_t ScanSubjects = 8;
constexpr int16_t SelectMenuInterface = 9;
constexpr int16_t LeaveForgottenPasswordComment = 10;
constexpr int16_t CheckMailAtLogon = 11;
constexpr int16_t EnterExtendedDescription = 12;
constexpr int16_t SetRightMargin = 13;
constexpr int16_t ResumeReading = 14;  // back to the same message after user maintenance
}  // namespace message_entry

// Exit codes (0: the entry ended normally).
namespace message_exit {
constexpr int16_t LogOff = 1;
constexpr int16_t CallerGone = 2;
constexpr int16_t Aborted = 3;
constexpr int16_t FileMissing = 4;
constexpr int16_t StackedRead = 5;
constexpr int16_t JoinLinked = 6;
constexpr int16_t NegativeMode = 7;
constexpr int16_t FileError = 8;
constexpr int16_t SleepDisconnect = 9;
constexpr int16_t LostWhileTyping = 10;
constexpr int16_t LockedOut = 11;
constexpr int16_t TimeUp = 12;
}  // namespace message_exit

// The entry is in `MessageCommandCode`; the exit code is left there.
void RunMessageCommand(Node& node, bool quiet, bool logOffAfter, bool newMailOnly,
                       bool marginCommand);

// The caller on line as the message rules see him.
MessageCaller MessageCallerOf(const Node& node);

// Entry 5 (and the quiet load of every other entry): opens the message file, walks it into
// `MessageIndex` and, unless quiet, lists the caller's mail. Returns the exit code.
int16_t CheckPersonalMail(Node& node, bool quiet, bool newMailOnly);
// The quiet load: nothing when the index of the open file is already built (the file is
// opened again all the same). Returns the exit code.
int16_t LoadMessageIndex(Node& node);
// Entry 11. `quiet`: the check is automatic (no question, no list).
int16_t CheckMailAtLogon(Node& node, bool quiet, bool newMailOnly);
// Entry 4.
int16_t KillMessages(Node& node);
// Entry 9.
void SelectMenuInterface(Node& node);

// The shared dialogue rules, for the units of the procedure.
// After a prompt or an output step: 7 when ModeWord went negative, else 0.
int16_t GoneExit(const Node& node);
// A refused action: the violation is recorded; 11 when it locks the caller out, else 0.
int16_t RecordViolation(Node& node, const std::string& what);
// The time check: 12 when the time ran out, 7 when the caller went otherwise, else 0.
int16_t CheckTimeLeft(Node& node);
// The message-file lock: 7 (and the call ends) when it could not be had, else 0.
int16_t LockMessageFile(Node& node);
void ReleaseMessageFile(Node& node);
// The line with the board's name and " Message base".
void ShowMessageBaseLine(Node& node);
// The first word of the last answer, upper case ("" for none).
std::string FirstAnswerWord(const Node& node);

}  // namespace morv
