/*
 * Offers the logoff choices and saves the caller's user record. LogoffMenu loops until it has a
 * choice, stores it in core.LogoffChoice and returns it; acting on the choice, the time bank
 * included, is left to its caller. The save functions share SaveCaller, which works out the day's
 * minutes, writes the current user record and, on a final save made from a conference with its own
 * user file, the main record as well. That second write relies on the counters and key that
 * SnapshotLogonCounters copied earlier, and those in turn on LoadCallerCounters having filled the
 * live fields first.
 */
#include "core/logoff_menu.h"

#include <algorithm>
#include <optional>

#include "callers/user_file.h"
#include "callers/user_hash.h"
#include "core/callers_log.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "core/time_accounting.h"
#include "platform/clock.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {
namespace {

const std::string& H(const Node& node, int i) { return node.cycle.terminal.HighlightColor[i]; }
const std::string& TextColour(const Node& node, int i) { return node.cycle.terminal.TextColor[i]; }
const std::string& Normal(const Node& node) { return node.cycle.terminal.NormalColor; }

// The menu text, the prompt, the option letters and the goodbye share this test, so they agree on
// whether the bank is offered. LogoffMenu tests the two halves separately because each has its own
// refusal.
bool BankAvailable(const Node& node) {
  return node.config.TimeBankMax > 0 && !node.cycle.core.TimeBankDisabled;
}

// The built-in menu, for a caller who is not in expert mode.
void ShowBuiltInMenu(Node& node) {
  if (node.cycle.caller.ExpertMode) return;
  SendLineEnds(node, 1);
  const std::string& h6 = H(node, 6);
  const std::string& t4 = TextColour(node, 4);
  std::string text = h6 + "  A" + t4 + ")bort Logoff " + "\r\n";
  if (BankAvailable(node)) text += h6 + "  B" + t4 + ")ank Time " + "\r\n";
  if (!node.cycle.conference.NetworkedMessageBase) {
    text += h6 + "  C" + t4 + ")omment to SysOp and Logoff " + "\r\n";
  }
  text += h6 + "  G" + t4 + ")o ahead, log me off now " + "\r\n";
  text += Normal(node);
  SendLine(node, text);
}

void RefuseBank(Node& node, const char* text) {
  SendLineEnds(node, 1);
  SendLine(node, H(node, 9) + text + Normal(node));
}

// The value as stored in one byte of the record (0-255).
uint8_t ByteValue(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// The minutes charged today, as the save stores them; refreshes the session's seconds.
int16_t MinutesToStore(Node& node, bool final) {
  CoreState& core = node.cycle.core;
  core.SessionElapsedSeconds = SessionSeconds(node);
  Double minutes = core.MinutesUsedToday;
  // Example: 10 minutes used earlier, 1800 seconds elapsed and 300 of them uncounted give 10 +
  // 1500 / 60 = 35. MinutesUsedToday itself is not changed here; the total goes back to the caller
  // as the return value.
  if (final && !core.ResumingSession) {
    minutes += (core.SessionElapsedSeconds - core.UncountedSeconds) / 60.0;
    core.UncountedSeconds = 0;
  }
  // A door exit's save charges nothing: the resumed call's clock runs from the first logon,
  // so its final save charges the whole call.
  minutes = std::clamp<Double>(minutes, -32767.0, 32767.0);
  // The clamp above has to come first: converting a floating value that does not fit int16_t is
  // undefined behaviour.
  return static_cast<int16_t>(RoundHalfEven(minutes));
}

// Falls back to the configured name while the conference state holds no main file name.
std::string MainUserFile(const Node& node) {
  const std::string& name = node.cycle.conference.MainUserFileName;
  return name.empty() ? node.config.UsersFileName : name;
}

// An empty current name counts as the main file, and case is ignored, so "users" and "USERS" are
// the same file. The answer decides whether one record or two are written at a final save.
bool InMainUserFile(const Node& node) {
  const std::string& current = node.cycle.caller.CurrentUserFileName;
  return current.empty() || UpperCase(current) == UpperCase(MainUserFile(node));
}

// Who the slot must still hold for the save to write it.
struct SlotOwner {
  int keyStart = 1;
  int keyLength = 31;
  std::string key;
};

// What differs between the two passes of a save. The pass for the current file stores the caller's
// preferences; the extra pass for the main record leaves storeOptions false, so preferences in use
// in the conference are not copied there.
struct RecordPass {
  SlotOwner owner;
  std::optional<std::string> lastOn;  // none: the record keeps its own
  bool storeOptions = false;
  bool mainFile = false;
};

// One record of the save: under the user-block lock the record is read again, checked to be
// still the caller's, given the call's values and written.
void WriteCallerRecord(Node& node, const RecordPass& pass, int16_t minutes) {
  CallerState& caller = node.cycle.caller;
  const int number = caller.CallerRecordNumber;
  // Reading the record again replaces UserRecordBuffer, so the call's own copy is kept to put back
  // if the slot turns out unreadable or someone else's.
  const UserRecord callCopy = caller.UserRecordBuffer;
  // Without the lock nothing is read or written, and the buffer is still the call's own. From here
  // on each way out has to release the lock.
  if (NodeLock(node, LockAction::LockUserBlock) == LockOutcome::NotHad) return;
  // Cleared first so that an error left by earlier work is not taken for a failure to open the
  // user file.
  node.cycle.ErrorCode = 0;
  OpenUserFile(node);
  if (node.cycle.ErrorCode != 0 || ReadUserRecord(node, number) != 0) {
    caller.UserRecordBuffer = callCopy;
    NodeLock(node, LockAction::ReleaseUserBlock);
    WriteCallersLog(node, "Record" + NumberText(number) + " unreadable: not saved",
                    LogKind::Untimed);
    return;
  }
  UserRecord& record = caller.UserRecordBuffer;
  if (record.Field(pass.owner.keyStart, pass.owner.keyLength) != pass.owner.key) {
    // The slot was freed or given to another caller during this call: leave it alone.
    caller.UserRecordBuffer = callCopy;
    NodeLock(node, LockAction::ReleaseUserBlock);
    WriteCallersLog(node, "Record" + NumberText(number) + " holds another caller: not saved",
                    LogKind::Untimed);
    return;
  }
  if (pass.mainFile) {
    // After a conference pass the live fields hold the conference's figures, so the main record
    // takes its counters from MainCounters. The live fields are overwritten too, because the
    // setters below read from them.
    if (caller.MainCountersTaken) {
      const CallerState::Counters& main = caller.MainCounters;
      caller.CallerDownloads = main.Downloads;
      caller.CallerUploads = main.Uploads;
      caller.TodayDownloads = main.TodayDownloads;
      caller.TodayDownloadBytes = main.TodayDownloadBytes;
      caller.CallerDownloadBytes = main.DownloadBytes;
      caller.CallerUploadBytes = main.UploadBytes;
      caller.DroppedCarrierCount = main.DroppedCarriers;
    }
    caller.StoredBankMinutes = node.cycle.core.TimeBankBalance;
  } else {
    caller.StoredBankMinutes = 0;  // banked time lives in the main record only
  }
  // The stored value is capped, not wrapped: a balance of 300 minutes is written as 255, where a
  // plain cast would leave 44.
  record.SetUserRecBankedMinutes(ByteValue(caller.StoredBankMinutes));
  record.SetUserRecDrops(ByteValue(caller.DroppedCarrierCount));
  if (pass.lastOn) record.SetUserRecLastOn(*pass.lastOn);
  record.SetUserRecCity(caller.CityText);
  if (pass.storeOptions) StoreCallerPreferences(node);
  if (caller.RegistrationRenewed) {
    const LocalTime today = node.platform.clock->Now();
    // The year is kept as two digits: 2024 becomes 24.
    record.SetUserRecLastCallDate({static_cast<uint8_t>(today.year % 100),
                                   static_cast<uint8_t>(today.month),
                                   static_cast<uint8_t>(today.day)});
  }
  record.SetUserRecDownloads(caller.CallerDownloads);
  record.SetUserRecUploads(caller.CallerUploads);
  // With ratios off these four fields keep what was just read from disk. LoadCallerCounters skips
  // the same four, so the live values would not have come from the record; keep the two conditions
  // in step.
  if (node.config.RatiosActive) {
    record.SetUserRecTodayDownloads(caller.TodayDownloads);
    record.SetUserRecTodayBytes(caller.TodayDownloadBytes);
    record.SetUserRecDownloadBytes(caller.CallerDownloadBytes);
    record.SetUserRecUploadBytes(caller.CallerUploadBytes);
  }
  record.SetUserRecTimeUsed(minutes);
  // The level the sysop's F8 lends lasts for the call only.
  if (caller.SecurityChanged) {
    record.SetUserRecSecurity(caller.SysopPrivilegesLent ? caller.CallerLogonLevel
                                                         : caller.CallerSecurity);
  }
  const int error = WriteUserRecord(node, number);
  // Released before the error check, so the lock is not held while the log is written.
  NodeLock(node, LockAction::ReleaseUserBlock);
  if (error != 0) {
    WriteCallersLog(node, "Record" + NumberText(number) + " write error" + NumberText(error),
                    LogKind::Untimed);
  } else if (pass.mainFile) {
    // What the main record holds now is what a later save behind a conference checks for.
    caller.MainRecordKey = record.Field(pass.owner.keyStart, pass.owner.keyLength);
    caller.MainRecordKeyStart = static_cast<int16_t>(pass.owner.keyStart);
    caller.MainRecordKeyLength = static_cast<int16_t>(pass.owner.keyLength);
    caller.MainLastOnText = record.UserRecLastOn();
  }
}

// The caller's record in the current user file and, at a final save in a conference with
// its own user file, the main record too.
void SaveCallerRecords(Node& node, bool final, int16_t minutes) {
  CallerState& caller = node.cycle.caller;
  const UserKeyFields fields = KeyFieldsOf(node.config);
  RecordPass pass;
  // The key is taken from the buffer before WriteCallerRecord reads over it; afterwards it would
  // be compared with itself and a reassigned slot would go unnoticed.
  pass.owner = {fields.keyStart, fields.keyLength,
                caller.UserRecordBuffer.Field(fields.keyStart, fields.keyLength)};
  // Carried over the fresh read for the same reason, so the session's value is written back and
  // not the one on disk.
  pass.lastOn = caller.UserRecordBuffer.UserRecLastOn();
  pass.storeOptions = true;
  pass.mainFile = InMainUserFile(node);
  WriteCallerRecord(node, pass, minutes);
  if (pass.mainFile || !final) return;

  // WriteCallerRecord takes its record number from the caller state, so file name and number are
  // switched together, and only after the conference record is done.
  caller.CurrentUserFileName = MainUserFile(node);
  caller.CallerRecordNumber = caller.MainUserRecordNumber;
  // A level changed in the conference belongs to that record; left set, the flag would write it
  // into the main record too.
  caller.SecurityChanged = false;
  // Without the snapshot there is no main key to check the slot against, and the conference's
  // counters would end up in the main record.
  if (caller.CallerRecordNumber < 1 || !caller.MainCountersTaken) return;
  RecordPass main;
  main.owner = {caller.MainRecordKeyStart, caller.MainRecordKeyLength, caller.MainRecordKey};
  if (!caller.MainLastOnText.empty()) main.lastOn = caller.MainLastOnText;
  main.mainFile = true;
  WriteCallerRecord(node, main, minutes);
}

void Goodbye(Node& node, int16_t minutesStored) {
  const NodeConfig& config = node.config;
  int minutes = config.SessionMinutes;
  // A limit of zero or less means no daily limit. Example: 60 minutes a session, 90 a day and 50
  // stored leave min(60, 40) = 40; with 100 stored the result is -10, shown as 0.
  if (config.DailyMinutesLimit > 0) {
    minutes = std::min<int>(config.SessionMinutes, config.DailyMinutesLimit - minutesStored);
  }
  if (minutes < 0) minutes = 0;
  SendLine(node, H(node, 9) + "You have " + H(node, 10) + NumberText(minutes) + H(node, 9) +
                     " minutes left for next call today" + Normal(node));
  if (BankAvailable(node)) {
    SendLine(node, H(node, 9) + "and " + H(node, 10) + NumberText(node.cycle.core.TimeBankBalance) +
                       H(node, 9) + " Minutes Banked Time." + Normal(node));
  }
  SendLineEnds(node, 1);
  SendLine(node, H(node, 10) + node.cycle.caller.CallerFirstName + H(node, 6) +
                     ", Thanks for calling " + H(node, 10) + config.BoardName + H(node, 6) +
                     " and please call again!" + ColourResetText);
  if (!node.cycle.terminal.ColorsOff) SendLine(node, ColourResetText);
  // Let the lines reach the caller before the line drops.
  if (!node.gone()) WaitSeconds(node, 8 + node.cycle.terminal.SpeedCode);
}

void SaveCaller(Node& node, bool final, bool goodbye) {
  CallerState& caller = node.cycle.caller;
  // With either name empty nothing is done at all, and FinalSaveDone stays unset.
  if (caller.CallerName.empty() || caller.CallerFirstName.empty()) return;
  // Worked out even when no record will be written, since the goodbye needs the figure.
  const int16_t minutes = MinutesToStore(node, final);
  // Only a caller who finished logging on has a record of this call to keep.
  if (caller.CallerRecordNumber >= 1 && caller.LogonCompleted) {
    SaveCallerRecords(node, final, minutes);
  }
  if (!final) return;
  // Set whether or not a record was written, so that SaveCallerWithoutGoodbye does not run a
  // second final save after this one.
  caller.FinalSaveDone = true;
  // A resumed session has its records saved but gets neither the goodbye nor a statistics entry.
  if (node.cycle.core.ResumingSession) return;
  if (goodbye) Goodbye(node, minutes);
  const std::string& logonName =
      caller.LogonCallerName.empty() ? caller.CallerName : caller.LogonCallerName;
  WriteStatisticsFile(node, logonName);
}

}  // namespace

// With the bank and comments both on offer the choices read "?,A,B,C,[G]"; with neither,
// "?,A,[G]".
std::string LogoffPrompt(const Node& node) {
  std::string prompt = TextColour(node, 1) + "  Enter Choice (" + H(node, 6);
  prompt += BankAvailable(node) ? "?,A,B," : "?,A,";
  prompt += H(node, 6);
  prompt += node.cycle.conference.NetworkedMessageBase ? "[G]" : "C,[G]";
  prompt += TextColour(node, 1) + ")" + Normal(node);
  return prompt;
}

int16_t LogoffMenu(Node& node) {
  CoreState& core = node.cycle.core;
  TerminalState& t = node.cycle.terminal;
  CallerState& caller = node.cycle.caller;
  // The letters are borrowed for this menu and put back once a choice is made.
  const std::string keptLetters = core.UnavailableOptionLetters;
  core.UnavailableOptionLetters.clear();
  if (!BankAvailable(node)) core.UnavailableOptionLetters += "Bb";
  if (node.cycle.conference.NetworkedMessageBase) core.UnavailableOptionLetters += "Cc";

  bool showMenu = false;
  if (!caller.ExpertMode) {
    const std::string name =
        node.config.TextFilePath + "LOGOFF." + node.config.TextFileExtension;
    t.MarkUnavailableOptions = true;
    const bool shown = ShowDisplayFile(node, name, DisplayStyle::Stoppable);
    t.MarkUnavailableOptions = false;
    // The built-in menu is the fallback for when the LOGOFF text file could not be shown.
    showMenu = !shown;
  }
  bool expertAgain = false;
  // Zero means no choice yet and keeps the loop going, so the logoff_choice values must be
  // non-zero. It is also what is returned when the caller is gone.
  core.LogoffChoice = 0;
  while (core.LogoffChoice == 0) {
    if (showMenu) {
      ShowBuiltInMenu(node);
      showMenu = false;
    }
    // An expert's "?" lasts for one showing of the menu, whatever happens to the caller.
    if (expertAgain) caller.ExpertMode = true;
    expertAgain = false;
    if (node.gone()) return 0;
    SendLineEnds(node, 1);
    node.cycle.OutputLine = LogoffPrompt(node);
    node.cycle.ModeWord = 1;
    t.PromptTurboKey = t.CallerTurboKey ? 1 : 0;
    GetNextAnswer(node);
    if (node.gone()) return 0;
    std::string answer;
    if (t.WordIndex >= 1 && t.WordIndex < static_cast<int>(t.InputWords.size())) {
      answer = UpperCase(t.InputWords[t.WordIndex]);
    }
    // The position in the string is the case number: A is 0, B is 1, C is 2, G is 3, Y is 4 and ?
    // is 5. An empty answer is handled apart because find would match it at 0 and abort; instead
    // it becomes 3, log off, as does a word that is not found, such as "BYE".
    const std::size_t at = answer.empty() ? std::string::npos : std::string("ABCGY?").find(answer);
    switch (at == std::string::npos ? 3 : static_cast<int>(at)) {
      case 0:
        core.LogoffChoice = logoff_choice::Abort;
        break;
      case 1:
        if (node.config.TimeBankMax < 1) {
          RefuseBank(node, "You do not have time bank privileges!");
          // LogoffChoice is still 0 after a refusal, so the loop shows the menu again and asks
          // once more.
          showMenu = true;
        } else if (core.TimeBankDisabled) {
          RefuseBank(node, "Time Bank NOT Available!");
          showMenu = true;
        } else {
          core.LogoffChoice = logoff_choice::BankTime;
        }
        break;
      case 2:
        core.LogoffChoice = logoff_choice::CommentAndLogoff;
        break;
      case 5:
        if (caller.ExpertMode) {
          // ShowBuiltInMenu returns at once for an expert, so the mode is lifted until the next
          // pass of the loop has shown the menu.
          caller.ExpertMode = false;
          expertAgain = true;
        }
        showMenu = true;
        break;
      default:  // G, Y, nothing, or anything else
        core.LogoffChoice = logoff_choice::Logoff;
        break;
    }
  }
  core.UnavailableOptionLetters = keptLetters;
  return core.LogoffChoice;
}

void SaveCallerAtLogoff(Node& node, bool final) { SaveCaller(node, final, true); }

void SaveCallerWithoutGoodbye(Node& node) {
  const CallerState& caller = node.cycle.caller;
  // Does nothing after a final save or for a logon that did not finish, so it can follow either
  // path.
  if (caller.FinalSaveDone || !caller.LogonCompleted) return;
  SaveCaller(node, true, false);
}

void LoadCallerCounters(Node& node) {
  CallerState& caller = node.cycle.caller;
  const UserRecord& record = caller.UserRecordBuffer;
  caller.CallerDownloads = record.UserRecDownloads();
  caller.CallerUploads = record.UserRecUploads();
  caller.DroppedCarrierCount = record.UserRecDrops();
  caller.StoredBankMinutes = record.UserRecBankedMinutes();
  if (node.config.RatiosActive) {
    caller.TodayDownloads = record.UserRecTodayDownloads();
    caller.TodayDownloadBytes = record.UserRecTodayBytes();
    caller.CallerDownloadBytes = record.UserRecDownloadBytes();
    caller.CallerUploadBytes = record.UserRecUploadBytes();
  }
}

void SnapshotLogonCounters(Node& node) {
  CallerState& caller = node.cycle.caller;
  // The first call wins: counters loaded later from another record cannot replace the snapshot.
  if (caller.MainCountersTaken) return;
  caller.MainCountersTaken = true;
  caller.MainCounters = {caller.CallerDownloads,     caller.CallerUploads,
                         caller.TodayDownloads,      caller.TodayDownloadBytes,
                         caller.CallerDownloadBytes, caller.CallerUploadBytes,
                         caller.DroppedCarrierCount};
  // From here the session's balance lives in TimeBankBalance, which a save to the main file writes
  // back; StoredBankMinutes is set to 0 when a conference record is saved.
  node.cycle.core.TimeBankBalance = caller.StoredBankMinutes;
  const UserKeyFields fields = KeyFieldsOf(node.config);
  caller.MainRecordKeyStart = static_cast<int16_t>(fields.keyStart);
  caller.MainRecordKeyLength = static_cast<int16_t>(fields.keyLength);
  caller.MainRecordKey = caller.UserRecordBuffer.Field(fields.keyStart, fields.keyLength);
}

}  // namespace morv
