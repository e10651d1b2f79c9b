/*
 * Holds the questions, checks and record changes that a logon is put together from, each working
 * on the state in node.cycle. A question is put in OutputLine, GetNextAnswer waits for the reply
 * and CurrentAnswer picks it out; once the node is gone the answers mean nothing, so gone() is
 * tested after the waits. Checks that refuse a caller note the reason through SetDenyReason and
 * leave the exit to their caller. Password file entries flow from FindPasswordEntry through
 * ApplyPasswordEntry into the configuration and the caller's limits, which the registration and
 * password expiry checks read afterwards. Changes to a record on disk go through
 * PatchCallerRecord, under the user block.
 */
#include "callers/logon_checks.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "callers/user_file.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "core/seams.h"
#include "transfers/protocols.h"
#include "core/section_prompts.h"
#include "core/time_accounting.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/text_input.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {

namespace {

// ReadListLines opens and closes this file number within one call, so it must not be in use when a
// list is read.
constexpr int WorkFile = 2;
// A password file, an invalid-names file or a ban file longer than this is read only so far.
constexpr int MaxListLines = 20000;

// Only lengthens: text already wider than the field comes back uncut, so callers that need an
// exact width must check or cut it first.
std::string PadTo(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Also true for an empty string.
bool AllBlanks(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

LocalTime Now(Node& node) { return node.platform.clock->Now(); }

// Takes the caller's user block unless this node holds it already, runs `body`, and lets
// go of it only when it was taken here.
bool WithUserBlock(Node& node, const std::function<void()>& body) {
  const bool held = node.cycle.core.UserBlockLocked != 0;
  // ModeWord is kept across the lock calls and the body and put back at the end. If the node went
  // away meanwhile, the new value stays, because it may say how the call is to end.
  const int16_t mode = node.cycle.ModeWord;
  if (!held && NodeLock(node, LockAction::LockUserBlock) == LockOutcome::NotHad) return false;
  body();
  if (!held) NodeLock(node, LockAction::ReleaseUserBlock);
  if (!node.gone()) node.cycle.ModeWord = mode;
  return true;
}

// Reads the caller's record from disk into `out` (file 5 opened again), leaving the record
// buffer of the call as it is.
bool ReadRecordCopy(Node& node, int number, Record& out) {
  // The file is opened before the number is tested, and WriteRecordCopy relies on that: it does
  // not open file 5 itself.
  OpenUserFile(node);
  if (node.cycle.ErrorCode != 0 || number < 1) return false;
  std::string bytes;
  const int error = NodeFiles(node).Get(UserFileNumber, number, bytes);
  node.cycle.ErrorCode = error;
  if (error != 0) return false;
  out = Record(bytes);
  return true;
}

// Record numbers stop at 32767, the largest signed 16-bit value. Anything outside 1 to 32767 is
// refused before the file is touched, and ErrorCode then keeps its earlier value.
bool WriteRecordCopy(Node& node, int number, const Record& record) {
  if (number < 1 || number > 32767) return false;
  const int error = NodeFiles(node).Put(UserFileNumber, number, record.bytes());
  node.cycle.ErrorCode = error;
  return error == 0;
}

// Stores a new password: only the password field of the record on disk changes.
bool StorePassword(Node& node, const std::string& password) {
  // The field is stored blank-padded because AskPassword compares the full width. The record
  // buffer and CallerPassword take the new password whatever the disk write gave; the result
  // speaks for the disk alone. For a registration still pending nothing is written here, and the
  // buffer carries the password.
  CallerState& caller = node.cycle.caller;
  const std::string padded = PadTo(password, PasswordLength);
  const bool written =
      PatchCallerRecord(node, [&](Record& record) { record.SetText(32, PasswordLength, padded); });
  caller.UserRecordBuffer.SetUserRecPassword(padded);
  caller.CallerPassword = padded;
  return written;
}

// The answer slots and the typed line that held a password are blanked once it is taken,
// so that no later step can show or log it.
void ScrubTypedPassword(Node& node) {
  TerminalState& t = node.cycle.terminal;
  // With TypedLine empty, CurrentAnswer returns nothing until the next input, so the answer has to
  // be copied out before this runs.
  t.TypedLine.clear();
  const int index = t.WordIndex;
  if (index >= 1 && index < static_cast<int>(t.InputWords.size())) t.InputWords[index].clear();
}

}  // namespace

// Dot echo is on for this one question and is switched off before anything else, even when the
// caller has gone. The answer comes back as typed, neither upper-cased nor padded; a caller who
// has gone gives an empty string, the same as a bare ENTER.
std::string AskMaskedAnswer(Node& node, const std::string& prompt) {
  TerminalState& t = node.cycle.terminal;
  t.DotEcho = true;
  t.WholeLineAnswer = true;
  node.cycle.OutputLine = prompt;
  GetNextAnswer(node);
  t.DotEcho = false;
  std::string typed = node.gone() ? std::string() : CurrentAnswer(node);
  ScrubTypedPassword(node);
  return typed;
}

namespace {

// `opened` tells an empty file from one that could not be opened, since both give no lines. An
// empty name fails without changing ErrorCode; a failed open leaves its error there for the caller
// to log.
std::vector<std::string> ReadListLines(Node& node, const std::string& name, bool& opened) {
  std::vector<std::string> lines;
  opened = false;
  if (name.empty()) return lines;
  FileTable& files = NodeFiles(node);
  const int error = files.Open(WorkFile, name, FileMode::Input);
  node.cycle.ErrorCode = error;
  if (error != 0) return lines;
  opened = true;
  std::string line;
  while (static_cast<int>(lines.size()) < MaxListLines && files.ReadLine(WorkFile, line) == 0) {
    lines.push_back(line);
  }
  files.Close(WorkFile);
  return lines;
}

// Puts the lines back into one text for TextInput. The line end after each line keeps its last
// item from running into the first item of the next line.
std::string JoinLines(const std::vector<std::string>& lines, bool skipComments) {
  std::string text;
  for (const std::string& line : lines) {
    if (skipComments && (line.empty() || line[0] == '|')) continue;
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace

// --- shared helpers ---------------------------------------------------------------------

std::string CurrentAnswer(const Node& node) {
  // Slot 0 is not used for answers. When WordIndex points at no slot the whole typed line is the
  // answer.
  const TerminalState& t = node.cycle.terminal;
  if (t.TypedLine.empty()) return std::string();  // the answer slots may hold older words
  const int index = t.WordIndex;
  if (index >= 1 && index < static_cast<int>(t.InputWords.size())) return t.InputWords[index];
  return t.TypedLine;
}

// An empty text leaves the wording already held for that reason. The reason number itself is set
// in any case; the 1 to 9 test only guards the text table.
void SetDenyReason(Node& node, int16_t reason, const std::string& text) {
  CallerState& caller = node.cycle.caller;
  caller.DenyReason = reason;
  if (!text.empty() && reason >= 1 && reason <= 9) caller.DenyReasonText[reason] = text;
}

// The two defaults are not mirror images. With yes as default, whatever does not begin with N, A
// or Q is a yes, even "MAYBE"; otherwise only Y, YE and YES count and "YEAH" is a no. A caller who
// has gone gives false in both cases, so test gone() before taking false for a no.
bool AskYesNo(Node& node, const std::string& prompt, bool defaultYes, bool turboKey) {
  TerminalState& t = node.cycle.terminal;
  if (node.gone()) return false;
  t.PromptTurboKey = (turboKey && t.CallerTurboKey) ? 1 : 0;
  node.cycle.OutputLine = prompt;
  GetNextAnswer(node);
  if (node.gone()) return false;
  const std::string answer = UpperCase(TrimBlanks(CurrentAnswer(node)));
  if (defaultYes) {
    return answer.empty() || (answer[0] != 'N' && answer[0] != 'A' && answer[0] != 'Q');
  }
  return answer == "Y" || answer == "YE" || answer == "YES";
}

// An empty name counts as not shown, so callers may pass a file that is not configured.
bool ShowFile(Node& node, const std::string& name, DisplayStyle style) {
  if (node.gone() || name.empty()) return false;
  return ShowDisplayFile(node, name, style);
}

// The extension may be configured with or without its dot: "HLP" and ".HLP" both turn base
// "RGXPIRE" into "RGXPIRE.HLP" after the prefix. An empty extension adds no dot.
std::string HelpFileName(const NodeConfig& config, std::string_view base) {
  std::string extension = config.HelpFileExtension;
  if (!extension.empty() && extension[0] != '.') extension.insert(0, ".");
  return config.HelpFilePrefix + std::string(base) + extension;
}

// The record is read again under the user block and only the patched fields differ when it goes
// back, so changes made on disk since this call loaded it survive. The call's own UserRecordBuffer
// is not touched; the caller sets the same field there. False means nothing was stored: no record
// number, a pending registration, no lock, or a read or write error.
bool PatchCallerRecord(Node& node, const std::function<void(Record&)>& patch) {
  const int number = node.cycle.caller.CallerRecordNumber;
  if (number < 1) return false;
  bool written = false;
  // A registration not yet placed has no record on disk: the slot its look-up gave may be
  // another caller's by now. Its record is written whole when it is placed.
  if (node.cycle.caller.RegistrationPending) return false;
  WithUserBlock(node, [&] {
    Record record;
    if (!ReadRecordCopy(node, number, record)) return;
    patch(record);
    written = WriteRecordCopy(node, number, record);
  });
  return written;
}

// IntegerText can lead with a blank, which messages here use as the gap after a word ("level set
// to 5"). SecurityText is held without it.
void SetSecurityText(Node& node) {
  std::string text = IntegerText(node.cycle.caller.CallerSecurity);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  node.cycle.caller.SecurityText = text;
}

// The whole effect comes from WarnOfEvent. CheckRegistrationExpiry calls it after the level has
// been lowered, so that it works with the new level.
void TakeLevelLimits(Node& node) { WarnOfEvent(node); }

// --- connect speed ----------------------------------------------------------------------

bool CheckOldCallerSpeed(Node& node) {
  const Single speed = node.cycle.terminal.ConnectSpeed;
  if (speed >= node.config.MinOldCallerSpeed) return true;
  SendLine(node, "Sorry," + NumberText(speed) + " BPS not allowed");
  SetDenyReason(node, deny::Speed, "OLD CALLER BAUD RESTRICTION");
  return false;
}

// Same rule as for old callers but against its own minimum. Both share one reason number, so the
// text given here is what tells the two refusals apart.
bool CheckNewCallerSpeed(Node& node) {
  const Single speed = node.cycle.terminal.ConnectSpeed;
  if (speed >= node.config.MinNewCallerSpeed) return true;
  SendLine(node, "Sorry," + NumberText(speed) + " BPS only for registered users");
  SetDenyReason(node, deny::Speed, "NEW CALLER BAUD RESTRICTION");
  return false;
}

// --- the name ---------------------------------------------------------------------------

std::string CleanNameWord(std::string_view word) {
  // Upper-casing has to come first: lower-case letters have codes above 91 and would fall outside
  // the range that is kept.
  return TrimBlanks(StripOutsideRange(UpperCase(std::string(word)), 31, 91));
}

// Thirty characters plus the blank that JoinCallerName adds make 31, the width that name is cut
// to. "AL" and "SMITH" pass with 7; a one-letter or missing last name fails.
bool NameRulesPass(std::string_view first, std::string_view last) {
  return first.size() >= 2 && last.size() >= 2 && first.size() + last.size() <= 30;
}

// A pair that passed NameRulesPass always fits; the cut matters only for names that were not
// tested.
std::string JoinCallerName(std::string_view first, std::string_view last) {
  std::string name = std::string(first) + " " + std::string(last);
  if (name.size() > 31) name.resize(31);
  return name;
}

// One character outside the list empties the whole name, so the caller must test for an empty
// result. Lower-case letters are outside it, so the name has to be upper-cased beforehand.
void CheckNameCharacters(std::string& name) {
  static constexpr std::string_view allowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ '-./0123456789";
  if (name.find_first_not_of(allowed) != std::string::npos) name.clear();
}

// With neither name configured the result is a single blank, which no trimmed caller name can
// equal, so DetectSysopName then matches nobody.
std::string SysopLogonName(const NodeConfig& config) {
  return UpperCase(TrimBlanks(config.SysopLogonFirstName) + " " +
                   TrimBlanks(config.SysopLogonLastName));
}

// Searches inside the name, so "SYSOPS FRIEND" is caught as well. Without the test for two empty
// names the search text would be one blank, which is found in every first and last name joined by
// a blank.
bool IsSysopNameAttempt(const NodeConfig& config, std::string_view name) {
  if (name.find("SYSOP") != std::string_view::npos) return true;
  const std::string first = TrimBlanks(config.SysopFirstName);
  const std::string last = TrimBlanks(config.SysopLastName);
  if (first.empty() && last.empty()) return false;
  return name.find(UpperCase(first + " " + last)) != std::string_view::npos;
}

NameEntryResult AskCallerName(Node& node) {
  CallerState& caller = node.cycle.caller;
  TerminalState& t = node.cycle.terminal;
  for (;;) {
    // The count lives in the caller state and is not reset here, so asking again later in the same
    // logon goes on from the tries already used.
    if (caller.LogonNameTries >= MaxNameTries) {
      SetDenyReason(node, deny::NameRules);
      return NameEntryResult::TriesUsedUp;
    }
    ++caller.LogonNameTries;
    if (node.cycle.messages.InConference != 0) {
      SendLine(node, "Users of " + node.cycle.conference.ConferenceName + ":");
      if (node.gone()) return NameEntryResult::Gone;
    }
    // The whole logon line may be typed here: its password word echoes as dots.
    t.NameLineInput = true;
    node.cycle.OutputLine = "What is your " + node.config.FirstNamePrompt;
    GetNextAnswer(node);
    t.NameLineInput = false;
    if (node.gone()) return NameEntryResult::Gone;
    const std::string first = CleanNameWord(CurrentAnswer(node));
    std::string last;
    // An empty first name skips the second question; `last` stays empty, the rules below fail and
    // the round still costs a try.
    if (!first.empty()) {
      // A password typed after the last name echoes as dots too.
      t.NameLineInput = true;
      t.NameLineStartWord = 2;
      node.cycle.OutputLine = "What is your " + node.config.LastNamePrompt;
      GetNextAnswer(node);
      t.NameLineInput = false;
      t.NameLineStartWord = 1;
      if (node.gone()) return NameEntryResult::Gone;
      last = CleanNameWord(CurrentAnswer(node));
    }
    if (!NameRulesPass(first, last)) {
      // What else the caller stacked on a failed name (a password, say) is no name.
      DiscardPendingInput(node);
      continue;
    }
    caller.CallerName = JoinCallerName(first, last);
    caller.CallerFirstName = first;
    caller.CallerLastName = last;
    return NameEntryResult::Accepted;
  }
}

// Names are compared exactly as they stand in the file, so the entries need the same case as the
// name given. One match with the first, last or full name is enough. A missing or unreadable file
// bars nobody.
bool IsInvalidName(Node& node, const std::string& first, const std::string& last,
                   const std::string& full) {
  const std::string& name = node.config.InvalidNamesFileName;
  if (name.empty() || !FileExists(node, name)) return false;
  bool opened = false;
  const std::vector<std::string> lines = ReadListLines(node, name, opened);
  TextInput items(JoinLines(lines, false));
  std::string item;
  while (items.ReadItem(item)) {
    if (item.empty()) continue;
    if (item == first || item == last || item == full) return true;
  }
  return false;
}

// Returns 1 for a listed caller, 0 when the list was read without a match, and `current` when
// there is no list to go by, so an earlier ruling stands.
int16_t CheckBanFile(Node& node, const std::string& conferenceUserFile, int16_t current) {
  if (conferenceUserFile.empty()) return current;
  // The last character of the user file's name gives way to the extension: "SALESU" leads to
  // "SALES.BAN".
  const std::string banName = conferenceUserFile.substr(0, conferenceUserFile.size() - 1) + ".BAN";
  if (!FileExists(node, banName)) return current;
  bool opened = false;
  const std::vector<std::string> lines = ReadListLines(node, banName, opened);
  if (!opened) return current;
  const std::string caller = TrimBlanks(node.cycle.caller.CallerName);
  TextInput items(JoinLines(lines, false));
  std::string item;
  while (items.ReadItem(item)) {
    // A name may have 31 characters, so a ban item may too.
    if (item.size() > 31) item.resize(31);
    item = TrimBlanks(UpperCase(item));
    if (item.empty() || item != caller) continue;
    // The sysop is spared the message only; the result is still 1.
    if (node.cycle.caller.SysopSessionFlag == 0) {
      ShowFile(node, node.config.HelpFilePrefix + "BANMSG.HLP", DisplayStyle::NoPauses);
    }
    return 1;
  }
  return 0;
}

// --- passwords --------------------------------------------------------------------------

bool AskPassword(Node& node, int step) {
  CallerState& caller = node.cycle.caller;
  TerminalState& t = node.cycle.terminal;
  caller.PasswordFailed = false;
  if (step <= 1) {
    if (caller.CallerPassword == caller.UserRecordBuffer.UserRecPassword()) return true;
    step = 2;
  }
  if (step == 2) {
    caller.PasswordTryCount = 0;
    step = 3;
  }
  for (;;) {
    if (step == 3) {
      ++caller.PasswordTryCount;
      if (caller.PasswordTryCount > caller.PasswordTries) break;
    }
    step = 3;
    // The prompt.
    t.DotEcho = true;
    t.WholeLineAnswer = true;
    node.cycle.OutputLine = "Enter Password";
    GetNextAnswer(node);
    t.DotEcho = false;
    if (node.gone()) break;
    caller.LogonPasswordText = CurrentAnswer(node);
    ScrubTypedPassword(node);
    // The check.
    const std::string& typed = caller.LogonPasswordText;
    // An overlong answer is refused outright, as PadTo would not cut it. Case does not matter,
    // because the typed text is upper-cased and padded to the stored form.
    if (typed.size() <= PasswordLength &&
        PadTo(UpperCase(typed), PasswordLength) == caller.CallerPassword) {
      return true;
    }
    SendLine(node, "Wrong password ");
    if (node.gone()) break;
    // Words stacked behind a wrong password are dropped, or they would be taken as the next tries.
    DiscardPendingInput(node);
    if (caller.NoPasswordFailLog == 0) {
      WriteCallersLog(node, caller.CallerName + " PW fail", LogKind::TimedIfAllEvents);
    }
  }
  caller.PasswordFailed = true;
  return false;
}

// Returns the password upper-cased but not padded. No value means either a bare ENTER or a caller
// who has gone, so callers test gone() to tell them apart.
std::optional<std::string> AskNewPassword(Node& node, const std::string& prompt,
                                          bool refuseBlanks) {
  for (;;) {
    const std::string typed = AskMaskedAnswer(node, prompt);
    if (node.gone() || typed.empty()) return std::nullopt;
    std::string refusal;
    // Each test overwrites the one before, so only one refusal is shown: a password that is too
    // long and also holds ';' gets the ';' message.
    if (typed.size() > PasswordLength) refusal = "15 chars max";
    if (typed.find(';') != std::string::npos) refusal = "Cannot use ';'";
    if (refuseBlanks && AllBlanks(typed)) refusal = "Not all blanks";
    if (refusal.empty()) return UpperCase(typed);
    SendLine(node, refusal);
    if (node.gone()) return std::nullopt;
  }
}

// Both length limits are inclusive, and there is no limit on tries: an empty answer simply asks
// again. "GUEST" is returned when the caller has gone, so test gone() before storing the result.
std::string AskTextAnswer(Node& node, const std::string& prompt, int shortest, int longest) {
  TerminalState& t = node.cycle.terminal;
  for (;;) {
    // Must be read before GetNextAnswer, which uses up the waiting word. An answer that was
    // stacked ahead is taken without the "right?" question.
    const bool stacked = t.WordLimit > t.WordIndex;
    t.WholeLineAnswer = true;
    node.cycle.OutputLine = prompt;
    GetNextAnswer(node);
    if (node.gone()) return "GUEST";
    const std::string answer = CurrentAnswer(node);
    if (answer.empty()) continue;
    const int length = static_cast<int>(answer.size());
    if (length > longest) {
      SendLine(node, IntegerText(longest) + " chars max");
      DiscardPendingInput(node);
      continue;
    }
    if (length < shortest) {
      SendLine(node, IntegerText(shortest) + " chars min");
      DiscardPendingInput(node);
      continue;
    }
    if (!stacked) {
      const bool right = AskYesNo(node, answer + ", right ([Y],N)", true, true);
      if (node.gone()) return "GUEST";
      if (!right) continue;
    }
    return UpperCase(answer);
  }
}

void ForceExpiredPasswordChange(Node& node) {
  CallerState& caller = node.cycle.caller;
  const int16_t interval = caller.Limits.PasswordChangeInterval;
  // The test for 0 also keeps the remainder from dividing by zero. With an interval of 30 the
  // change is forced on calls 30, 60 and 90, and not on call 61.
  if (interval == 0 || caller.TimesOn % interval != 0) return;
  TerminalState& t = node.cycle.terminal;
  SaveRestoreAnswers(node, 1);
  // With no words waiting, what the caller stacked for later prompts cannot be taken as the new
  // password. The call with 2 at the end pairs with the call with 1 above.
  t.WordLimit = 0;
  SendLineEnds(node, 1);
  SendLine(node, "Your password has expired...you must change your password.");
  std::string password;
  for (;;) {
    if (node.gone()) return;
    // Nothing typed asks again: the change cannot end with a blank password.
    std::optional<std::string> typed = AskNewPassword(node, "Enter a New Password", true);
    if (node.gone()) return;
    if (!typed) continue;
    // LogonPasswordText is what AskPassword last took from the keyboard, in the case it was typed,
    // hence the upper-casing.
    if (*typed == UpperCase(caller.LogonPasswordText)) {
      SendLineEnds(node, 1);
      SendLine(node, "You CANNOT reuse your OLD PASSWORD!");
      SendLineEnds(node, 1);
      continue;
    }
    const std::string again = AskMaskedAnswer(node, "Re-enter your New Password");
    if (node.gone()) return;
    if (UpperCase(again) != *typed) {
      SendLine(node, "Passwords do not match");
      continue;
    }
    password = *typed;
    break;
  }
  WriteCallersLog(node, "Expired Password! " + ClockTimeText(Now(node)), LogKind::Untimed);
  StorePassword(node, password);
  SendLine(node, "Password Changed.");
  SendLineEnds(node, 1);
  WriteCallersLog(node, "New Password", LogKind::Untimed);
  WaitSeconds(node, 2);
  SaveRestoreAnswers(node, 2);
}

// --- the sysop --------------------------------------------------------------------------

void DetectSysopName(Node& node) {
  CallerState& caller = node.cycle.caller;
  const std::string logonName = SysopLogonName(node.config);
  if (TrimBlanks(caller.CallerName) != logonName &&
      TrimBlanks(caller.LogonCallerName) != logonName) {
    return;
  }
  // The name alone sets this flag, in a conference or subboard too. SysopSessionFlag needs the
  // main configuration as well, where an unset name on either side of the comparison counts as a
  // match.
  caller.SysopNameLogon = true;
  const CoreState& core = node.cycle.core;
  const bool mainConfiguration =
      node.cycle.messages.InConference == 0 && node.cycle.messages.SubboardFlag == 0 &&
      (core.ConfigFileOpenName.empty() || core.commandLine.NodeOwnConfigName.empty() ||
       UpperCase(core.ConfigFileOpenName) == UpperCase(core.commandLine.NodeOwnConfigName));
  if (mainConfiguration) caller.SysopSessionFlag = true;
}

// --- registration -----------------------------------------------------------------------

void CheckRegistrationExpiry(Node& node) {
  // RegistrationDays and ExpiredLevel can come from the password file, so ApplyPasswordFileLimits
  // has to run first for the level's own values to count. This also sets DaysLeft, which
  // WarnRegistrationExpiry reads.
  const NodeConfig& config = node.config;
  CallerState& caller = node.cycle.caller;
  if (config.RegistrationDays <= 0 || config.RegistrationExpiryOn == 0) return;
  const LocalTime now = Now(node);
  const DosDate registered = DecodeDosDate(caller.RegistrationDate);
  const Double today = DateToDayNumber(now.year, now.month, now.day);
  // A record without a registration date counts as registered today and so has the full period
  // left.
  const Double registeredDay =
      caller.RegistrationDate == 0
          ? today
          : DateToDayNumber(registered.year, registered.month, registered.day);
  // With 365 days allowed and a registration 370 days ago this gives -5, which is expired; 0 is
  // not.
  const Double left = config.RegistrationDays - (today - registeredDay);
  caller.DaysLeft = ToInteger<int16_t>(left);
  caller.ExpiryDateText = DayNumberToDate(registeredDay, config.RegistrationDays);
  // A caller already at or below the expired level is left alone, since the change would raise the
  // level or do nothing.
  if (caller.DaysLeft >= 0 || caller.ExpiredLevel >= caller.CallerSecurity ||
      node.cycle.core.ExternalTransferPending != 0) {
    return;
  }
  SendLine(node, "Expired Registration - security level set to" + IntegerText(caller.ExpiredLevel));
  ShowFile(node, HelpFileName(config, "RGXPIRD"), DisplayStyle::Unstoppable);
  WaitSeconds(node, 5);
  SetDenyReason(node, deny::Expired);
  caller.CallerSecurity = caller.ExpiredLevel;
  // The lowered level goes into the record buffer; this function does not write it to disk.
  caller.UserRecordBuffer.SetUserRecSecurity(caller.CallerSecurity);
  SetSecurityText(node);
  TakeLevelLimits(node);
}

void WarnRegistrationExpiry(Node& node) {
  const NodeConfig& config = node.config;
  const CallerState& caller = node.cycle.caller;
  if (config.RegistrationDays <= 0 || config.RegistrationExpiryOn == 0) return;
  // Warns from ExpiryWarningDays down to 1: with a setting of 10, 10 days left warns and 11 does
  // not.
  if (caller.DaysLeft <= 0 || caller.DaysLeft > config.ExpiryWarningDays) return;
  if (caller.ExpiredLevel >= caller.CallerSecurity) return;
  SendLine(node, "Registration EXPIRES in" + IntegerText(caller.DaysLeft) + " days!");
  ShowFile(node, HelpFileName(config, "RGXPIRE"), DisplayStyle::Unstoppable);
  WaitSeconds(node, 5);
}

// --- the password file ------------------------------------------------------------------

bool InTimeWindow(int start, int end, int now) {
  // Times are hours * 100 + minutes and both ends belong to the window. A start after the end runs
  // past midnight: 2200 to 600 holds 2330 and 500 but not 1200. A start of 0 means no window at
  // all, whatever the end is.
  if (start == 0) return true;
  if (start <= end) return start <= now && now <= end;
  return now >= start || now <= end;
}

// Text from '|' on is a remark and is not counted.
int CountEntryValues(std::string_view line) {
  std::string text(line);
  const std::size_t bar = text.find('|');
  if (bar != std::string::npos) text.resize(bar);
  text = TrimBlanks(text);
  TextInput items(text);
  int count = 0;
  std::string item;
  while (items.ReadItem(item)) ++count;
  // A line that ends with a comma has one more, empty value.
  if (!text.empty() && text.back() == ',') ++count;
  return count;
}

bool ReadLimitFields(TextInput& values, int count, PasswordEntry& entry, int16_t earlierExempt) {
  std::vector<std::string> items;
  // Each entry takes at least 13 values and exactly as many as the first entry line has, so the
  // lines of one file must agree or the reading drifts into the next entry. Values past the 21st
  // are read to keep step and then ignored.
  const int wanted = std::max(count, 13);
  std::string item;
  for (int i = 0; i < wanted; ++i) {
    if (!values.ReadItem(item)) return false;
    items.push_back(item);
  }
  auto integer = [&](int value) { return ToInt16(Val(items[value - 1])); };
  auto real = [&](int value) { return static_cast<Single>(Val(items[value - 1])); };
  auto flag = [&](int value) { return integer(value) != 0 ? TrueValue : FalseValue; };
  // Filled as a local copy, so `entry` stays unchanged when the values run out. Fields beyond the
  // count keep the defaults of PasswordEntry.
  PasswordEntry e;
  e.Password = items[0];
  if (e.Password.size() > PasswordLength) e.Password.resize(PasswordLength);
  e.Level = integer(2);
  e.MinutesPerCall = integer(3);
  e.MinutesPerDay = integer(4);
  e.RegistrationDays = integer(5);
  e.ExpiredLevel = integer(6);
  e.WindowStart = integer(7);
  e.WindowEnd = integer(8);
  e.RatioMode = integer(9);
  e.RatioLimit = real(10);
  e.UploadCredit = real(11);
  e.TimeLockSeconds = integer(12);
  e.BankMaxMinutes = std::min<int16_t>(integer(13), 255);
  if (wanted >= 14) e.PasswordChangeInterval = integer(14);
  if (wanted >= 15) e.DropLimit = std::min<int16_t>(integer(15), 255);
  if (wanted >= 16) e.DropPenalty = integer(16);
  if (wanted >= 17) e.ConferenceScanNoAsk = integer(17);
  if (wanted >= 18) e.TimeBankWithdrawalsOff = flag(18);
  // A value of 0 becomes 1 and 120 becomes 99.
  if (wanted >= 19) e.AutoLogoffSeconds = std::clamp<Single>(real(19), 1.0f, 99.0f);
  if (wanted >= 20) e.Value20 = flag(20);
  e.TimeLockExempt = wanted >= 21 ? flag(21) : earlierExempt;
  entry = e;
  return true;
}

// Works in two ways. A typed password finds the entry with that password, provided the caller has
// at least TempPasswordSecurity; an empty one finds the entry for the caller's level that has a
// blank password and a window open now. The first match wins, so order in the file matters.
// `found` is set only on success.
bool FindPasswordEntry(Node& node, std::string_view typed, PasswordEntry& found) {
  const std::string& name = node.config.PasswordFileName;
  if (name.empty() || UpperCase(name) == "NONE") return false;
  bool opened = false;
  const std::vector<std::string> lines = ReadListLines(node, name, opened);
  if (!opened) {
    WriteCallersLog(node, "Err" + IntegerText(node.cycle.ErrorCode) + " opening " + name,
                    LogKind::Untimed);
    return false;
  }
  int count = 13;
  for (const std::string& line : lines) {
    if (!line.empty() && line[0] == '|') continue;
    count = CountEntryValues(line);
    break;
  }
  // Comment lines and empty lines between entries are passed over.
  TextInput values(JoinLines(lines, true));
  const std::string typedText = PadTo(std::string(typed), PasswordLength);
  const LocalTime now = Now(node);
  // Five past nine in the evening gives 2105, the form InTimeWindow expects.
  const int hhmm = now.hour * 100 + now.minute;
  const CallerState& caller = node.cycle.caller;
  while (!values.AtEnd()) {
    PasswordEntry entry;
    // A short last entry is reported only when the search gets that far; a match in an earlier
    // entry returns before it.
    if (!ReadLimitFields(values, count, entry, caller.Limits.TimeLockExempt)) {
      WriteCallersLog(node, name + " bad format!", LogKind::Untimed);
      return false;
    }
    bool match;
    if (!typed.empty()) {
      match = PadTo(entry.Password, PasswordLength) == typedText &&
              caller.CallerSecurity >= node.config.TempPasswordSecurity;
    } else {
      match = entry.Level == caller.CallerSecurity && TrimBlanks(entry.Password).empty() &&
              InTimeWindow(entry.WindowStart, entry.WindowEnd, hhmm);
    }
    if (match) {
      found = entry;
      return true;
    }
  }
  return false;
}

// Overwrites the node's configuration as well as the caller's limits, so later checks see the
// entry's values. A daily limit of 0 or less leaves the configured one standing. The level is not
// set here; ChangePersonalInfo does that itself.
void ApplyPasswordEntry(Node& node, const PasswordEntry& entry) {
  NodeConfig& config = node.config;
  CallerState& caller = node.cycle.caller;
  config.SessionMinutes = entry.MinutesPerCall;
  if (entry.MinutesPerDay > 0) config.DailyMinutesLimit = entry.MinutesPerDay;
  config.RegistrationDays = entry.RegistrationDays;
  config.TimeBankMax = entry.BankMaxMinutes;
  caller.ExpiredLevel = entry.ExpiredLevel;
  PasswordLimits& limits = caller.Limits;
  limits.RatioMode = entry.RatioMode;
  limits.RatioLimit = entry.RatioLimit;
  limits.UploadCredit = entry.UploadCredit;
  limits.TimeLockSeconds = entry.TimeLockSeconds;
  limits.PasswordChangeInterval = entry.PasswordChangeInterval;
  limits.DropLimit = entry.DropLimit;
  limits.DropPenalty = entry.DropPenalty;
  limits.ConferenceScanNoAsk = entry.ConferenceScanNoAsk;
  limits.TimeBankWithdrawalsOff = entry.TimeBankWithdrawalsOff;
  limits.AutoLogoffSeconds = entry.AutoLogoffSeconds;
  limits.Value20 = entry.Value20;
  limits.TimeLockExempt = entry.TimeLockExempt;
  node.cycle.core.TimeBankDisabled = entry.TimeBankWithdrawalsOff;
  node.cycle.terminal.AutoLogoffSeconds = entry.AutoLogoffSeconds;
}

// A typed password that matches nothing changes nothing. Only the search by level, with an empty
// `typed`, resets the limits, so those of an earlier level do not linger.
bool ApplyPasswordFileLimits(Node& node, std::string_view typed) {
  PasswordEntry entry;
  if (FindPasswordEntry(node, typed, entry)) {
    ApplyPasswordEntry(node, entry);
    return true;
  }
  if (typed.empty()) {
    // No entry for the level: the configured values stand (the time accounting puts the
    // configured minutes back), and the entry values fall back to their defaults, except
    // the download time lock, which no default replaces.
    CallerState& caller = node.cycle.caller;
    PasswordLimits defaults;
    defaults.TimeLockSeconds = caller.Limits.TimeLockSeconds;
    caller.Limits = defaults;
    caller.ExpiredLevel = node.config.ExpiredSecurity;
    node.cycle.core.TimeBankDisabled = false;
    node.cycle.terminal.AutoLogoffSeconds = defaults.AutoLogoffSeconds;
  }
  return false;
}

// --- command 34 -------------------------------------------------------------------------

void ChangePersonalInfo(Node& node) {
  const NodeConfig& config = node.config;
  CallerState& caller = node.cycle.caller;
  TerminalState& t = node.cycle.terminal;
  const bool newCaller = caller.IsNewCaller != 0;
  // The city.
  SendLine(node, config.CityPrompt + " now " + caller.CityText);
  for (;;) {
    if (node.gone()) return;
    t.WholeLineAnswer = true;
    node.cycle.OutputLine =
        "Enter new " + config.CityPrompt + (newCaller ? "" : " (Press [ENTER] to quit)");
    GetNextAnswer(node);
    if (node.gone()) return;
    const std::string city = UpperCase(TrimBlanks(CurrentAnswer(node)));
    if (city.empty()) {
      // A new caller cannot leave the city empty; others skip it with ENTER and go on to the
      // password.
      if (newCaller) continue;
      break;
    }
    // Cut to 24 characters and kept in the caller state and the record buffer; only the password
    // is written to disk by this command.
    caller.CityText = city.substr(0, 24);
    SendLine(node, "Set to " + caller.CityText);
    caller.UserRecordBuffer.SetUserRecCity(caller.CityText);
    break;
  }
  // The new password, twice.
  std::optional<std::string> password =
      AskNewPassword(node, "Enter new password (Press [ENTER] to quit)", true);
  if (!password || node.gone()) return;
  for (;;) {
    const std::string again = AskMaskedAnswer(node, "Re-enter new password ([ENTER] cancels)");
    if (node.gone() || again.empty()) return;
    if (UpperCase(again) == *password) break;
    SendLine(node, "Passwords don't match!");
  }
  // The change limit of a call.
  if (config.PasswordChangeLimit != 0 && caller.SysopFlag == 0 &&
      caller.PasswordChangeCount > config.PasswordChangeLimit) {
    SendLine(node, "No changes permitted");
    return;
  }
  // A temporary password: the entry's level and limits for the rest of the call.
  PasswordEntry entry;
  if (FindPasswordEntry(node, *password, entry)) {
    ApplyPasswordEntry(node, entry);
    SendLine(node, "Temporary change");
    // The record keeps the caller's own password. While the two differ, AskPassword started at
    // step 1 no longer passes without a question and expects the temporary one.
    caller.CallerPassword = PadTo(UpperCase(entry.Password), PasswordLength);
    caller.CallerSecurity = entry.Level;
    SetSecurityText(node);
    std::string granted = "Granted access level" + IntegerText(entry.Level);
    if (entry.Level >= config.SysopSecurity) granted += " (SYSOP)";
    SendLine(node, granted);
    caller.SysopFlag = entry.Level >= config.SysopSecurity;
    ShowSectionPrompts(node);
    // Runs after the new level and SysopFlag are in place, as the section prompts do above.
    ChooseTransferProtocol(node, 2);
    if (TrimBlanks(caller.CallerName) == "SYSOP" && t.InputWords.size() > 1) {
      t.InputWords[1] = "********";
    }
    WriteCallersLog(node, "Used temp password", LogKind::Untimed);
    return;
  }
  // An ordinary change.
  if (node.cycle.messages.InConference != 0) {
    SendLine(node, "Please Quit Conference to change personal info");
    return;
  }
  if (!StorePassword(node, *password)) return;
  SendLine(node, "Password changed");
  if (config.PasswordChangeLimit != 0) ++caller.PasswordChangeCount;
  WriteCallersLog(node, "New Password", LogKind::Untimed);
}

}  // namespace morv
