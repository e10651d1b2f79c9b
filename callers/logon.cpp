#include "callers/logon.h"

#include <cstdio>
#include <optional>
#include <variant>
#include <vector>

#include "callers/logon_checks.h"
#include "callers/preferences.h"
#include "callers/questionnaires.h"
#include "callers/user_file.h"
#include "callers/user_profile.h"
#include "core/bulletins.h"
#include "core/callers_log.h"
#include "core/command_lookup.h"
#include "core/command_loop.h"
#include "core/command_translators.h"
#include "core/error_handler.h"
#include "core/file_helpers.h"
#include "core/logoff.h"
#include "core/logoff_menu.h"
#include "core/node.h"
#include "core/seams.h"
#include "transfers/protocols.h"
#include "files/file_section.h"
#include "files/marking.h"
#include "core/node_lock.h"
#include "core/node_record.h"
#include "core/section_prompts.h"
#include "core/time_accounting.h"
#include "doors/doors.h"
#include "messages/conference_mail_scan.h"
#include "messages/message_file.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/modem.h"
#include "terminal/output.h"
#include "terminal/voice.h"
#include "callers/sysop_keys.h"

namespace morv {

namespace {

// Steps of the logon that other steps go to.
enum class Step {
  NameEntry,       // each repetition of the name entry starts here
  DuplicateName,   // the name on the other nodes (a resumed call starts here)
  KeyFields,       // the key fields and the look-up
  NewCallerPoint,  // the questionnaire and the level of a registering caller
  Common,          // every caller with a record
  Displays,        // the logon lines and screens; a guest's logon joins here
  AfterDoor,       // after the logon door
  Bulletins,
  Mail,
};

// What a step leads to: another step, or out of the logon to an entry of the spine.
using Next = std::variant<Step, Entry>;

CallerState& Caller(Node& node) { return node.cycle.caller; }
CoreState& Core(Node& node) { return node.cycle.core; }
TerminalState& Term(Node& node) { return node.cycle.terminal; }

bool On(int16_t flag) { return flag != 0; }

std::string Pad(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  if (text.size() > width) text.resize(width);
  return text;
}

std::string TwoDigits(int value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02d", ((value % 100) + 100) % 100);
  return buffer;
}

std::string Hc(Node& node, int n) { return Term(node).HighlightColor[n]; }
std::string Tc(Node& node, int n) { return Term(node).TextColor[n]; }
std::string Normal(Node& node) { return Term(node).NormalColor; }

void Tune(Node& node, int tune) {
  PlayTune(node, tune);
}

void Speak(Node& node, int phrase) {
  SpeakPhrase(node, phrase);
}

void StatusLine(Node& node) { RedrawStatusLine(node); }

// Answers stacked for the next questions, as if the caller had typed them after a command.
void StackAnswers(Node& node, const std::vector<std::string>& answers) {
  TerminalState& t = node.cycle.terminal;
  t.WordIndex = 0;
  t.WordLimit = 0;
  for (const std::string& answer : answers) {
    if (t.WordLimit + 1 >= static_cast<int>(t.InputWords.size())) break;
    t.InputWords[++t.WordLimit] = answer;
  }
  t.MaxWords = t.WordLimit;
}

void PagePause(Node& node) { PauseForMore(node, "", false, true, false); }

void Lock(Node& node, LockAction action) {
  const int16_t mode = node.cycle.ModeWord;
  NodeLock(node, action);
  if (!node.gone()) node.cycle.ModeWord = mode;
}

void ReleaseLogonLocks(Node& node) {
  Lock(node, LockAction::ReleaseUserBlock);
  Lock(node, LockAction::ReleaseAll);
}

// Leaves the logon for the spine when the caller is gone.
bool Gone(Node& node) { return node.gone(); }

bool SubboardEntered(Node& node) { return On(node.cycle.messages.SubboardFlag); }
bool InConference(Node& node) { return On(node.cycle.messages.InConference); }

bool IsSysopLogonName(Node& node, const std::string& name) {
  return TrimBlanks(name) == SysopLogonName(node.config);
}

// The logon level file: the node's own when it exists, else the board's (for a refused
// caller the "MSR" one).
void ShowLevelFile(Node& node, const std::string& fallbackLevel) {
  const std::string directory = Core(node).MessageFileDirectory;
  const std::string level = Caller(node).SecurityText;
  const std::string own = directory + Core(node).commandLine.NodeId + "LG" + level + ".DEF";
  if (FileExists(node, own)) {
    ShowFile(node, own, DisplayStyle::GraphicsVariant);
    return;
  }
  ShowFile(node, directory + "LG" + fallbackLevel + ".DEF", DisplayStyle::GraphicsVariant);
}

// The logon's clock, where no connect banner took it (a console session).
void TakeLogonTime(Node& node) {
  MakeClockText(node);
  Term(node).LogonTimeText = ClockTimeText(node.platform.clock->Now());
  StartSessionClock(node);
}

// The "8 + speed code" wait that lets the last lines reach the caller.
void SpeedWait(Node& node) { WaitSeconds(node, 8 + Term(node).SpeedCode); }

std::string LastOnDate(const std::string& lastOnText) { return lastOnText.substr(0, 8); }

// The refusal of a level below the minimum.
Entry RefuseLowLevel(Node& node) {
  CallerState& caller = Caller(node);
  if (!On(Core(node).ExternalTransferPending)) {
    ShowLevelFile(node, "MSR");
    SpeedWait(node);
  }
  if (caller.DenyReason != deny::Expired && node.cycle.ErrorCode == 0) {
    SetDenyReason(node, deny::LowLevel);
  }
  return Entry::LogonDenied;
}

// A user file the board cannot use: empty, or one that cannot be opened, read or written.
// The board cannot take this caller or any other. The call ends first (the caller is told,
// the node record goes idle), then the program with "Run CONFIG"; the callers log and the
// local screen say what is wrong with a file that is there.
Entry UserFileUnusable(Node& node) {
  CoreState& core = Core(node);
  const int error = node.cycle.ErrorCode;
  const std::string name = ActiveUserFileName(node);
  ReleaseLogonLocks(node);
  if (error != 0 || OpenedReadOnly(node, UserFileNumber)) {
    const std::string text = name + ": " + FileTroubleText(node, name, error);
    WriteCallersLog(node, text, LogKind::Untimed);
    WriteLocalLine(node, text, 1);
    core.ConfigMissingReason = text;
  } else if (NodeFiles(node).Lof(UserFileNumber) == 0) {
    // Made by the open itself when there was none: an empty file is no user file.
    NodeFiles(node).Close(UserFileNumber);
    DeleteFileIfExists(node, name);
  }
  NodeFiles(node).Close(UserFileNumber);
  core.ConfigMissingName = name;
  core.ConfigMissingAfterCall = true;
  Caller(node).CallerRecordNumber = 0;
  SendLine(node, "Sorry, the board cannot take callers now.  Please call again later");
  return Entry::AfterCall;
}

// Opens the user file for the logon: false when it holds no record or cannot be written.
bool UserFileUsable(Node& node) {
  return OpenUserFile(node) >= 1 && !OpenedReadOnly(node, UserFileNumber);
}

// --- the connected caller up to the look-up -----------------------------------------------

Next ConnectBanner(Node& node) {
  ShowConnectBanner(node);
  if (!Gone(node)) ShowFile(node, node.config.PreLogonFile, DisplayStyle::GraphicsVariant);
  if (Gone(node)) return Entry::AfterCall;
  return Step::NameEntry;
}

// The logon conference word: a conference to join at the first prompt.
void TakeLogonConferenceWord(Node& node) {
  CallerState& caller = Caller(node);
  TerminalState& t = Term(node);
  const NodeConfig& config = node.config;
  Core(node).LogonWordIndex =
      (config.IndividualFieldStart > 0 && config.IndividualFieldLength > 0) ? 5 : 4;
  const int index = Core(node).LogonWordIndex;
  if (t.WordLimit < index || index >= static_cast<int>(t.InputWords.size())) return;
  std::string word = t.InputWords[index];
  if (word.empty()) return;
  if (word[0] == '!') {
    node.cycle.conference.QuietJoin = true;
    word.erase(0, 1);
  } else if (word[0] == '$') {
    caller.SkipLogonFile = true;
    word.erase(0, 1);
  }
  node.cycle.conference.NextLinkedConference = UpperCase(word);
}

Next NameEntry(Node& node) {
  Core(node).CommandNumber = 0;
  StatusLine(node);
  node.config.SysopAutoLogon = FalseValue;
  Term(node).UpperCaseOnly = false;
  AskMoreYesNo(node, false);
  DiscardPendingInput(node);
  switch (AskCallerName(node)) {
    case NameEntryResult::Gone:
      return Entry::NegativeModeDispatch;
    case NameEntryResult::TriesUsedUp:
      return Entry::LogonDenied;
    case NameEntryResult::Accepted:
      break;
  }
  BuildConnectDescription(node);
  if (!CheckOldCallerSpeed(node)) return Entry::LogonDenied;
  TakeLogonConferenceWord(node);
  return Step::DuplicateName;
}

// --- the name on the other nodes and the sysop's names -----------------------------------

Next DuplicateName(Node& node) {
  CallerState& caller = Caller(node);
  const bool resuming = On(Core(node).ResumingSession);
  const int own = Core(node).NodeRecordNumber;
  for (int n = 1; n <= node.config.NodeCount; ++n) {
    const int number = n + 1;
    if (number == own) continue;
    NodeRecord nodeRecord;
    if (!ReadNodeRecord(node, number, nodeRecord)) continue;
    const Record& record = nodeRecord.record();
    if (!NodeRecordHoldsName(record, caller.CallerName)) continue;
    // The first record that holds the name decides.
    if (record.Byte(57) == 'A') {
      SetDenyReason(node, deny::NameInUse, "Name in use on another Node!" + record.Text(1, 25));
      node.cycle.OutputLine = "The name '" + caller.CallerName + "' is in use on another node";
      SendAlertLine(node);
      return Entry::LogonDenied;
    }
    const std::string name = TrimBlanks(record.Text(1, 31));
    caller.CallerFirstName = name.substr(0, name.find(' '));
    if (!On(Core(node).ExternalTransferPending)) {
      SendLineEnds(node, 1);
      SendLine(node, Hc(node, 10) + caller.CallerFirstName + Hc(node, 9) + ", welcome back to " +
                         Hc(node, 10) + node.config.BoardName + Hc(node, 9) + "!" + Normal(node));
      Speak(node, 11);
    }
    break;
  }
  node.cycle.ErrorCode = 0;  // a node record that cannot be read holds no name
  if (Gone(node)) return Entry::NegativeModeDispatch;
  if (resuming) return Step::KeyFields;
  // This node's last caller, the sysop's names, the name's characters.
  NodeRecord ownRecord;
  if (ReadNodeRecord(node, own, ownRecord)) {
    caller.LastCallerAgain = NodeRecordHoldsName(ownRecord.record(), caller.CallerName);
  }
  node.cycle.ErrorCode = 0;
  if (IsSysopNameAttempt(node.config, caller.CallerName)) {
    SetDenyReason(node, deny::SysopName);
    return Entry::LogonDenied;
  }
  CheckNameCharacters(caller.CallerName);
  if (caller.CallerName.empty()) return Step::NameEntry;
  return Step::KeyFields;
}

// --- key fields and the look-up -----------------------------------------------------------

Next NewCaller(Node& node);
Next KnownCaller(Node& node);

// The look-up, with the message file and the user file locked.
Next LookUpCaller(Node& node) {
  const CallerState& caller = Caller(node);
  switch (LookUpCallerLocked(node, caller.HashFieldValue, caller.IndividualFieldValue)) {
    case CallerLookUp::NotHad:
      return Entry::NegativeModeDispatch;
    case CallerLookUp::Unusable:
      return UserFileUnusable(node);
    case CallerLookUp::Found:
      return KnownCaller(node);
    case CallerLookUp::NotFound:
      break;
  }
  return NewCaller(node);
}

Next KeyFields(Node& node) {
  CallerState& caller = Caller(node);
  const NodeConfig& config = node.config;
  SendLineEnds(node, 1);
  if (config.HashFieldStart == 1 || config.HashFieldStart < 1) {
    caller.HashFieldValue = caller.CallerName;
  } else if (!(On(Core(node).ResumingSession) && !caller.HashFieldValue.empty())) {
    caller.HashFieldValue =
        AskTextAnswer(node, "What is your " + config.HashFieldPrompt, 1, config.HashFieldLength);
    if (Gone(node)) return Entry::NegativeModeDispatch;
  }
  if (config.IndividualFieldStart > 0 && config.IndividualFieldLength > 0) {
    if (config.IndividualFieldStart == 1) {
      caller.IndividualFieldValue = caller.CallerName;
    } else if (!On(Core(node).ResumingSession)) {
      caller.IndividualFieldValue = AskTextAnswer(
          node, "What is your " + config.IndividualFieldPrompt, 1, config.IndividualFieldLength);
      if (Gone(node)) return Entry::NegativeModeDispatch;
    }
  }
  return LookUpCaller(node);
}

// --- the known caller ---------------------------------------------------------------------

Entry AfterRefusedPassword(Node& node);

void ChoosePasswordTwice(Node& node);

Next KnownCaller(Node& node) {
  CallerState& caller = Caller(node);
  CoreState& core = Core(node);
  const NodeConfig& config = node.config;
  Lock(node, LockAction::ReleaseAll);
  caller.LogonRecordAsRead = caller.UserRecordBuffer;
  caller.RegistrationPending = false;
  caller.LogonCallerName = caller.CallerName;
  DetectSysopName(node);
  LoadCallerSettings(node);
  caller.CallerLastOnText = caller.UserRecordBuffer.UserRecLastOn();
  if (On(core.ResumingSession)) {
    node.seams->doors.ChargeResumedMinutes(node);
  }
  TakeLevelLimits(node);
  CheckRegistrationExpiry(node);
  if (Gone(node)) return Entry::NegativeModeDispatch;
  // The minimum level.
  SetSecurityText(node);
  if (caller.CallerSecurity < config.MinLogonSecurity) return RefuseLowLevel(node);
  // No lock is held while the caller answers: the record is checked again when it is
  // written back (WriteLogonRecord).
  caller.PasswordTries = 4;
  caller.CallerPassword = caller.UserRecordBuffer.UserRecPassword();
  caller.NoPasswordFailLog = false;
  if (!SubboardEntered(node)) {
    core.MinutesUsedToday = caller.UserRecordBuffer.UserRecTimeUsed();
    const bool firstCallToday = LastOnDate(caller.CallerLastOnText) != core.ShortDateText;
    if (firstCallToday && !On(core.ResumingSession) &&
        !(core.MinutesUsedToday <= 0 && On(config.KeepTimeCreditOnNewDay))) {
      core.MinutesUsedToday = 0;
    }
  }
  // The password.
  const bool transferBack = On(core.ExternalTransferPending) && core.TransferDirection == 3;
  if (!transferBack) {
    if (TrimBlanks(caller.CallerPassword).empty()) {
      ChoosePasswordTwice(node);
      if (Gone(node)) return Entry::NegativeModeDispatch;
    } else {
      DetectSysopName(node);
      const bool skip = On(config.SysopAutoLogon) || On(core.ExternalTransferPending) ||
                        (On(core.ResumingSession) && On(core.ResumeWithoutPassword));
      if (!skip) {
        const bool passed = AskPassword(node, 4);
        Term(node).WordIndex = Core(node).LogonWordIndex;
        if (Gone(node)) return Entry::NegativeModeDispatch;
        if (!passed) return AfterRefusedPassword(node);
        node.cycle.OutputLine = "Granted access level" + IntegerText(caller.CallerSecurity) +
                                (caller.CallerSecurity >= config.SysopSecurity ? " (SYSOP)" : "");
        EmitOutputLine(node, OutputMode::LineEndsAround);
        if (Gone(node)) return Entry::NegativeModeDispatch;
      }
    }
  }
  caller.NewCallerLogon = false;
  Tune(node, 1);
  return Step::Common;
}

// A refused password.
Entry AfterRefusedPassword(Node& node) {
  CallerState& caller = Caller(node);
  CoreState& core = Core(node);
  if (!On(core.ResumingSession)) {
    ShowFile(node, HelpFileName(node.config, "BADPASSW"), DisplayStyle::Unstoppable);
    if (!Gone(node) &&
        AskYesNo(node, "Forget password?  Leave comment to SysOp (Y,[N])", false, true)) {
      if (const std::optional<Entry> jump = CallMessageSub(node, 10)) return *jump;
    }
    if (Gone(node)) return Entry::NegativeModeDispatch;
    caller.CallerFirstName.clear();
  }
  core.ResumingSession = FalseValue;
  SaveCallerAtLogoff(node, true);
  SetDenyReason(node, deny::Password);
  return Entry::LogonDenied;
}

// --- the new caller -----------------------------------------------------------------------

// The city of a registering caller.
void AskCity(Node& node) {
  CallerState& caller = Caller(node);
  const bool newCaller = On(caller.NewCallerLogon);
  for (;;) {
    Term(node).WholeLineAnswer = true;
    node.cycle.OutputLine =
        "What is your " + node.config.CityPrompt + (newCaller ? "" : " (Press [ENTER] to quit)");
    GetNextAnswer(node);
    if (Gone(node)) return;
    const std::string city = UpperCase(TrimBlanks(CurrentAnswer(node)));
    if (city.empty()) {
      if (newCaller) continue;
      return;
    }
    caller.CityText = city.substr(0, 24);
    SendLine(node, "Set to " + caller.CityText);
    caller.UserRecordBuffer.SetUserRecCity(caller.CityText);
    return;
  }
}

// The password twice (also a known caller whose stored password is blank).
void ChoosePasswordTwice(Node& node) {
  CallerState& caller = Caller(node);
  std::string password;
  for (;;) {
    std::optional<std::string> typed =
        AskNewPassword(node, "Enter PASSWORD you'll use to logon again", false);
    if (Gone(node)) return;
    // Nothing typed, or only blanks, asks again: no account gets a blank password.
    if (!typed || TrimBlanks(*typed).empty()) continue;
    const std::string again =
        UpperCase(AskMaskedAnswer(node, "Re-Enter password for Verification"));
    if (Gone(node)) return;
    if (again != *typed) {
      SendLine(node, Hc(node, 7) + "Passwords Don't Match!" + Normal(node));
      continue;
    }
    password = *typed;
    break;
  }
  caller.UserRecordBuffer.SetUserRecPassword(password);
  caller.CallerPassword = Pad(password, PasswordLength);
  caller.LogonPasswordText = password;
  SendLine(node, "Please REMEMBER your password");
}

// The speed, the sysop's name on a line, and the caller's word that the name is his.
std::optional<Next> ConfirmNewCallerName(Node& node) {
  CallerState& caller = Caller(node);
  caller.ExpertMode = FalseValue;
  AskMoreYesNo(node, false);
  if (!CheckNewCallerSpeed(node)) return Entry::LogonDenied;
  // The sysop's logon name on a line is not the sysop: no record, no sysop level.
  if (!Core(node).LocalSession && IsSysopLogonName(node, caller.CallerName)) {
    SetDenyReason(node, deny::SysopName);
    return Entry::LogonDenied;
  }
  SendLine(node, "User not found");
  DiscardPendingInput(node);
  // Every other node's logon would wait for this answer behind the locks.
  ReleaseLogonLocks(node);
  if (!AskYesNo(node, "Are you '" + caller.CallerName + "' ([Y],N)", true, false)) {
    if (Gone(node)) return Entry::NegativeModeDispatch;
    return Step::NameEntry;
  }
  if (Gone(node)) return Entry::NegativeModeDispatch;
  // Meanwhile another node may have registered this name or taken the slot: looked up again.
  switch (LookUpCallerLocked(node, caller.HashFieldValue, caller.IndividualFieldValue)) {
    case CallerLookUp::NotHad:
      return Entry::NegativeModeDispatch;
    case CallerLookUp::Unusable:
      return UserFileUnusable(node);
    case CallerLookUp::Found:
      return KnownCaller(node);
    case CallerLookUp::NotFound:
      break;
  }
  return std::nullopt;
}

// The invalid names, the room left, the level and the two names.
std::optional<Next> CheckNewCallerName(Node& node) {
  CallerState& caller = Caller(node);
  const NodeConfig& config = node.config;
  StatusLine(node);
  if (IsInvalidName(node, caller.CallerFirstName, caller.CallerLastName, caller.CallerName)) {
    SendLine(node, "Name not valid here. Call recorded");
    WriteCallersLog(node, "Name violation: " + caller.CallerName, LogKind::TimedIfAllEvents);
    caller.DenyReason = 0;  // the refusal writes no reason line
    return Entry::LogonDenied;
  }
  node.cycle.conference.QuietJoin = false;
  if (caller.CallerRecordNumber < 1 ||
      !RoomForNewCaller(node.cycle.messages.NextUserRecord, caller.UserFileRecords)) {
    const std::string full = "No room for new users in " + node.cycle.conference.ConferenceName;
    WriteCallersLog(node, full, LogKind::Untimed);
    SendLine(node, full);
    caller.CallerRecordNumber = 0;
  }
  if (caller.CallerRecordNumber < 1 && !On(config.GuestsWhenFull)) {
    ReleaseLogonLocks(node);
    return Entry::AfterCall;
  }
  caller.CallerSecurity =
      IsSysopLogonName(node, caller.CallerName) ? config.SysopSecurity : config.NewUserSecurity;
  SetSecurityText(node);
  if (caller.CallerSecurity < config.MinLogonSecurity) {
    ReleaseLogonLocks(node);
    SetDenyReason(node, deny::NameRules);
    return RefuseLowLevel(node);
  }
  if (caller.CallerFirstName == caller.CallerLastName) {
    ReleaseLogonLocks(node);
    SendLine(node, config.FirstNamePrompt + "/" + config.LastNamePrompt + " cannot be same");
    SetDenyReason(node, deny::SameNames);
    return Entry::LogonDenied;
  }
  return std::nullopt;
}

// A guest, or a registration with its slot reserved in the user file.
std::optional<Next> SetUpRegistration(Node& node, bool registering) {
  CallerState& caller = Caller(node);
  caller.NewCallerLogon = true;
  if (!registering) {
    ReleaseLogonLocks(node);
    caller.CallerRecordNumber = 0;
    AskCity(node);
    caller.CallerLastOnText = "00-00-00";
    return std::nullopt;
  }
  caller.IsNewCaller = true;
  if (!UserFileUsable(node)) return UserFileUnusable(node);
  // The slot is claimed when every answer is in (PlaceNewCaller): a slot reserved now would
  // need a lock held across the questions to stay this caller's. Its own bytes start the
  // record, as a reserved slot's would.
  ReadUserRecord(node, caller.CallerRecordNumber);
  node.cycle.ErrorCode = 0;
  caller.RegistrationPending = true;
  ReleaseLogonLocks(node);
  AskCity(node);
  return std::nullopt;
}

// The new-user file and the caller's choice to change, leave or register.
std::optional<Next> ChangeLeaveOrRegister(Node& node, bool registering) {
  CallerState& caller = Caller(node);
  const NodeConfig& config = node.config;
  if (Gone(node)) return Entry::NegativeModeDispatch;
  PagePause(node);
  ShowFile(node, config.NewUserFileName, DisplayStyle::Unstoppable);
  for (;;) {
    if (Gone(node)) return Entry::NegativeModeDispatch;
    SendLine(node, caller.CallerName + " from " + caller.CityText);
    node.cycle.OutputLine = "C)hange " + config.FirstNamePrompt + "/" + config.LastNamePrompt +
                            "/" + config.CityPrompt + ", D)isconnect, [R]egister";
    GetNextAnswer(node);
    if (Gone(node)) return Entry::NegativeModeDispatch;
    std::string answer = UpperCase(TrimBlanks(CurrentAnswer(node)));
    if (answer.empty()) answer = "R";
    const std::size_t choice = std::string("CDR").find(answer[0]);
    if (choice == 0) {
      if (registering) {
        WriteCallersLog(node,
                        caller.CallerName + " from " + caller.CityText + " changed Name/Address",
                        LogKind::Untimed);
      }
      caller.RegistrationPending = false;
      caller.NewCallerLogon = false;
      caller.IsNewCaller = false;
      return Step::NameEntry;
    }
    if (choice == 1) {
      if (registering) {
        WriteCallersLog(node, caller.CallerName + " from " + caller.CityText + " didn't register",
                        LogKind::Untimed);
      }
      caller.RegistrationPending = false;
      caller.CallerRecordNumber = 0;
      return Entry::AfterCall;
    }
    if (choice == 2) return std::nullopt;
  }
}

// The registration itself: the password, the preferences and the fresh record.
Next Register(Node& node) {
  CallerState& caller = Caller(node);
  CoreState& core = Core(node);
  TerminalState& t = Term(node);
  const NodeConfig& config = node.config;
  if (!On(core.ExternalTransferPending)) {
    ChoosePasswordTwice(node);
    if (Gone(node)) return Entry::NegativeModeDispatch;
  }
  core.StatsNewCallers += 1;
  caller.TextColorNumber = 37;
  caller.DefaultProtocol = "N";
  // Preferences.
  if (On(config.AskNewCallerPreferences)) {
    ChangeGraphicsPreferences(node);
    ChooseTransferProtocol(node, 3);
    if (Gone(node)) return Entry::NegativeModeDispatch;
    const std::string turbo = config.HelpFilePrefix + "TURBO.HLP";
    if (!FileExists(node, turbo) || !ShowFile(node, turbo, DisplayStyle::Unstoppable)) {
      SendLine(node, "TurboKey: act on 1 char command without waiting for [ENTER]");
    }
    const bool yes = AskYesNo(node, "Use TurboKey (Y,[N])", false, false);
    if (Gone(node)) return Entry::NegativeModeDispatch;
    t.CallerTurboKey = yes;
  } else {
    t.UpperCaseOnly = false;
    t.NullsOn = false;
  }
  // The fresh record.
  t.PageLength = config.DefaultPageLength;
  InitUserRecord(node);
  SetRegistrationDateToday(node);
  TakeLevelLimits(node);
  StoreCallerPreferences(node);
  caller.LogonCallerName = caller.CallerName;
  caller.CallerLastOnText = "00-00-00";
  return Step::NewCallerPoint;
}

// A caller the user file does not know: a guest, or a registration.
Next NewCaller(Node& node) {
  if (auto next = ConfirmNewCallerName(node)) return *next;
  if (auto next = CheckNewCallerName(node)) return *next;
  const bool registering =
      On(node.config.NewCallersRegister) && Caller(node).CallerRecordNumber >= 1;
  if (auto next = SetUpRegistration(node, registering)) return *next;
  if (auto next = ChangeLeaveOrRegister(node, registering)) return *next;
  if (registering) return Register(node);
  SendLine(node, "GUEST privileges granted.  Re-register on future calls");
  TakeLevelLimits(node);
  ShowSectionPrompts(node);
  Caller(node).LogonCallerName = Caller(node).CallerName;
  return Step::Displays;
}

Next NewCallerPoint(Node& node) {
  CallerState& caller = Caller(node);
  if (On(caller.IsNewCaller) && !node.config.NewCallerQuestionnaireName.empty()) {
    RunQuestionnaire(node, node.config.NewCallerQuestionnaireName);
    if (Gone(node)) return Entry::EndSession;
  }
  caller.UserRecordBuffer.SetUserRecSecurity(caller.CallerSecurity);
  SetSecurityText(node);
  return Step::Common;
}

// --- the common part ----------------------------------------------------------------------

// A registering caller is placed in the user file once every answer is in. The look-up is
// made again under the message-file and user-file locks (another node may have registered
// the name or filled the file while the caller answered), the slot claimed, the checkpoint
// advanced for a blank one, and the user block of the slot is left held for the write.
std::optional<Entry> PlaceNewCaller(Node& node) {
  CallerState& caller = Caller(node);
  const UserRecord registration = caller.UserRecordBuffer;
  if (NodeLock(node, LockAction::LockMessageFile) == LockOutcome::NotHad ||
      NodeLock(node, LockAction::LockUserFile) == LockOutcome::NotHad) {
    return Entry::NegativeModeDispatch;
  }
  node.cycle.ModeWord = 1;
  const bool checkpointRead = ReadCheckpointRecord(node);
  node.cycle.ErrorCode = 0;
  if (!UserFileUsable(node)) return UserFileUnusable(node);
  NewCallerSlot claim = NewCallerSlot::NoRoom;
  if (FindUserInFile(node, caller.HashFieldValue, caller.IndividualFieldValue).found) {
    claim = NewCallerSlot::FoundCaller;
  } else if (caller.CallerRecordNumber >= 1 &&
             (!checkpointRead || RoomForNewCaller(node.cycle.messages.NextUserRecord,
                                                  caller.UserFileRecords))) {
    const int16_t mode = node.cycle.ModeWord;
    claim = ClaimNewCallerSlot(node, caller.HashFieldValue, caller.IndividualFieldValue);
    if (!Gone(node)) node.cycle.ModeWord = mode;
  }
  switch (claim) {
    case NewCallerSlot::Reserved:
      break;
    case NewCallerSlot::NotHad:
      return Entry::NegativeModeDispatch;
    case NewCallerSlot::FoundCaller: {
      ReleaseLogonLocks(node);
      const std::string line = "The name " + caller.CallerName + " was registered on another node";
      WriteCallersLog(node, line, LogKind::Untimed);
      SendLine(node, line);
      caller.CallerRecordNumber = 0;
      return Gone(node) ? Entry::NegativeModeDispatch : Entry::AfterCall;
    }
    case NewCallerSlot::Failed:
      return UserFileUnusable(node);
    case NewCallerSlot::NoRoom: {
      ReleaseLogonLocks(node);
      const std::string line = "No room for new users in " + node.cycle.conference.ConferenceName;
      WriteCallersLog(node, line, LogKind::Untimed);
      SendLine(node, line);
      caller.CallerRecordNumber = 0;
      return Gone(node) ? Entry::NegativeModeDispatch : Entry::AfterCall;
    }
  }
  caller.RegistrationPending = false;
  // The checkpoint's next user record grows for a blank slot, not for a reused one. A
  // checkpoint that cannot be read is left alone: the slot is claimed all the same.
  if (ReadCheckpointRecord(node)) {
    if (!caller.NewUserSlotReused) node.cycle.messages.NextUserRecord += 1;
    WriteCheckpointRecord(node);
  }
  node.cycle.ErrorCode = 0;
  Lock(node, LockAction::ReopenAndRelease);
  // The registration's record, with the slot's own bytes where the board keeps none: the
  // unused byte, and the ratio counters while ratios are off.
  const UserRecord slot = caller.UserRecordBuffer;
  caller.UserRecordBuffer = registration;
  std::string& bytes = caller.UserRecordBuffer.record().bytes();
  bytes[86] = slot.bytes()[86];
  if (!On(node.config.RatiosActive)) bytes.replace(89, 16, slot.bytes(), 89, 16);
  return std::nullopt;
}

// Writes the logon's record back: a known caller's under the check that the slot still holds
// the caller, a registration into the slot just claimed, any other under the user block lock.
std::optional<Entry> WriteRecordBack(Node& node) {
  CallerState& caller = Caller(node);
  const int number = caller.CallerRecordNumber;
  if (caller.LogonRecordAsRead) {
    const UserRecord asRead = *caller.LogonRecordAsRead;
    caller.LogonRecordAsRead.reset();
    switch (WriteKnownCallerRecord(node, asRead)) {
      case RecordWrite::Written:
        return std::nullopt;
      case RecordWrite::NotHad:
        return Entry::NegativeModeDispatch;
      case RecordWrite::NotOurs:
        WriteCallersLog(node, "Record" + NumberText(number) + " holds another caller: not saved",
                        LogKind::Untimed);
        return std::nullopt;
      case RecordWrite::Failed:
        return UserFileUnusable(node);
    }
  } else {
    if (NodeLock(node, LockAction::LockUserBlock) == LockOutcome::NotHad) {
      return Entry::NegativeModeDispatch;
    }
    OpenUserFile(node);
    if (node.cycle.ErrorCode == 0) WriteUserRecord(node, number);
    if (node.cycle.ErrorCode != 0) return UserFileUnusable(node);
  }
  return std::nullopt;
}

std::optional<Entry> WriteLogonRecord(Node& node) {
  CallerState& caller = Caller(node);
  CoreState& core = Core(node);
  const NodeConfig& config = node.config;
  UserRecord& record = caller.UserRecordBuffer;
  // The key fields first: the end-of-call save writes only a slot that still holds them.
  if (caller.CallerRecordNumber >= 1) {
    if (!caller.LogonCallerName.empty()) record.SetUserRecName(caller.LogonCallerName);
    if (config.HashFieldStart > 1 && config.HashFieldLength > 0) {
      record.SetField(config.HashFieldStart, config.HashFieldLength, caller.HashFieldValue);
    }
    if (config.IndividualFieldStart > 1 && config.IndividualFieldLength > 0) {
      record.SetField(config.IndividualFieldStart, config.IndividualFieldLength,
                      caller.IndividualFieldValue);
    }
  }
  LoadCallerCounters(node);
  if (LastOnDate(caller.CallerLastOnText) != core.ShortDateText) {
    caller.TodayDownloads = 0;
    caller.TodayDownloadBytes = 0;
  }
  SnapshotLogonCounters(node);
  if (caller.LastMessageRead > node.cycle.messages.HighestMessageNumber) caller.LastMessageRead = 0;
  if (caller.CallerRecordNumber < 1) return std::nullopt;
  StoreCallerPreferences(node);
  record.SetUserRecLastOn(core.ShortDateText + " " + core.TimeOfDayText);
  if (!SubboardEntered(node) && !On(core.ResumingSession)) {
    CheckSysopNotifyList(node);
  }
  if (caller.RegistrationPending) {
    if (const std::optional<Entry> stop = PlaceNewCaller(node)) return stop;
  }
  if (!SubboardEntered(node)) caller.MainUserRecordNumber = caller.CallerRecordNumber;
  if (!InConference(node)) {
    // The main board's last call: taken on the first pass, put back on later ones.
    if (caller.MainLastOnText.empty()) {
      caller.MainLastOnText = record.UserRecLastOn();
    } else {
      record.SetUserRecLastOn(caller.MainLastOnText);
    }
  }
  return WriteRecordBack(node);
}

Next Common(Node& node) {
  CallerState& caller = Caller(node);
  CoreState& core = Core(node);
  TerminalState& t = Term(node);
  const NodeConfig& config = node.config;
  const bool resuming = On(core.ResumingSession);
  {
    DetectSysopName(node);  // a sysop registering at the console, too
    if (On(caller.SecurityChanged)) TakeLevelLimits(node);
    if (!SubboardEntered(node) && !InConference(node)) {
      caller.OwnCallerName = caller.CallerName;
      caller.OwnCallerFirstName = caller.CallerFirstName;
      caller.MainUserRecordNumber = caller.CallerRecordNumber;
      caller.MainBoardSecurity = caller.CallerSecurity;
      node.cycle.conference.MainUserFileName =
          caller.CurrentUserFileName.empty() ? config.UsersFileName : caller.CurrentUserFileName;
    }
    // A call that resumes (or comes back from a transfer) is the same call: not counted again.
    const bool sameCall = On(core.ExternalTransferPending) || resuming;
    caller.TimesOn =
        static_cast<int16_t>(caller.UserRecordBuffer.Options().TimesOn + (sameCall ? 0 : 1));
    LoadCallerSettings(node);
    // A "!" keeps the logon quiet only for a caller at the skip level (or a resumed call).
    if (!resuming && !On(core.ExternalTransferPending) &&
        caller.CallerSecurity < config.SkipLogonFilesSecurity) {
      node.cycle.conference.QuietJoin = false;
    }
    SetSecurityText(node);
    // The logon lines of the callers log and the forced password change.
    if (!resuming && !SubboardEntered(node)) {
      const LocalTime now = node.platform.clock->Now();
      WriteCallersLog(node,
                      caller.CallerName + " from " + caller.CityText + " Lvl" +
                          IntegerText(caller.CallerSecurity) + " " + TwoDigits(now.hour) + ":" +
                          TwoDigits(now.minute) + ":" + TwoDigits(now.second),
                      LogKind::Untimed);
      WriteCallersLog(node, "Line Speed " + Term(node).CallerSpeedText, LogKind::Untimed);
      ForceExpiredPasswordChange(node);
      if (Gone(node)) return Entry::NegativeModeDispatch;
      core.StatsCalls += 1;
      RestartSessionClock(node);
    }
    // The time lock.
    const bool lastCallToday = LastOnDate(caller.CallerLastOnText) == core.ShortDateText;
    if (On(caller.Limits.TimeLockExempt) && config.TimeLockFlags != 0 &&
        caller.Limits.TimeLockSeconds > 0 && lastCallToday && !On(core.ExternalTransferPending) &&
        !resuming) {
      const Double used = Double(core.MinutesUsedToday) * 60.0;
      if (used >= caller.Limits.TimeLockSeconds) {
        SendLineEnds(node, 1);
        SendLine(node, Hc(node, 9) + "Time Lock " + Hc(node, 10) + "EXEMPT" + Hc(node, 9) +
                           " this call!" + Normal(node));
        SendLineEnds(node, 1);
        caller.Limits.TimeLockSeconds = 0;
      } else {
        caller.Limits.TimeLockSeconds =
            static_cast<int16_t>(caller.Limits.TimeLockSeconds - ToInteger<int>(used));
      }
    }
    // A console session's line texts, the line end, section prompts, protocol.
    if (core.LocalSession) {
      core.PortRateText = "14400";
      t.ConnectText = "14400 BPS,N,8,1";
      node.config.PortSpeedText = "14400";
      t.LocalDisplayOn = true;
      t.LineFeedsOn = true;
    }
    BuildLineEnd(node);
    ShowSectionPrompts(node);
    ChooseTransferProtocol(node, 2);
    if (IsSysopLogonName(node, caller.CallerName)) {
      caller.CallerName = "SYSOP";
      caller.CallerFirstName = "SysOp";
    }
  }
  if (Gone(node)) return Entry::NegativeModeDispatch;
  return Step::Displays;
}

// The level file and the logon lines: the caller's name, the node and the speeds, the
// summary line for the log and the printer.
void ShowLogonLines(Node& node) {
  CallerState& caller = Caller(node);
  CoreState& core = Core(node);
  const NodeConfig& config = node.config;
  if (!On(node.cycle.conference.QuietJoin)) ShowLevelFile(node, caller.SecurityText);
  SendLine(node, Tc(node, 4) + "Logging " + Hc(node, 6) + caller.CallerName + Normal(node));
  Speak(node, 1);
  const std::string speed = LineSpeedText(node);
  if (On(config.KeepPortSpeed)) {
    SendLine(node, Tc(node, 4) + "MORV-PC " + Hc(node, 6) + core.VersionText + Tc(node, 4) +
                       " Node " + Hc(node, 6) + core.commandLine.NodeId + Normal(node));
    SendLine(node, Tc(node, 4) + "Host operating at " + Hc(node, 6) + config.PortSpeedText +
                       Tc(node, 4) + " BPS, Line Speed" + Hc(node, 6) + speed + Normal(node));
  } else {
    SendLine(node, Tc(node, 4) + "MORV-PC " + Hc(node, 6) + core.VersionText + Tc(node, 4) +
                       " Node " + Hc(node, 6) + core.commandLine.NodeId + Tc(node, 4) +
                       ", operating at" + Hc(node, 6) + speed + Normal(node));
  }
  SendLineEnds(node, 1);
  caller.LogonNameTries = 0;
  const std::string line = LogonLineText(node);
  core.CallSummaryText = CallSummaryOf(line, caller.HashFieldValue, caller.IndividualFieldValue);
  PrintLogLine(node, "  " + line);
  if (On(caller.NewCallerLogon)) {
    WriteCallersLog(node, "NEWUSER", LogKind::TimedIfAllEvents);
    Tune(node, 2);
  }
}

// The logon screens: the logon file, the caller's counts and profile.
void ShowLogonScreens(Node& node) {
  const CallerState& caller = Caller(node);
  const NodeConfig& config = node.config;
  const bool skipByWord =
      On(caller.SkipLogonFile) && caller.CallerSecurity >= config.SkipLogonFilesSecurity;
  if (!skipByWord && !On(caller.LastCallerAgain)) {
    ShowFile(node, config.LogonFileName, DisplayStyle::LogonFile);
    if (Term(node).RipEnabled) SendLine(node, RipResetText);
  }
  if (!On(caller.NewCallerLogon)) {
    SendLineEnds(node, 1);
    SendLine(node, Hc(node, 9) + "Times on:" + Hc(node, 10) + IntegerText(caller.TimesOn) +
                       Hc(node, 9) + "  Last on: " + Hc(node, 10) + caller.CallerLastOnText +
                       Normal(node));
  }
  if (On(config.ShowTransferCountsAtLogon) && !On(caller.NewCallerLogon)) {
    node.cycle.OutputLine = Hc(node, 9) + "Files Downloaded:" + Hc(node, 10) +
                            IntegerText(caller.UserRecordBuffer.UserRecDownloads()) +
                            Hc(node, 9) + "  Uploaded:" + Hc(node, 10) +
                            IntegerText(caller.UserRecordBuffer.UserRecUploads()) + Normal(node);
    EmitOutputLine(node, OutputMode::LineEndAfter);
    CheckDownloadLimits(node, false);
    PagePause(node);
  }
  if (On(config.ShowProfileAtLogon)) {
    ShowUserProfile(node, false);
    PagePause(node);
  }
}

Next Displays(Node& node) {
  CallerState& caller = Caller(node);
  CoreState& core = Core(node);
  const NodeConfig& config = node.config;
  const bool resuming = On(core.ResumingSession);
  if (!SubboardEntered(node) && !resuming) ShowLogonLines(node);
  if (Gone(node)) return Entry::NegativeModeDispatch;
  // The record written; from here on the end-of-call save may write it too.
  const std::optional<Entry> stop = WriteLogonRecord(node);
  Lock(node, LockAction::ReleaseUserBlock);
  if (stop) {
    Lock(node, LockAction::ReleaseAll);
    return *stop;
  }
  caller.LogonCompleted = true;
  if (const std::optional<Entry> timeUp = ProcessTransfersAtLogoff(node)) return *timeUp;
  if (Gone(node)) return Entry::NegativeModeDispatch;
  PagePause(node);
  if (!On(node.cycle.conference.QuietJoin)) ShowLogonScreens(node);
  if (Gone(node)) return Entry::NegativeModeDispatch;
  // This node's record.
  const NodeRecordUpdate update = UpdateNodeRecord(
      node, [&node](NodeRecord& record) { PatchLogonNodeRecord(node, record.record()); });
  // A node record that cannot be written hides the caller from every other node.
  if (update == NodeRecordUpdate::kFileError) {
    EndCallOverFile(node, node.cycle.messages.MessageFileName, node.cycle.ErrorCode);
  }
  if (Gone(node)) return Entry::NegativeModeDispatch;
  node.cycle.ErrorCode = 0;
  // Back from the logon door, or off to it.
  if (resuming) {
    if (core.TransferDirection == 3) {
      caller.IsNewCaller = true;
      caller.NewCallerLogon = true;
      node.cycle.conference.QuietJoin = false;
      caller.LastCallerAgain = false;
      core.TransferDirection = 0;
      RestartSessionClock(node);
    }
    return Step::AfterDoor;
  }
  if (const std::optional<Entry> jump = CallConferenceSub(node, 5)) return *jump;
  if (Gone(node)) return Entry::NegativeModeDispatch;
  const std::string& door = config.LogonDoorName;
  const bool doorExempt =
      SubboardEntered(node) ||
      (!On(caller.NewCallerLogon) && caller.CallerSecurity > config.LogonDoorSecurity);
  if (!doorExempt && !door.empty() && UpperCase(door) != "NONE") {
    core.CommandWord = door;
    core.TransferDirection = 3;
    OpenDoor(node, false);
    core.TransferDirection = 0;
    if (Gone(node)) return Entry::NegativeModeDispatch;
  }
  return Step::AfterDoor;
}

// --- after the logon door -----------------------------------------------------------------

Next AfterDoor(Node& node) {
  CallerState& caller = Caller(node);
  CoreState& core = Core(node);
  const NodeConfig& config = node.config;
  // A guest sees the logon file.
  if (caller.CallerRecordNumber < 1 && On(caller.NewCallerLogon)) {
    caller.NewCallerLogon = false;
    ShowFile(node, config.LogonFileName, DisplayStyle::LogonFile);
  }
  WarnRegistrationExpiry(node);
  // The required questionnaire.
  if (!config.RequiredQuestionnaireName.empty() && !caller.RequiredQuestionnaireDone) {
    const bool answered = RunQuestionnaire(node, config.RequiredQuestionnaireName);
    if (Gone(node)) return Entry::EndSession;
    if (answered) caller.RequiredQuestionnaireDone = TrueValue;
  }
  if (Gone(node)) return Entry::NegativeModeDispatch;
  RecomputeSessionMinutes(node);
  caller.SysopFlag = caller.CallerSecurity >= config.SysopSecurity;
  Lock(node, LockAction::ReleaseMessageFile);
  // The board's caller count.
  if (!SubboardEntered(node)) {
    const bool uncounted =
        On(caller.SysopFlag) || On(core.ResumingSession) || On(core.ExternalTransferPending);
    if (NodeLock(node, LockAction::LockMessageFile) == LockOutcome::NotHad) {
      return Entry::NegativeModeDispatch;
    }
    if (ReadCheckpointRecord(node)) {
      node.cycle.messages.CallerCounter += uncounted ? 0 : 1;
      WriteCheckpointRecord(node);
      if (node.cycle.ErrorCode != 0) {
        EndCallOverFile(node, node.cycle.messages.MessageFileName, node.cycle.ErrorCode);
      }
    }
    node.cycle.ErrorCode = 0;
    Lock(node, LockAction::ReleaseMessageFile);
    if (Gone(node)) return Entry::NegativeModeDispatch;
  }
  StatusLine(node);
  SendLineEnds(node, 1);
  if (Gone(node)) return Entry::NegativeModeDispatch;
  // A quiet logon only counts the new bulletins.
  if (On(node.cycle.conference.QuietJoin)) {
    core.LastBulletinMenu = config.BulletinMenuFile;
    CountNewBulletins(node);
    return Step::Mail;
  }
  // New files since the last call.
  if (On(config.NewFilesCheckAtLogon) && !On(caller.IsNewCaller) &&
      !config.DefaultDirectoryName.empty()) {
    std::string directoryText;
    const int count = CountNewFiles(node, directoryText);
    SendLineEnds(node, 1);
    if (count > 0) {
      SendLine(node, Tc(node, 4) + "There are" + directoryText + Hc(node, 10) + IntegerText(count) +
                         Tc(node, 4) + " NEW file(s) since last on" + Normal(node));
      SendLineEnds(node, 1);
      if (caller.CallerSecurity >= config.CommandSecurity[19] && !caller.SkipNewFilesCheck) {
        const bool yes = AskYesNo(node,
                                  Tc(node, 1) + "Review new files for possible download ([Y]" +
                                      Tc(node, 1) + ",N)" + Normal(node),
                                  true, true);
        if (Gone(node)) return Entry::NegativeModeDispatch;
        if (yes) {
          const std::string date = caller.CallerLastOnText;
          const std::string mmddyy =
              date.size() >= 8 ? date.substr(0, 2) + date.substr(3, 2) + date.substr(6, 2) : "";
          StackAnswers(node, {mmddyy, config.DefaultDirectoryName});
          if (const std::optional<Entry> jump = FileSectionCommand(node, 8)) return *jump;
          if (Term(node).RipEnabled) SendLine(node, RipResetText);
        }
      }
    } else {
      SendLine(node, Tc(node, 4) + "There are " + Hc(node, 10) + "NO" + Tc(node, 4) +
                         " New Files since last on" + Normal(node));
      SendLineEnds(node, 1);
    }
  }
  if (Gone(node)) return Entry::NegativeModeDispatch;
  return Step::Bulletins;
}

Entry MailAndLastSteps(Node& node);

Entry BulletinsAndOn(Node& node) {
  CallerState& caller = Caller(node);
  CoreState& core = Core(node);
  const NodeConfig& config = node.config;
  Term(node).OutputUnstoppable = false;
  caller.SysopFlag = caller.CallerSecurity >= config.SysopSecurity;
  const bool skip = caller.CallerSecurity < config.CommandSecurity[2] || config.BulletinCount < 1 ||
                    On(caller.SysopFlag) || On(caller.LastCallerAgain) ||
                    config.BulletinMenuFile == core.LastBulletinMenu;
  if (!skip) {
    core.LastBulletinMenu = config.BulletinMenuFile;
    PagePause(node);
    if (On(caller.NewCallerLogon) || On(caller.IsNewCaller) || !On(config.OfferNewBulletinsOnly)) {
      if (const std::optional<Entry> jump = ShowBulletins(node)) return *jump;
      RestartSessionClock(node);
    } else if (!caller.CheckOldBulletins) {
      if (const std::optional<Entry> jump = OfferNewBulletins(node)) return *jump;
    } else {
      SendLineEnds(node, 1);
      const bool skipThem = AskYesNo(
          node, Tc(node, 1) + "Skip the bulletins (Y,[N]" + Tc(node, 1) + ")" + Normal(node), false,
          true);
      if (Gone(node)) return Entry::NegativeModeDispatch;
      if (!skipThem) {
        if (const std::optional<Entry> jump = ShowBulletins(node)) return *jump;
        RestartSessionClock(node);
      }
    }
  }
  if (Gone(node)) return Entry::NegativeModeDispatch;
  return MailAndLastSteps(node);
}

// Mail, the conference scan and the last steps.
Entry MailAndLastSteps(Node& node) {
  CallerState& caller = Caller(node);
  CoreState& core = Core(node);
  const NodeConfig& config = node.config;
  MessageState& messages = node.cycle.messages;
  const bool quiet = On(node.cycle.conference.QuietJoin);
  // Statistics and the logon mail check.
  if (!quiet && !SubboardEntered(node) && !InConference(node)) {
    ShowStatistics(node);
  }
  if (const std::optional<Entry> jump = CallMessageSub(node, 11, config.LogonMailCheckMode == "S",
                                                       false, config.LogonMailCheckMode == "N")) {
    return *jump;
  }
  if (Gone(node)) return Entry::NegativeModeDispatch;
  if (TrimBlanks(caller.CallerName) == "SYSOP" && !On(caller.SysopFlag) &&
      !caller.OwnCallerName.empty()) {
    caller.CallerName = caller.OwnCallerName;
  }
  StatusLine(node);
  core.SectionTag = "    ";
  node.cycle.OutputLine.clear();
  // The conference scan.
  // (The scan asks first unless the caller's password-file entry says otherwise:
  // `Limits.ConferenceScanNoAsk`.)
  if (!InConference(node) && !SubboardEntered(node) && !quiet) {
    LogonConferenceScan(node);
    if (Gone(node)) return Entry::NegativeModeDispatch;
  }
  // The door's return screen, the menu interface, a pending transfer, new messages.
  if (On(core.ResumingSession) && !On(core.ExternalTransferPending)) {
    node.seams->doors.ShowDoorReturnScreen(node);
  }
  core.ResumingSession = FalseValue;
  if (node.cycle.conference.NextLinkedConference.empty()) {
    if (const std::optional<Entry> jump = CallMessageSub(node, 9)) return *jump;
  }
  if (Gone(node)) return Entry::NegativeModeDispatch;
  if (On(core.ExternalTransferPending)) {
    const std::optional<Entry> jump = FileSectionCommand(node, 4);
    ShowSectionPrompts(node);
    core.ExternalTransferPending = FalseValue;
    if (jump) return *jump;
    return Gone(node) ? Entry::NegativeModeDispatch : Entry::CommandLoopTop;
  }
  if (!quiet && caller.LastMessageRead < messages.HighestMessageNumber) {
    if (const std::optional<Entry> jump = OfferNewMessages(node)) return *jump;
  }
  if (Gone(node)) return Entry::NegativeModeDispatch;
  if (!On(caller.ExpertMode)) {
    SendLineEnds(node, 1);
    PagePause(node);
  }
  node.cycle.conference.QuietJoin = false;
  return Gone(node) ? Entry::NegativeModeDispatch : Entry::CommandLoopEntry;
}

// Runs the logon's steps from `step` until it leaves for the spine.
Entry RunFrom(Node& node, Next next) {
  // Every way back to an earlier step passes the name entry, whose tries are bounded, so
  // this loop ends.
  for (;;) {
    if (const Entry* entry = std::get_if<Entry>(&next)) return *entry;
    switch (std::get<Step>(next)) {
      case Step::NameEntry:
        next = NameEntry(node);
        break;
      case Step::DuplicateName:
        next = DuplicateName(node);
        break;
      case Step::KeyFields:
        next = KeyFields(node);
        break;
      case Step::NewCallerPoint:
        next = NewCallerPoint(node);
        break;
      case Step::Common:
        next = Common(node);
        break;
      case Step::Displays:
        next = Displays(node);
        break;
      case Step::AfterDoor:
        next = AfterDoor(node);
        break;
      case Step::Bulletins:
        return BulletinsAndOn(node);
      case Step::Mail:
        return MailAndLastSteps(node);
    }
  }
}

}  // namespace

// --- entries ------------------------------------------------------------------------------

Entry LogonDialogue(Node& node) {
  CoreState& core = Core(node);
  core.ResumingSession = FalseValue;
  core.ExternalTransferPending = FalseValue;
  MakeClockText(node);
  WriteLocalLine(node, "CONNECT" + NumberText(Term(node).ConnectSpeed) + "     ", 1);
  return RunFrom(node, ConnectBanner(node));
}

Entry LogonNameEntry(Node& node) {
  TakeLogonTime(node);
  return RunFrom(node, Step::NameEntry);
}

Entry ResumeLogon(Node& node) {
  CoreState& core = Core(node);
  MakeClockText(node);
  NodeRecord ownRecord;
  if (ReadNodeRecord(node, core.NodeRecordNumber, ownRecord)) {
    const Record& own = ownRecord.record();
    core.ShortDateText = own.Text(119, 2) + "-" + own.Text(121, 2) + "-" + own.Text(123, 2);
    const std::string hours = own.Text(125, 2);
    core.TimeOfDayText = hours + ":" + own.Text(127, 2) + (hours < "12" ? " AM" : " PM");
  }
  node.cycle.ErrorCode = 0;
  return RunFrom(node, Step::DuplicateName);
}

Entry LocalLogon(Node& node) {
  CoreState& core = Core(node);
  CallerState& caller = Caller(node);
  TerminalState& t = Term(node);
  t.LocalCursorRow = 24;
  SendModemCommandAndWait(node);
  core.LocalSession = true;
  t.LocalDisplayOn = true;
  t.SpeedCode = -9;
  t.ConnectSpeed = 14400;
  t.CallerSpeedText = "14400";
  t.TransferSpeedIndex = -9;
  BuildConnectDescription(node);
  Tune(node, 2);
  MakeClockText(node);
  if (!On(node.config.SysopAutoLogon)) return RunFrom(node, ConnectBanner(node));
  caller.CallerFirstName = UpperCase(TrimBlanks(node.config.SysopLogonFirstName));
  caller.CallerLastName = UpperCase(TrimBlanks(node.config.SysopLogonLastName));
  caller.CallerName = SysopLogonName(node.config);
  TakeLogonTime(node);
  t.LinesOnPage = 0;
  caller.SysopFlag = true;
  return RunFrom(node, Step::KeyFields);
}

Entry ReenterLoggedOnCaller(Node& node) {
  CallerState& caller = Caller(node);
  // Outside a subboard switch this is the console session of a local-only node.
  if (!SubboardEntered(node)) return LogonNameEntry(node);
  if (On(caller.IsNewCaller)) {
    PagePause(node);
    ShowFile(node, node.config.NewUserFileName, DisplayStyle::Unstoppable);
  }
  const std::string sysop = UpperCase(TrimBlanks(node.config.SysopFirstName) + " " +
                                      TrimBlanks(node.config.SysopLastName));
  if (TrimBlanks(caller.OwnCallerName) == sysop) return RunFrom(node, Step::AfterDoor);
  return RunFrom(node, Step::NewCallerPoint);
}

Entry LogonDenied(Node& node) {
  CallerState& caller = Caller(node);
  CoreState& core = Core(node);
  // The lock-out mark (-7) is taken here: the refusal still speaks to the caller.
  if (node.cycle.ModeWord == -7) node.cycle.ModeWord = 0;
  if (On(core.ResumingSession)) SaveCallerAtLogoff(node, true);
  if (caller.DenyReason >= 1 && caller.DenyReason <= 9) {
    WriteCallersLog(node, caller.DenyReasonText[caller.DenyReason], LogKind::Untimed);
  }
  ReleaseLogonLocks(node);
  if (TrimBlanks(caller.CallerName).empty()) caller.CallerName = "NAME UNAVAILABLE";
  const std::string line = caller.CallerName + " on at " + core.ShortDateText + ", " +
                           core.TimeOfDayText + "** LOGON DENIED **, " + Term(node).ConnectText;
  core.CallSummaryText = CallSummaryOf(line, caller.HashFieldValue, caller.IndividualFieldValue);
  return ForcedOff(node);
}

Entry ForcedOff(Node& node) {
  // The forced-off mark is taken here: the refusal still speaks to the caller.
  if (node.cycle.ModeWord == -6) node.cycle.ModeWord = 0;
  Tune(node, 5);
  if (Term(node).LastSysopKey <= 21 && !node.gone()) {
    node.cycle.OutputLine = "Access denied!";
    EmitOutputLine(node, OutputMode::AlertLineEndsAround);
    SpeedWait(node);
  }
  // The after-call work from its summary step: the refusal's summary is always written, and
  // a caller forced off or locked out after the logon is saved there.
  return Entry::AfterCallSummary;
}

Entry LogonBulletinStep(Node& node) { return BulletinsAndOn(node); }

void RestartSessionClock(Node& node) {
  CallerState& caller = Caller(node);
  CoreState& core = Core(node);
  UserRecord& record = caller.UserRecordBuffer;
  if (LastOnDate(record.UserRecLastOn()) == core.ShortDateText && !On(caller.IsNewCaller)) return;
  MakeClockText(node);
  StartSessionClock(node);
  RecomputeSessionMinutes(node);
  ComputeMinutesLeft(node);
  record.SetUserRecLastOn(core.ShortDateText + " " + core.TimeOfDayText);
  const LocalTime now = node.platform.clock->Now();
  record.SetUserRecLastCallDate(LastCallDate{static_cast<uint8_t>(now.year % 100),
                                             static_cast<uint8_t>(now.month),
                                             static_cast<uint8_t>(now.day)});
}

std::optional<Entry> OfferNewMessages(Node& node) {
  SendLineEnds(node, 1);
  const bool read = AskYesNo(node,
                             Tc(node, 4) + "There are " + Hc(node, 6) + "New Messages" +
                                 Tc(node, 4) + " since your last call, Read them now? ([Y]" +
                                 Tc(node, 4) + ",N)" + Normal(node),
                             true, true);
  if (Gone(node)) return Entry::NegativeModeDispatch;
  SendLineEnds(node, 1);
  if (!read) return std::nullopt;
  // The read command with "*" stacked: from the caller's last-read message on.
  StackAnswers(node, {"*"});
  Core(node).CommandNumber = command::ReadMessages;
  return CallMessageSub(node, 6);
}

std::string LineSpeedText(const Node& node) {
  const TerminalState& t = node.cycle.terminal;
  std::string speed = NumberText(t.ConnectSpeed);
  const std::size_t bps = t.ConnectText.find(" B");
  if (bps != std::string::npos) speed += t.ConnectText.substr(bps);
  return speed;
}

bool NodeRecordHoldsName(const Record& record, std::string_view name) {
  if (TrimBlanks(std::string(name)).empty() || name.size() > 31) return false;
  return record.Text(1, 31) == Pad(std::string(name), 31);
}

std::string LogonLineText(const Node& node) {
  const CoreState& core = node.cycle.core;
  const CallerState& caller = node.cycle.caller;
  return caller.CallerName + " on at " + core.ShortDateText + ", " + core.TimeOfDayText + " from " +
         caller.CityText + "," + LineSpeedText(node);
}

std::string CallSummaryOf(std::string_view line, std::string_view hashField,
                          std::string_view individualField) {
  std::string text(line);
  const std::size_t column = text.size() < 64 ? 64 : text.size() + 1;  // 0-based
  text = Pad(text, column);
  text += "{" + std::string(hashField) + "/" + std::string(individualField) + "}";
  return Pad(text, 128);
}

void PatchLogonNodeRecord(const Node& node, Record& record) {
  const CoreState& core = node.cycle.core;
  const CallerState& caller = node.cycle.caller;
  record.SetText(1, 31, caller.CallerName);
  record.SetText(40, 2, " 0");
  const TerminalState& t = node.cycle.terminal;
  const std::string code = IntegerText(-t.SpeedCode);
  record.SetText(44, 2, code.size() >= 2 ? code.substr(code.size() - 2) : Pad(code, 2));
  record.SetText(55, 2, " 0");
  record.SetByte(57, 'A');
  record.SetText(60, 5, core.PortRateText);
  record.SetText(72, 2, " 0");
  record.SetText(79, 5, t.CallerSpeedText);
  record.SetText(93, 24, caller.CityText);
}

}  // namespace morv
