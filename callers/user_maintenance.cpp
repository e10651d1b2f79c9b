/*
 * Edits the active user file through menus, using the one record buffer in CallerState that also
 * holds the operator's own record. MaintainUsers copies the operator's state, lets
 * Maintenance::Run work, then restores it. Run dispatches the main menu; once a record is picked
 * by listing, scan or find, RecordMenu takes over and its edits reach the disk through Write.
 * Write patches the disk copy only while its key matches the buffer, so the buffer must hold the
 * record being edited. Key look-ups and additions lock the message file before the user file.
 */
#include "callers/user_maintenance.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "callers/logon_checks.h"
#include "callers/number_field.h"
#include "callers/user_file.h"
#include "callers/user_hash.h"
#include "core/callers_log.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "core/shared_steps.h"
#include "core/time_accounting.h"
#include "messages/message_file.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {

namespace {

constexpr int MaxSearchLength = 99;
// Bound for typed byte totals: EditTransferTotals clamps to plus or minus this before narrowing to
// Single, so 1e39 is stored as 1.7e38.
constexpr Single LargestMbf = 1.7e38f;

// Right-aligns by padding on the left and keeping the last `width` characters. "7" in width 4
// gives three blanks and 7, while "12345" in width 4 loses its leading digit and gives "2345".
std::string Right(const std::string& text, std::size_t width) {
  const std::string padded = std::string(width, ' ') + text;
  return padded.substr(padded.size() - width);
}

// An empty string counts as all blanks too, since nothing other than a blank is found in it.
bool AllBlanks(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// What the operator was when the command started: given back on every way out.
struct OperatorCopy {
  // Run also puts this back into the shared buffer before each main menu prompt, so the last
  // record listed does not stay there.
  UserRecord buffer;
  int16_t recordNumber = 0;
  uint16_t registrationDate = 0;
  int registrationYear = 0, registrationMonth = 0, registrationDay = 0;
  std::string registrationText;
  int16_t level = 0;
  std::string name, firstName, lastName, city, hashValue, individualValue;

  explicit OperatorCopy(const CallerState& c)
      : buffer(c.UserRecordBuffer),
        recordNumber(c.CallerRecordNumber),
        registrationDate(c.RegistrationDate),
        registrationYear(c.RegistrationYear),
        registrationMonth(c.RegistrationMonth),
        registrationDay(c.RegistrationDay),
        registrationText(c.RegistrationDateText),
        level(c.CallerSecurity),
        name(c.CallerName),
        firstName(c.CallerFirstName),
        lastName(c.CallerLastName),
        city(c.CityText),
        hashValue(c.HashFieldValue),
        individualValue(c.IndividualFieldValue) {}

  // Kept apart from the rest because the $ command parses a typed date into these same caller
  // fields and must give them back at once, in the middle of the command.
  void RestoreRegistration(CallerState& c) const {
    c.RegistrationDate = registrationDate;
    c.RegistrationYear = registrationYear;
    c.RegistrationMonth = registrationMonth;
    c.RegistrationDay = registrationDay;
    c.RegistrationDateText = registrationText;
  }
  // Add overwrites these fields with the new caller's name, level and keys while it builds the
  // record.
  void RestoreIdentity(CallerState& c) const {
    c.CallerSecurity = level;
    c.CallerName = name;
    c.CallerFirstName = firstName;
    c.CallerLastName = lastName;
    c.CityText = city;
    c.HashFieldValue = hashValue;
    c.IndividualFieldValue = individualValue;
  }
  void RestoreAll(CallerState& c) const {
    c.UserRecordBuffer = buffer;
    c.CallerRecordNumber = recordNumber;
    RestoreRegistration(c);
    RestoreIdentity(c);
  }
};

// What a step tells its caller to do next. Listing and Scan go on to another record only for Next;
// Run shows its main menu again for anything but Leave.
enum class Outcome {
  Next,      // on with the listing or the scan
  MainMenu,
  Leave,     // the command ends
};

class Maintenance {
 public:
  // `own` is held by reference, so it must outlive this object; MaintainUsers declares the copy
  // first for that reason.
  Maintenance(Node& node, const OperatorCopy& own)
      : node_(node), c_(node.cycle.caller), t_(node.cycle.terminal), config_(node.config), own_(own) {}

  bool Run(int& mode, const std::string& name);

 private:
  // Ask and AskLine return an empty string for a lost call, just as for ENTER alone, so callers
  // test this to tell the two apart.
  bool Gone() const { return node_.gone(); }
  std::string Ask(const std::string& prompt, bool turboKey = true);
  std::string AskLine(const std::string& prompt);
  // Fills the shared buffer with record `number`. A failed read gives false, and the error code is
  // cleared so that it does not carry over into later steps.
  bool Read(int number);
  // The key stands for the identity of a record: Write compares it to see whether the slot still
  // belongs to the same caller.
  std::string KeyOf(const UserRecord& record) const {
    const UserKeyFields keys = KeyFieldsOf(config_);
    return record.Field(keys.keyStart, keys.keyLength);
  }

  Outcome Listing(bool print, bool menu);
  Outcome Scan();
  Outcome RecordMenu(int number);
  Outcome Find(int& current, bool& shown);
  void Add();
  std::optional<std::string> AskPassword();
  std::optional<int> LookUp(const std::string& key, const std::string& second, bool& found);
  bool Write(int number, const std::function<void(UserRecord&)>& edit);
  // Expects the buffer to hold record `number` already. False means the record was refused or the
  // call was lost while it was being sent, as PrintUserRecord sets CheckResult to true only at its
  // end.
  bool Show(int number) {
    PrintUserRecord(node_, number, print_);
    return node_.cycle.CheckResult != 0;
  }

  Node& node_;
  CallerState& c_;
  TerminalState& t_;
  const NodeConfig& config_;
  const OperatorCopy& own_;
  // Whether shown records also go to the printer log: Listing sets it, P in the record menu flips
  // it, and Run clears it before each command.
  bool print_ = false;
};

// Trims and upper-cases the answer so that menus can switch on its first letter. Pass false for
// `turboKey` where more than one character is expected, as for names, levels and dates; single-key
// input is then off whatever the caller's own setting.
std::string Maintenance::Ask(const std::string& prompt, bool turboKey) {
  if (Gone()) return {};
  t_.PromptTurboKey = turboKey && t_.CallerTurboKey ? 1 : 0;
  node_.cycle.OutputLine = prompt;
  GetNextAnswer(node_);
  if (Gone()) return {};
  return UpperCase(TrimBlanks(CurrentAnswer(node_)));
}

// Returns the line as typed, blanks and case included; callers that need it trimmed or in capitals
// do that themselves.
std::string Maintenance::AskLine(const std::string& prompt) {
  if (Gone()) return {};
  t_.WholeLineAnswer = true;
  node_.cycle.OutputLine = prompt;
  GetNextAnswer(node_);
  if (Gone()) return {};
  return CurrentAnswer(node_);
}

bool Maintenance::Read(int number) {
  const bool read = ReadUserRecord(node_, number) == 0;
  node_.cycle.ErrorCode = 0;
  return read;
}

// Returns true only when ENTER alone is given at the main menu while `mode` is above 0; every
// other way out gives false.
bool Maintenance::Run(int& mode, const std::string& name) {
  if (mode == 1) {
    std::string key;
    // A name that cannot be a key, shorter than 2 characters or longer than the hash field, leaves
    // `key` empty, and Find then asks for one instead.
    if (name.size() >= 2 && static_cast<int>(name.size()) <= config_.HashFieldLength) key = UpperCase(name);
    int current = 0;
    bool shown = false;
    Outcome outcome = Outcome::Next;
    if (key.empty()) {
      outcome = Find(current, shown);
      if (shown) outcome = RecordMenu(current);
    } else {
      std::string second;
      const UserKeyFields keys = KeyFieldsOf(config_);
      if (config_.IndividualFieldStart >= 1) {
        // Asks until the answer is neither empty nor too long. Find is looser and accepts an empty
        // second key.
        do {
          second = UpperCase(AskLine(config_.IndividualFieldPrompt + " to find"));
          if (Gone()) return false;
        } while (second.empty() || static_cast<int>(second.size()) > keys.secondLength);
      }
      bool found = false;
      const std::optional<int> number = LookUp(key, second, found);
      if (Gone()) return false;
      // LookUp comes back with both files locked. They are released in the reverse of the order
      // taken, and before the record menu, so no other node waits while the operator types.
      NodeLock(node_, LockAction::ReleaseUserFile);
      NodeLock(node_, LockAction::ReleaseMessageFile);
      if (Gone()) return false;
      if (found && number) {
        t_.OutputUnstoppable = true;
        if (Show(*number)) outcome = RecordMenu(*number);
      } else {
        SendLine(node_, name + " " + second + " not found");
      }
    }
    if (Gone()) return false;
    // From here on the mode is above 0, which makes ENTER at the main menu go back to the reader.
    // It is set whether or not a record was found.
    mode = 2;
    if (outcome == Outcome::Leave) return false;
  }
  for (;;) {
    if (Gone()) return false;
    // A listing stopped by the operator leaves these flags set, and Listing tests them after each
    // record shown; without the reset the next listing would end after its first record.
    t_.OutputUnstoppable = false;
    t_.OutputStopped = false;
    t_.OutputInterrupted = false;
    c_.UserRecordBuffer = own_.buffer;
    const std::string answer = Ask("A)dd, L)st, P)rt, M)od, S)can users");
    if (Gone()) return false;
    print_ = false;
    if (answer.empty()) {
      if (mode > 0) {
        mode = 0;
        t_.ReadAgainAnswer = false;
        t_.TypedLine = "=";
        return true;
      }
      return false;
    }
    // Add and unknown letters leave this value alone, so both lead back to the menu.
    Outcome outcome = Outcome::MainMenu;
    switch (answer[0]) {
      case 'A':
        Add();
        break;
      case 'L':
        outcome = Listing(false, false);
        break;
      case 'P':
        outcome = Listing(true, false);
        break;
      case 'M':
        outcome = Listing(false, true);
        break;
      case 'S':
        outcome = Scan();
        break;
      default:
        break;
    }
    if (Gone() || outcome == Outcome::Leave) return false;
  }
}

// Walks the file from record 1. L and P run through without a pause and can be stopped; M opens
// the record menu after each record and turns stopping off. Reaching the end of the file gives
// Leave, which ends the whole command, whereas Scan goes back to the main menu.
Outcome Maintenance::Listing(bool print, bool menu) {
  print_ = print;
  t_.OutputUnstoppable = menu;
  OpenUserFile(node_);
  node_.cycle.ErrorCode = 0;
  for (int number = 1; number <= c_.UserFileRecords; ++number) {
    if (Gone()) return Outcome::Leave;
    // A record that cannot be read, or that Show refuses, is passed over without ending the
    // listing.
    if (!Read(number)) continue;
    if (!Show(number)) continue;
    if (Gone()) return Outcome::Leave;
    if (t_.OutputStopped || t_.OutputInterrupted) return Outcome::MainMenu;
    if (!menu) continue;
    const Outcome outcome = RecordMenu(number);
    if (outcome != Outcome::Next) return outcome;
  }
  return Outcome::Leave;
}

// Asks for a field and a text, then stops at each record whose field contains that text anywhere.
// ENTER at the first question means a search by name; an empty search text goes back to the main
// menu.
Outcome Maintenance::Scan() {
  t_.OutputUnstoppable = true;
  const bool hashOffered = config_.HashFieldStart > 1 && config_.HashFieldLength > 0;
  std::string letter = Ask("Scan for N)ame, P)wd, C)" + config_.CityPrompt + ", L)evel" +
                           (hashOffered ? ", H)ash id" : ""));
  if (Gone()) return Outcome::Leave;
  if (letter.empty()) letter = "N";
  if (std::string("NCPLH").find(letter[0]) == std::string::npos) return Outcome::MainMenu;
  std::string text = UpperCase(AskLine("String to search" + t_.QuitHint));
  if (Gone()) return Outcome::Leave;
  if (text.empty()) return Outcome::MainMenu;
  if (text.size() > MaxSearchLength) text.resize(MaxSearchLength);
  // The commas on both sides turn the substring search into a whole-number match: a search for
  // level 10 finds neither 100 nor 110. The record's level is wrapped the same way below.
  if (letter[0] == 'L') text = "," + IntegerText(RoundHalfEven(Val(text))) + ",";
  OpenUserFile(node_);
  node_.cycle.ErrorCode = 0;
  const UserKeyFields keys = KeyFieldsOf(config_);
  for (int number = 1; number <= c_.UserFileRecords; ++number) {
    if (Gone()) return Outcome::Leave;
    if (!Read(number)) continue;
    const UserRecord& record = c_.UserRecordBuffer;
    std::string field;
    switch (letter[0]) {
      case 'N': field = record.UserRecName(); break;
      case 'C': field = record.UserRecCity(); break;
      case 'P': field = record.UserRecPassword(); break;
      case 'L': field = "," + IntegerText(record.UserRecSecurity()) + ","; break;
      default: field = record.Field(keys.keyStart, keys.keyLength); break;
    }
    if (field.find(text) == std::string::npos) continue;
    if (!Show(number)) continue;
    // The loop keeps its own number, so moving to another record with F or U inside the menu does
    // not move the scan; Next resumes after the record that matched.
    const Outcome outcome = RecordMenu(number);
    if (outcome != Outcome::Next) return outcome;
  }
  return Outcome::MainMenu;
}

// Looks a caller up under both locks and normally returns with them still held, so the caller must
// release them. An empty result means a lock was not obtained. Otherwise the number is the record
// found, or for an unknown key the candidate slot, with 0 when there is no room. Test `found`
// before using the number as an existing record.
std::optional<int> Maintenance::LookUp(const std::string& key, const std::string& second, bool& found) {
  found = false;
  if (!NodeLockAction(node_, LockAction::LockMessageFile)) return std::nullopt;
  OpenMessageFile(node_);
  const bool checkpoint = ReadCheckpointRecord(node_);
  node_.cycle.ErrorCode = 0;
  if (!NodeLockAction(node_, LockAction::LockUserFile)) return std::nullopt;
  const FindUserResult result = FindUserInFile(node_, key, second);
  node_.cycle.ErrorCode = 0;
  // FindUserInFile leaves its record number in the caller state; it is taken out and the field
  // zeroed so that no stale number stays there.
  int number = c_.CallerRecordNumber;
  c_.CallerRecordNumber = 0;
  found = result.found;
  if (found) return number;
  if (!checkpoint || !RoomForNewCaller(node_.cycle.messages.NextUserRecord, c_.UserFileRecords)) {
    number = 0;
    // The notice and the change of setting below apply only when the active file is the main users
    // file, compared without regard to case.
    if (UpperCase(ActiveUserFileName(node_)) == UpperCase(config_.UsersFileName)) {
      if (config_.NewCallersRegister != 0 && config_.GuestsWhenFull == 0) {
        SendLine(node_, "Sorry, " + c_.CallerFirstName + ", " + "No room for new users in " +
                            node_.cycle.conference.ConferenceName);
      }
      // Written through node_.config because config_ is a const view of the same object, so code
      // reading config_ sees the change at once.
      if (config_.GuestsWhenFull != 0) node_.config.NewCallersRegister = 0;
    }
  }
  return number;
}

// Asks for a key and shows its record. `shown` tells whether a record is on screen, and only then
// does RecordMenu take over `current`. Next covers both an unknown key and a record Show refused;
// MainMenu means no key was typed.
Outcome Maintenance::Find(int& current, bool& shown) {
  shown = false;
  const UserKeyFields keys = KeyFieldsOf(config_);
  SendLineEnds(node_, 1);
  std::string key;
  for (;;) {
    key = TrimBlanks(AskLine(config_.HashFieldPrompt + " to find.  ([ENTER] Quits)"));
    if (Gone()) return Outcome::Leave;
    if (key.empty()) return Outcome::MainMenu;  // the record is shown again
    if (key.size() >= 2 && static_cast<int>(key.size()) <= keys.keyLength) break;
  }
  key = UpperCase(key);
  std::string second;
  if (keys.HasSecondKey()) {
    // Only a second key that is too long is asked for again; an empty one goes on to the look-up.
    do {
      second = UpperCase(AskLine(config_.IndividualFieldPrompt + " to find"));
      if (Gone()) return Outcome::Leave;
    } while (static_cast<int>(second.size()) > keys.secondLength);
  }
  bool found = false;
  const std::optional<int> number = LookUp(key, second, found);
  if (Gone()) return Outcome::Leave;
  NodeLock(node_, LockAction::ReleaseUserFile);
  NodeLock(node_, LockAction::ReleaseMessageFile);
  if (Gone()) return Outcome::Leave;
  if (!found || !number) {
    SendLine(node_, key + " " + second + " not found");
    return Outcome::Next;
  }
  current = *number;
  shown = Show(current);
  return Outcome::Next;
}

// Applies `edit` to the record as it is on disk, not to the buffer, so fields changed elsewhere
// since the record was shown are kept. Returns whether the edit was applied.
bool Maintenance::Write(int number, const std::function<void(UserRecord&)>& edit) {
  // Taken before the patch, while the buffer still holds the record the operator was looking at.
  const std::string key = KeyOf(c_.UserRecordBuffer);
  bool ours = false;
  // PatchCallerRecord is given no number, so the target is passed in this field, which is zeroed
  // again right after.
  c_.CallerRecordNumber = static_cast<int16_t>(number);
  PatchCallerRecord(node_, [&](Record& record) {
    UserRecord onDisk{record};
    // Another node may have put another caller into the slot since it was shown.
    if (KeyOf(onDisk) != key) return;
    ours = true;
    edit(onDisk);
    record = onDisk.record();
  });
  c_.CallerRecordNumber = 0;
  node_.cycle.ErrorCode = 0;
  if (Gone()) return false;
  if (!ours) SendLine(node_, "Record" + IntegerText(number) + " changed on another node: not written");
  // Brings the buffer in line with the disk, whether the edit was applied or not, so the menu's
  // next Show presents what is really stored.
  Read(number);
  return ours;
}

// Empty only when the call is lost. An operator below sysop level is asked again until the
// password is not blank; a sysop's blank answer becomes a full field of blanks.
std::optional<std::string> Maintenance::AskPassword() {
  for (;;) {
    std::optional<std::string> typed =
        AskNewPassword(node_, "Enter PASSWORD you'll use to logon again", false);
    if (Gone()) return std::nullopt;
    if (typed && !AllBlanks(*typed)) return typed;
    // A sysop may leave it blank: the caller then chooses one at the next logon.
    if (own_.level >= config_.SysopSecurity) return std::string(PasswordLength, ' ');
  }
}

// Handles one record until the operator moves on. Commands that break out of the switch reach the
// Show at the bottom, which redisplays the record; `continue` is for those that have already shown
// it.
Outcome Maintenance::RecordMenu(int number) {
  int current = number;
  for (;;) {
    if (Gone()) return Outcome::Leave;
    node_.cycle.OutputLine = "D)el  F)ind  M)enu  N)ewPW  P)rnt  R)eset Grfx  C)" + config_.CityPrompt + "  Q)uit";
    PrintMarkedLine(node_);
    node_.cycle.OutputLine = "S)ecLvl  U)ser#  X)fer Cnts  T)ime Used  B)ank Acct  !)Carrier Drops";
    PrintMarkedLine(node_);
    std::string answer;
    for (;;) {
      answer = Ask(std::string("#)Times on ") + (config_.RegistrationExpiryOn != 0 ? " $)RegDate" : ""));
      if (Gone()) return Outcome::Leave;
      if (answer.empty()) return Outcome::Next;
      if (std::string("DNPQFSMR$UXTBC!#").find(answer[0]) != std::string::npos) break;
    }
    UserRecord& record = c_.UserRecordBuffer;
    const char letter = answer[0];
    // Asks for a number and writes it only if one comes back. The setter runs inside Write, so
    // just that one field of the disk record changes. The bounds passed below fit the type each
    // value is cast to, such as 0 to 255 for a byte.
    auto number16 = [&](const char* label, int value, int lowest, int highest,
                        const std::function<void(UserRecord&, int)>& set) {
      const std::optional<int> typed = EditNumberField(node_, {label, value, lowest, highest, true});
      if (typed) Write(current, [&](UserRecord& r) { set(r, *typed); });
    };
    switch (letter) {
      case 'D':
        if (AskYesNo(node_, "Delete user (Y,[N])", false, true)) {
          MakeClockText(node_);
          // One below the lowest level that may log on: with a minimum of 5 the deleted record
          // gets 4.
          const int16_t level = static_cast<int16_t>(config_.MinLogonSecurity - 1);
          const std::string lastOn = "01-01-80 " + node_.cycle.core.TimeOfDayText;
          Write(current, [&](UserRecord& r) {
            // The length of 13 is needed because the text starts with a NUL: one NUL plus 12
            // letters and blanks. Built without a length, the string would be empty. Where the
            // name is the key, PrintUserRecord takes that leading NUL for a free slot, and the
            // menu then ends with Next.
            r.SetUserRecName(std::string("\0deleted user", 13));
            r.SetUserRecSecurity(level);
            r.SetUserRecLastOn(lastOn);
          });
        }
        break;
      case 'N': {
        const std::optional<std::string> password = AskPassword();
        if (password) Write(current, [&](UserRecord& r) { r.SetUserRecPassword(*password); });
        break;
      }
      case 'P':
        // Only flips the switch; the Show at the bottom then displays the record again, and logs
        // it if printing is now on.
        print_ = !print_;
        break;
      case 'Q':
        return Outcome::Leave;
      case 'F': {
        bool shown = false;
        int found = current;
        const Outcome outcome = Find(found, shown);
        if (outcome == Outcome::Leave) return outcome;
        if (shown) {
          current = found;
          continue;  // the found record is on show: its menu
        }
        if (outcome == Outcome::Next) return Outcome::Next;  // not found: on with the listing
        // No key was typed. The current record is read again, as the buffer is shared, and then
        // redisplayed below.
        Read(current);
        break;
      }
      case 'S': {
        const std::string typed = Ask("New sec level" + t_.QuitHint, false);
        if (!typed.empty() && !Gone()) {
          // Nobody can grant more than their own level: an operator at 50 who types 100 sets 50.
          const int16_t level = std::min<int16_t>(ToInt16(Val(typed)), own_.level);
          Write(current, [&](UserRecord& r) { r.SetUserRecSecurity(level); });
        }
        break;
      }
      case 'M':
        return Outcome::MainMenu;
      case 'R':
        Write(current, [](UserRecord& r) {
          UserOptions options = r.Options();
          options.ColorByte = '0';
          // Clears just these two bits and leaves the other flags as they were; the cast is needed
          // because ~ widens the value to int.
          options.UserFlagsWord &= static_cast<uint16_t>(~(user_flags::RequiredQuestionnaireDone |
                                                           user_flags::HighlightingOn));
          r.SetOptions(options);
        });
        break;
      case '$': {
        for (;;) {
          const std::string typed = Ask("Enter new registration date (MM-DD-YY)", false);
          if (Gone() || typed.empty()) break;
          // MM-DD-YY takes 8 characters, so anything shorter is asked for again without being
          // parsed.
          if (typed.size() < 8) continue;
          ParseDate(node_, typed);
          if (node_.cycle.CheckResult == 0) continue;
          // ParseDate leaves its result in the operator's own registration fields, so the date is
          // taken out and those fields are restored before the write.
          const uint16_t date = c_.RegistrationDate;
          own_.RestoreRegistration(c_);
          Write(current, [&](UserRecord& r) {
            UserOptions options = r.Options();
            options.RegistrationDate = date;
            r.SetOptions(options);
          });
          break;
        }
        break;
      }
      case 'U': {
        const std::string typed = Ask("What record # ([ENTER] Quits)", false);
        if (Gone()) return Outcome::Leave;
        const Double value = Val(typed);
        // The range is checked on the Double before conversion, so a huge number is turned down
        // here and never converted.
        if (!typed.empty() && value >= 1 && value <= c_.UserFileRecords) {
          const int wanted = ToInteger<int>(value);
          if (Read(wanted) && Show(wanted)) {
            current = wanted;
            continue;
          }
          // Not one this operator may see: the record on show stays.
        }
        // The attempt above may have replaced the buffer with a refused record. Reading `current`
        // again keeps the buffer and the number in step, which Write's key check depends on.
        Read(current);
        break;
      }
      case 'X':
        EditTransferTotals(node_);
        if (!Gone()) {
          // A copy is needed since `record` refers to the shared buffer, which Write fills anew.
          // All six totals are written, including those left unchanged at their prompts.
          const UserRecord edited = record;
          Write(current, [&](UserRecord& r) {
            r.SetUserRecUploads(edited.UserRecUploads());
            r.SetUserRecUploadBytes(edited.UserRecUploadBytes());
            r.SetUserRecDownloads(edited.UserRecDownloads());
            r.SetUserRecDownloadBytes(edited.UserRecDownloadBytes());
            r.SetUserRecTodayDownloads(edited.UserRecTodayDownloads());
            r.SetUserRecTodayBytes(edited.UserRecTodayBytes());
          });
        }
        break;
      case 'T':
        number16("Time Used", record.UserRecTimeUsed(), -21900, 2000,
                 [](UserRecord& r, int v) { r.SetUserRecTimeUsed(static_cast<int16_t>(v)); });
        break;
      case 'B':
        number16("Banked Time", record.UserRecBankedMinutes(), 0, 255,
                 [](UserRecord& r, int v) { r.SetUserRecBankedMinutes(static_cast<uint8_t>(v)); });
        break;
      case '!':
        number16("Dropped Carriers", record.UserRecDrops(), 0, 255,
                 [](UserRecord& r, int v) { r.SetUserRecDrops(static_cast<uint8_t>(v)); });
        break;
      case '#':
        number16("Times On", record.Options().TimesOn, 0, 32000, [](UserRecord& r, int v) {
          // The count is part of the options block, so the whole block is read, changed and stored
          // back.
          UserOptions options = r.Options();
          options.TimesOn = static_cast<int16_t>(v);
          r.SetOptions(options);
        });
        break;
      case 'C': {
        SendLine(node_, config_.CityPrompt + " now " + TrimBlanks(record.UserRecCity()));
        const std::string typed = TrimBlanks(AskLine("Enter new " + config_.CityPrompt + t_.QuitHint));
        if (!typed.empty() && !Gone()) {
          // Cut to the column width before the confirmation, so the operator sees the text that
          // will be stored.
          const std::string city = UpperCase(typed).substr(0, user_columns::CityWidth);
          SendLine(node_, "Set to " + city);
          Write(current, [&](UserRecord& r) { r.SetUserRecCity(city); });
        }
        break;
      }
      default:
        break;
    }
    if (Gone()) return Outcome::Leave;
    if (!Show(current)) {
      // The record left this operator's sight (deleted, or another caller's now).
      return Outcome::Next;
    }
  }
}

// Builds a new record in three stages: names and keys with a first look-up, then password, level
// and city with no lock held, then a second look-up and the placing under locks. The new caller's
// data travels in the caller state until the record is written.
void Maintenance::Add() {
  const UserKeyFields keys = KeyFieldsOf(config_);
  const bool belowSysop = own_.level < config_.SysopSecurity;
  std::string first, last;
  bool named = false;
  // Each rejected or empty answer uses up one try; after MaxNameTries the command goes back to the
  // main menu without a message.
  for (int tries = 0; tries < MaxNameTries && !named; ++tries) {
    first = CleanNameWord(Ask(config_.FirstNamePrompt, false));
    if (Gone()) return;
    if (first.empty()) continue;
    last = CleanNameWord(Ask(config_.LastNamePrompt, false));
    if (Gone()) return;
    if (last.empty()) continue;
    // A one-letter last name passes only beside a first name of at most two letters. The next
    // checks cap the two at 30 letters together, so 15 and 15 pass but 15 and 16 do not, and make
    // an operator below sysop level give at least two letters for each.
    if (last.size() < 2 && first.size() > 2) continue;
    if (first.size() + last.size() > 30) continue;
    if (belowSysop && (first.size() < 2 || last.size() < 2)) continue;
    named = true;
  }
  if (!named) return;
  // Neither the name nor the level is set on the record directly further down; InitUserRecord is
  // given only the node, so they must be in the caller state before it runs. RestoreAll brings the
  // operator's values back when the command ends.
  c_.CallerFirstName = first;
  c_.CallerLastName = last;
  c_.CallerName = JoinCallerName(first, last);
  // The sysop's logon name is made only by the sysop at the console: anyone else would set
  // the password the sysop logs on with.
  if (c_.CallerName == SysopLogonName(config_) && !node_.cycle.core.LocalSession) {
    SendLine(node_, "Sysop name attempted");
    return;
  }
  std::string key = c_.CallerName;
  // A start of 1 means the name itself is the key; any other value asks for a separate one.
  if (config_.HashFieldStart != 1) key = AskTextAnswer(node_, config_.HashFieldPrompt, 2, config_.HashFieldLength);
  if (Gone()) return;
  std::string second;
  if (keys.HasSecondKey()) {
    if (config_.IndividualFieldStart == 1) {
      second = c_.CallerName;
    } else if (!node_.cycle.core.ResumingSession) {
      second = AskTextAnswer(node_, config_.IndividualFieldPrompt, 2, config_.IndividualFieldLength);
      if (Gone()) return;
    }
  }
  c_.HashFieldValue = key;
  c_.IndividualFieldValue = second;
  // The look-up tells at once whether the name is there or the file is full; the record is
  // placed only after the answers, with the look-up made again under the locks, so that no
  // lock is held while the operator types.
  bool found = false;
  std::optional<int> slot = LookUp(key, second, found);
  if (Gone()) return;
  NodeLock(node_, LockAction::ReleaseAll);
  if (Gone()) return;
  if (found) {
    WriteLocalLine(node_, "User already exists", 1);
    return;
  }
  // An empty slot means a lock was not obtained, and 0 means there is no room. Either way the
  // operator is spared the remaining questions.
  if (!slot || *slot == 0) return;

  const std::optional<std::string> password = AskPassword();
  if (!password) return;
  std::string typed;
  while (typed.empty()) {
    typed = Ask("New sec level" + t_.QuitHint, false);
    if (Gone()) return;
  }
  // Capped by the level saved at the start, since this very assignment replaces the operator's
  // level in the caller state.
  c_.CallerSecurity = std::min<int16_t>(ToInt16(Val(typed)), own_.level);
  const std::string cityTyped = AskLine(config_.CityPrompt + t_.QuitHint);
  if (Gone()) return;
  const std::string city = UpperCase(cityTyped).substr(0, user_columns::CityWidth);
  if (!AllBlanks(city)) SendLine(node_, "Set to " + city);
  if (Gone()) return;

  // Placing the record.
  if (!NodeLockAction(node_, LockAction::LockMessageFile)) return;
  OpenMessageFile(node_);
  const bool checkpoint = ReadCheckpointRecord(node_);
  node_.cycle.ErrorCode = 0;
  if (!NodeLockAction(node_, LockAction::LockUserFile)) return;
  const FindUserResult again = FindUserInFile(node_, key, second);
  node_.cycle.ErrorCode = 0;
  NewCallerSlot claim = NewCallerSlot::NoRoom;
  // Another node may have added the same caller while the operator was typing, so only this second
  // look-up decides.
  if (again.found) {
    claim = NewCallerSlot::FoundCaller;
  } else if (c_.CallerRecordNumber >= 1 &&
             (!checkpoint || RoomForNewCaller(node_.cycle.messages.NextUserRecord, c_.UserFileRecords))) {
    claim = ClaimNewCallerSlot(node_, key, second);
  }
  if (Gone() || claim == NewCallerSlot::NotHad) return;
  if (claim != NewCallerSlot::Reserved) {
    NodeLock(node_, LockAction::ReleaseAll);
    if (claim == NewCallerSlot::FoundCaller) WriteLocalLine(node_, "User already exists", 1);
    c_.CallerRecordNumber = 0;
    return;
  }
  const int16_t number = c_.CallerRecordNumber;
  // The count of used records grows for a blank slot, never for a reused one.
  if (ReadCheckpointRecord(node_)) {
    if (!c_.NewUserSlotReused) node_.cycle.messages.NextUserRecord += 1;
    WriteCheckpointRecord(node_);
  }
  node_.cycle.ErrorCode = 0;
  NodeLock(node_, LockAction::ReopenAndRelease);
  if (Gone()) return;
  MakeClockText(node_);
  // Comes before the setters: password, time stamp, city, time used and keys are then laid over
  // the initial record.
  InitUserRecord(node_);
  UserRecord& record = c_.UserRecordBuffer;
  record.SetUserRecPassword(*password);
  record.SetUserRecLastOn(node_.cycle.core.ShortDateText + " " + node_.cycle.core.TimeOfDayText);
  record.SetUserRecCity(city);
  record.SetUserRecTimeUsed(0);
  // A key starting at 1 is the name, which the record already has, so only a separate key field is
  // filled in here; the second key follows the same rule.
  if (config_.HashFieldStart > 1) record.SetField(keys.keyStart, keys.keyLength, key);
  if (config_.IndividualFieldStart > 1 && keys.HasSecondKey()) {
    record.SetField(keys.secondStart, keys.secondLength, second);
  }
  WriteUserRecord(node_, number);
  node_.cycle.ErrorCode = 0;
  // The block is given up only after the record is written, so the reserved slot is not released
  // half filled.
  NodeLock(node_, LockAction::ReleaseUserBlock);
  c_.CallerRecordNumber = 0;
}

}  // namespace

bool MaintainUsers(Node& node, int& mode, const std::string& name) {
  CallerState& caller = node.cycle.caller;
  // Must come before the copy, so that anything it stores in the caller state is part of what is
  // restored at the end.
  StoreCallerPreferences(node);
  const OperatorCopy own(caller);
  // Stays 0 between operations; Write and the look-ups set it only for as long as they need it.
  caller.CallerRecordNumber = 0;
  Maintenance maintenance(node, own);
  const bool goBack = maintenance.Run(mode, name);
  // Given back on every way out, a lost caller's too: the end-of-call save writes the
  // operator's own record.
  own.RestoreAll(caller);
  node.cycle.terminal.OutputUnstoppable = false;
  if (!node.gone()) OpenUserFile(node);
  node.cycle.ErrorCode = 0;
  return goBack;
}

// Sets CheckResult to false first and to true only after the last line is sent, so a refused
// record and a lost call look alike to Show.
void PrintUserRecord(Node& node, int number, bool print) {
  const NodeConfig& config = node.config;
  CallerState& caller = node.cycle.caller;
  const TerminalState& t = node.cycle.terminal;
  const UserRecord& record = caller.UserRecordBuffer;
  const UserKeyFields keys = KeyFieldsOf(config);
  node.cycle.CheckResult = FalseValue;
  const std::string key = record.Field(keys.keyStart, keys.keyLength);
  const int16_t level = record.UserRecSecurity();
  // A key starting with a NUL or with three blanks marks a slot with no caller in it; the empty
  // test comes first so that key[0] is a real character.
  if (key.empty() || key[0] == '\0' || key.compare(0, 3, "   ") == 0) return;
  // A record at the operator's own level is shown: at level 10, records up to 10 appear and 11
  // does not, unless the session is flagged as the sysop's.
  if (level > caller.CallerSecurity && !caller.SysopSessionFlag) return;
  const UserOptions options = record.Options();
  std::vector<std::string> lines;
  // The password appears as a fixed row of asterisks, so not even its length can be seen.
  lines.push_back(t.HighlightColor[6] + Right(IntegerText(number), 4) + ":" + t.HighlightColor[10] +
                  record.UserRecName() + t.TextColor[4] + "SECURITY" + Right(IntegerText(level), 6) +
                  " " + t.HighlightColor[5] + "Password= " + std::string(PasswordLength, '*') +
                  t.NormalColor);
  // All three labels fill 19 columns so the last-on dates line up: 12 + 7 for the locked-out text
  // and 11 + 8 for the sysop one, colour codes not counted.
  std::string label(19, ' ');
  if (level < node.cycle.core.MainMinLogonSecurity) {
    label = t.EmphasisColor + "<Locked out>" + t.NormalColor + std::string(7, ' ');
  } else if (level >= config.SysopSecurity) {
    label = t.EmphasisColor + "  (SysOp)  " + t.NormalColor + std::string(8, ' ');
  }
  lines.push_back(label + record.UserRecLastOn() + "   " + t.TextColor[4] + record.UserRecCity() +
                  t.NormalColor);
  lines.push_back("  DOWNLOADS = " + Right(IntegerText(record.UserRecDownloads()), 5) + "   " +
                  "UPLOADS = " + Right(IntegerText(record.UserRecUploads()), 5) + "   " +
                  " Times on =" + Right(IntegerText(options.TimesOn), 5) + "   TIME USED= " +
                  IntegerText(record.UserRecTimeUsed()) + " Min");
  lines.push_back("  Bank Time : " + Right(IntegerText(record.UserRecBankedMinutes()), 5) +
                  "   Dropped Carriers : " + Right(IntegerText(record.UserRecDrops()), 5));
  if (config.RatiosActive != 0) {
    lines.push_back("BYTES: Dwn=" + NumberText(record.UserRecDownloadBytes()) + "  Up=" +
                    NumberText(record.UserRecUploadBytes()) + " TODAY Dwn: #=" +
                    NumberText(record.UserRecTodayDownloads()) + " Bytes=" +
                    NumberText(record.UserRecTodayBytes()));
  }
  const bool hashShown = config.HashFieldStart > 1 && config.HashFieldLength > 0;
  const bool secondShown = config.IndividualFieldStart > 1 && config.IndividualFieldLength > 0;
  const bool noHash = config.HashFieldStart == 0 || config.HashFieldLength == 0;
  const bool noSecond = config.IndividualFieldStart == 0 || config.IndividualFieldLength == 0;
  // The line is skipped only when neither key field is set up and expiry is off. With the name as
  // the key and nothing else configured, it goes out blank.
  if (!(noHash && noSecond && config.RegistrationExpiryOn == 0)) {
    std::string line;
    if (hashShown) line += "Hash: " + key;
    if (secondShown) line += " Indiv: " + record.Field(keys.secondStart, keys.secondLength);
    if (config.RegistrationExpiryOn != 0) {
      // The date text comes back in the caller state, over the operator's own, which RestoreAll
      // later puts back.
      GetRegistrationDate(node);
      line += "  Registered: " + caller.RegistrationDateText;
    }
    lines.push_back(line);
  }
  for (const std::string& line : lines) {
    if (print) PrintLogLine(node, line);
    SendLine(node, line);
    if (node.gone()) return;
  }
  node.cycle.CheckResult = TrueValue;
}

// Changes the buffer only; RecordMenu then carries the totals to disk through Write.
void EditTransferTotals(Node& node) {
  UserRecord& record = node.cycle.caller.UserRecordBuffer;
  SendLine(node, "[ENTER] leaves unchanged");
  // An empty result means leave the total alone, while a typed 0 is a real value and clears it.
  // Once the call is lost, the remaining prompts are skipped without changing anything.
  auto ask = [&](const char* prompt) -> std::optional<Double> {
    if (node.gone()) return std::nullopt;
    node.cycle.OutputLine = prompt;
    GetNextAnswer(node);
    if (node.gone()) return std::nullopt;
    std::string word = TrimBlanks(CurrentAnswer(node));
    // Only the first word counts: "120 files" is taken as 120.
    if (const std::size_t blank = word.find(' '); blank != std::string::npos) word.resize(blank);
    if (word.empty()) return std::nullopt;
    return Val(word);
  };
  auto count = [](Double value) { return ToInt16(value); };
  auto bytes = [](Double value) {
    return static_cast<Single>(std::clamp<Double>(value, -LargestMbf, LargestMbf));
  };
  if (auto v = ask("Upload file total")) record.SetUserRecUploads(count(*v));
  if (auto v = ask("Upload byte total")) record.SetUserRecUploadBytes(bytes(*v));
  if (auto v = ask("Download file total")) record.SetUserRecDownloads(count(*v));
  if (auto v = ask("Download byte total")) record.SetUserRecDownloadBytes(bytes(*v));
  // Goes through `bytes` and not `count`: today's file total is set as a Single, unlike the two
  // overall file totals.
  if (auto v = ask("Files downloaded TODAY")) record.SetUserRecTodayDownloads(bytes(*v));
  if (auto v = ask("Bytes downloaded TODAY")) record.SetUserRecTodayBytes(bytes(*v));
}

}  // namespace morv
