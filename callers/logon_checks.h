// The checks between a caller and the command loop: connect-speed minimums, the typed name,
// the sysop's names, the invalid-names and ban files, the password prompt and the rules of
// new passwords, registration expiry, and the password file that gives each level (or each
// temporary password) its limits for the call.
//
// Passwords are stored upper case and in the clear in the user record: the record format
// is shared with every node and existing user files. Nothing here writes a typed password
// anywhere else: not to the callers log, the screen, a printout or a file.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/record.h"
#include "terminal/display_files.h"

namespace morv {

class TextInput;
struct Node;
struct NodeConfig;
struct PasswordLimits;

// Why a logon is refused (`DenyReason`).
namespace deny {
constexpr int16_t NameRules = 1;
constexpr int16_t SysopName = 2;
constexpr int16_t SameNames = 3;
constexpr int16_t Password = 4;
constexpr int16_t AutoLockout = 5;
constexpr int16_t NameInUse = 6;
constexpr int16_t Speed = 7;
constexpr int16_t LowLevel = 8;
constexpr int16_t Expired = 9;
}  // namespace deny

// Sets `DenyReason`; a non-empty text replaces the reason's text (reasons 6 and 7).
void SetDenyReason(Node& node, int16_t reason, const std::string& text = {});

constexpr int MaxNameTries = 6;
constexpr int PasswordLength = 15;
constexpr int16_t LockedOutLevel = -32767;

// --- small dialogue helpers shared by the logon units ---

// The answer the last question took: the stacked word, or the line typed (its first word
// unless the question took the whole line).
std::string CurrentAnswer(const Node& node);
// Asks a yes/no question: "([Y],N)" takes an answer like "N", "NO", "A" or "Q" as no,
// "(Y,[N])" only one like "Y", "YES" as yes. `turboKey`: single-key answers for a caller
// who uses them. False when the caller is gone.
bool AskYesNo(Node& node, const std::string& prompt, bool defaultYes, bool turboKey);
// Shows a display or help file (through the display unit when wired); false when missing.
bool ShowFile(Node& node, const std::string& name, DisplayStyle style);
// Changes the caller's record on disk (`CallerRecordNumber`): read again under the user-block
// lock (taken here unless this node holds it), patched, written back, so that whatever
// another node changed in the record's other fields stays. False when it could not be done.
bool PatchCallerRecord(Node& node, const std::function<void(Record&)>& patch);
// HelpFilePrefix + base + HelpFileExtension ("." added when the extension has none).
std::string HelpFileName(const NodeConfig& config, std::string_view base);

// `SecurityText` := the caller's level as text without its leading blank.
void SetSecurityText(Node& node);
// The limits of the caller's level: the time accounting's WarnOfEvent, which runs the
// password-file search through `ApplyPasswordFileLimits` and puts the configured
// minutes back when no entry applies.
void TakeLevelLimits(Node& node);

// --- connect speed ---

// The speed rule before the name: false (reason 7 set, the caller told) when refused.
bool CheckOldCallerSpeed(Node& node);
// The speed rule for a caller not found in the user file.
bool CheckNewCallerSpeed(Node& node);

// --- the name ---

// One word as the name questions take it: upper case, bytes outside 32-90 removed, trimmed.
std::string CleanNameWord(std::string_view word);
// First and last name of 2 characters or more each and 30 or fewer together.
bool NameRulesPass(std::string_view first, std::string_view last);
// First + " " + last, cut to 31 characters.
std::string JoinCallerName(std::string_view first, std::string_view last);
// Empties a name that holds any character outside "A-Z '-./0-9".
void CheckNameCharacters(std::string& name);
// A name holding "SYSOP" or the sysop's first + " " + last name.
bool IsSysopNameAttempt(const NodeConfig& config, std::string_view name);
// The sysop's logon name: positions 3 and 4 joined by a blank.
std::string SysopLogonName(const NodeConfig& config);

enum class NameEntryResult {
  Accepted,     // CallerName, CallerFirstName, CallerLastName set
  TriesUsedUp,  // the seventh try: reason 1 is set
  Gone,         // the caller left (ModeWord negative)
};
// The name questions, at most six tries in a call (`LogonNameTries`).
NameEntryResult AskCallerName(Node& node);

// The first, last and full name each compared with the items of the invalid-names file;
// a missing file allows every name.
bool IsInvalidName(Node& node, const std::string& first, const std::string& last,
                   const std::string& full);
// The conference ban file: the conference's user-file name without its last character +
// ".BAN". 1 banned, 0 not, `current` when there is no ban file.
int16_t CheckBanFile(Node& node, const std::string& conferenceUserFile, int16_t current);

// --- passwords ---

// The password prompt, entered at `step` (1 compare the record's password, 2 reset the
// count, 3 count a try, 4 prompt, 5 check the typed text). True when passed; the result
// is also in `PasswordFailed`.
bool AskPassword(Node& node, int step);
// A new password: asked with dot echo until it passes the rules (15 characters at most, no
// ";", not all blanks when `refuseBlanks`). Upper case; no value when nothing was typed or
// the caller is gone.
std::optional<std::string> AskNewPassword(Node& node, const std::string& prompt, bool refuseBlanks);
// A password-like line asked with dot echo, the whole line the answer; the answer slot is
// blanked afterwards. Empty when nothing was typed or the caller is gone.
std::string AskMaskedAnswer(Node& node, const std::string& prompt);
// One text field asked as a whole line: length checks, the confirmation of a typed (not
// stacked) answer, upper case. "GUEST" when the caller is gone.
std::string AskTextAnswer(Node& node, const std::string& prompt, int shortest, int longest);
// The forced change of an expired password, once per logon after the password passed.
void ForceExpiredPasswordChange(Node& node);

// --- the sysop ---

// Marks the caller as the sysop when the sysop's logon name is the caller's name or the
// name the caller logged on with.
void DetectSysopName(Node& node);

// --- registration ---

// The expiry rule of a known caller: the days left, and for an expired registration the
// lower level (reason 9, the level stored in the record buffer, the limits taken again).
void CheckRegistrationExpiry(Node& node);
// The warning after a successful logon.
void WarnRegistrationExpiry(Node& node);

// --- the password file ---

struct PasswordEntry {
  std::string Password;  // up to 15 characters; empty: the entry of its level
  int16_t Level = 0;
  int16_t MinutesPerCall = 0;
  int16_t MinutesPerDay = 0;
  int16_t RegistrationDays = 0;
  int16_t ExpiredLevel = 0;
  int16_t WindowStart = 0;  // HHMM, 0 = no window
  int16_t WindowEnd = 0;
  int16_t RatioMode = 0;
  Single RatioLimit = 0;
  Single UploadCredit = 0;
  int16_t TimeLockSeconds = 0;
  int16_t BankMaxMinutes = 0;
  int16_t PasswordChangeInterval = 0;
  int16_t DropLimit = 0;
  int16_t DropPenalty = 0;
  int16_t ConferenceScanNoAsk = 0;
  int16_t TimeBankWithdrawalsOff = 0;
  Single AutoLogoffSeconds = 20;
  int16_t Value20 = 0;
  int16_t TimeLockExempt = 0;
};

// True when `now` (HHMM) lies in the window; a start of 0 means no window. A window whose
// start is above its end runs over midnight.
bool InTimeWindow(int start, int end, int now);

// Reads one entry of `count` values (13 to 21; more are read and passed over) from the
// password file's values. `earlierExempt` is the time-lock exemption kept when the entry
// has fewer than 21 values. False when the values end inside the entry.
bool ReadLimitFields(TextInput& values, int count, PasswordEntry& entry, int16_t earlierExempt);
// The number of values of every entry: the items of the first line that is not a comment
// (text from a "|" on cut off); a quoted comma belongs to its value.
int CountEntryValues(std::string_view line);
// Finds the entry as ApplyPasswordFileLimits does, without applying it.
bool FindPasswordEntry(Node& node, std::string_view typed, PasswordEntry& found);

// Searches the password file: with `typed` empty for the entry of the caller's level (and
// the time of day), else for a temporary password at or above `TempPasswordSecurity`. A
// match sets the call's limits from that entry alone; without one, nothing changes for a
// typed password, and the level's search leaves the configured limits in force. Returns
// whether an entry matched.
bool ApplyPasswordFileLimits(Node& node, std::string_view typed = {});
// The call's limits from one entry.
void ApplyPasswordEntry(Node& node, const PasswordEntry& entry);

// --- command 34 ---

// Change of city and password, with the temporary-password path.
void ChangePersonalInfo(Node& node);

}  // namespace morv
