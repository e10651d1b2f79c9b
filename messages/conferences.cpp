/*
 * Moves a caller between the main board, its conferences and its subboards, and handles news,
 * registration checks and linked conferences on the way. RunConferenceCommand takes an entry code
 * from ConferenceCommandCode, has RunEntry dispatch it and leaves the outcome in the same field. A
 * join runs from the question to JoinNamedConference, which saves the board, switches message file
 * and configuration, and lets AdmitCaller decide; a refusal restores the saved board and asks
 * again. The steps share the caller, message and conference blocks of the node, so the record of
 * the board being left must be saved before the user-file name changes.
 */
#include "messages/conferences.h"

#include <algorithm>

#include "callers/aliases.h"
#include "callers/logon_checks.h"
#include "callers/user_file.h"
#include "core/callers_log.h"
#include "core/config.h"
#include "core/file_helpers.h"
#include "core/logoff_menu.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "core/seams.h"
#include "core/section_prompts.h"
#include "core/shared_steps.h"
#include "core/time_accounting.h"
#include "messages/conference_mail_scan.h"
#include "messages/message_commands.h"
#include "messages/message_file.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "transfers/protocols.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/menus.h"
#include "terminal/output.h"
#include "terminal/voice.h"

namespace morv {
namespace {

using namespace conference_outcome;

constexpr int JoinPhrase = 12;
// The join question comes again after a failed join; a caller answering it without end is
// still a caller, but a stacked line that fails every join must not spin here.
constexpr int MaxJoinQuestions = 1000;
// The join question's own answer: ask again.
constexpr int16_t AskAgain = -100;

CallerState& Caller(Node& node) { return node.cycle.caller; }
MessageState& Board(Node& node) { return node.cycle.messages; }
ConferenceState& Conf(Node& node) { return node.cycle.conference; }

// Only `text` is put in upper case, so `end` must already be: "c:\salesm.def" ends with "M.DEF",
// but no text ends with "m.def".
bool EndsWith(const std::string& text, std::string_view end) {
  return text.size() >= end.size() && UpperCase(text.substr(text.size() - end.size())) == end;
}

// The recorded name comes first because a subboard's configuration, once read, brings its own
// UsersFileName; the configured name serves only while none is recorded.
std::string MainUserFile(const Node& node) {
  const std::string& main = node.cycle.conference.MainUserFileName;
  return main.empty() ? node.config.UsersFileName : main;
}

// The names are compared as text first, ignoring case, and only then by the host path each
// resolves to. A name that does not resolve, or resolves to an empty path, equals nothing but its
// own spelling.
bool SameFile(Node& node, const std::string& a, const std::string& b) {
  if (UpperCase(a) == UpperCase(b)) return true;
  const ResolvedName x = NodeNames(node).Resolve(a);
  const ResolvedName y = NodeNames(node).Resolve(b);
  return x.ok() && y.ok() && !x.hostPath.empty() && x.hostPath == y.hostPath;
}

// A lock not had ends the call: outcome 1, with every lock of this node let go.
int16_t LockOrGone(Node& node, LockAction action) {
  // The mode word in force before the lock is put back after it, so a step that takes a lock needs
  // no saving of its own. A node that is gone keeps the mode it ended with.
  const int16_t mode = node.cycle.ModeWord;
  if (NodeLock(node, action) == LockOutcome::NotHad) {
    ReleaseLocks(node);
    return Gone;
  }
  if (!node.gone()) node.cycle.ModeWord = mode;
  return Done;
}

// Besides the mode word this keeps the error code, so that letting a lock go cannot hide the
// result of the file operation done under it.
void Release(Node& node, LockAction action) {
  const int16_t mode = node.cycle.ModeWord;
  const int error = node.cycle.ErrorCode;
  NodeLock(node, action);
  if (!node.gone()) node.cycle.ModeWord = mode;
  node.cycle.ErrorCode = error;
}

// An empty file of the board: the program cannot go on with it (outcome 2).
int16_t FileEmptyOutcome(Node& node, const std::string& name) {
  node.cycle.core.ConfigMissingName = name;
  return FileEmpty;
}

// --- entry 8 --------------------------------------------------------------------------------

int16_t FindCallerInUserFile(Node& node, bool& found) {
  // Looks for the caller by hash and individual field in the active user file. Done says only that
  // the look-up ran; `found` holds its result. When the caller is not found a lock is still held
  // on return, so whoever calls this must either claim the slot or release the locks.
  CallerState& caller = Caller(node);
  MessageState& m = Board(node);
  const NodeConfig& c = node.config;
  found = false;
  if (const int16_t o = LockOrGone(node, LockAction::LockMessageFile)) return o;
  OpenMessageFile(node);
  // A file of length zero holds no checkpoint record to work from. It is closed before it is
  // deleted, and its name is reported. An open that failed is not treated as empty, and the
  // look-up goes on.
  if (node.cycle.ErrorCode == 0 && NodeFiles(node).Lof(kMessageFileNumber) == 0) {
    NodeFiles(node).Close(kMessageFileNumber);
    DeleteFileIfExists(node, m.MessageFileName);
    Release(node, LockAction::ReleaseMessageFile);
    return FileEmptyOutcome(node, m.MessageFileName);
  }
  Release(node, LockAction::ReleaseMessageFile);
  // AdmitCaller sets ConferenceListed before the look-up, so a conference missing from the menu is
  // checked without this line.
  if (Conf(node).ConferenceListed && !node.cycle.core.ExternalTransferPending) {
    SendLine(node, "Checking Users...");
  }
  const std::string userFile = ActiveUserFileName(node);
  switch (LookUpCallerLocked(node, caller.HashFieldValue, caller.IndividualFieldValue)) {
    case CallerLookUp::NotHad:
      ReleaseLocks(node);
      return Gone;
    case CallerLookUp::Unusable:
      NodeFiles(node).Close(UserFileNumber);
      ReleaseLocks(node);
      return FileEmptyOutcome(node, userFile);
    case CallerLookUp::Found:
      found = true;
      Release(node, LockAction::ReleaseAll);
      return Done;
    case CallerLookUp::NotFound:
      break;
  }
  // A full file sets the record number to 0, which AdmitCaller takes as no slot to claim: a caller
  // of sufficient level then enters as a guest instead of becoming a member.
  if (!RoomForNewCaller(m.NextUserRecord, caller.UserFileRecords)) {
    const std::string full = "No room for new users in " + Conf(node).ConferenceName;
    WriteCallersLog(node, full, LogKind::Untimed);
    caller.CallerRecordNumber = 0;
    // Registration is touched only when the full file is the main board's. With guests allowed,
    // registering is switched off in this node's configuration; otherwise the caller is told,
    // provided registering was on.
    if (SameFile(node, userFile, MainUserFile(node))) {
      if (c.NewCallersRegister != 0 && c.GuestsWhenFull == 0) {
        SendLine(node, "Sorry, " + caller.CallerFirstName + ", " + full);
      }
      if (c.GuestsWhenFull != 0) node.config.NewCallersRegister = FalseValue;
    }
  }
  // The user-file lock stays for the join's new member (released by the caller).
  Release(node, LockAction::ReleaseMessageFile);
  return Done;
}

// --- the board saved and restored -----------------------------------------------------------

SavedBoard SaveBoard(Node& node) {
  // The fields are copied by value while they still describe the board being left, so it must run
  // before the join sets the new name. The configuration is not in here: JoinNamedConference
  // copies it separately. Marked messages are not kept either, as they are cleared only once the
  // caller is admitted.
  const MessageState& m = node.cycle.messages;
  const CallerState& caller = node.cycle.caller;
  SavedBoard s;
  s.ConferenceName = Conf(node).ConferenceName;
  s.JoinedConference = node.cycle.conference.JoinedConference;
  s.CurrentBoardName = node.cycle.core.CurrentBoardName;
  s.NewsFileName = node.cycle.core.NewsFileName;
  s.MessageFileName = m.MessageFileName;
  s.CurrentUserFileName = caller.CurrentUserFileName;
  s.UsersFileName = node.config.UsersFileName;
  s.ConfigFileOpenName = node.cycle.core.ConfigFileOpenName;
  s.InConference = m.InConference;
  s.SubboardFlag = m.SubboardFlag;
  s.NetworkedMessageBase = Conf(node).NetworkedMessageBase;
  s.CallerRecordNumber = caller.CallerRecordNumber;
  s.CallerSecurity = caller.CallerSecurity;
  s.MainUserRecordNumber = caller.MainUserRecordNumber;
  s.UserRecordBuffer = caller.UserRecordBuffer;
  s.NewCallerLogon = caller.NewCallerLogon;
  s.CallerName = caller.CallerName;
  s.CallerFirstName = caller.CallerFirstName;
  return s;
}

void RestoreBoard(Node& node, const SavedBoard& s, const NodeConfig& savedConfig) {
  MessageState& m = node.cycle.messages;
  CallerState& caller = node.cycle.caller;
  // Without a subboard's configuration read during this join, the node's configuration is still
  // the right one and needs no second reading.
  if (Conf(node).SubboardConfigRead) {
    // The board's own configuration again; the port keeps the node's values.
    m.InConference = TrueValue;
    const int16_t mode = node.cycle.ModeWord;
    node.cycle.ModeWord = 1;
    ReadNodeConfig(node, s.ConfigFileOpenName);
    if (!node.gone()) node.cycle.ModeWord = mode;
    node.cycle.ErrorCode = 0;
    // The copy is laid over what was just read, so values changed in memory since the file was
    // first read, such as registering switched off by a full user file, come back as they were
    // before the join.
    node.config = savedConfig;
    Conf(node).SubboardConfigRead = false;
  }
  Conf(node).ConferenceName = s.ConferenceName;
  Conf(node).JoinedConference = s.JoinedConference;
  node.cycle.core.CurrentBoardName = s.CurrentBoardName;
  node.cycle.core.NewsFileName = s.NewsFileName;
  // The message file of the saved board is reopened and its checkpoint read, so the message counts
  // in memory belong to it again. Errors here are cleared, since the caller goes back to the join
  // question either way.
  m.MessageFileName = s.MessageFileName;
  OpenMessageFile(node);
  if (node.cycle.ErrorCode == 0) ReadCheckpointRecord(node);
  node.cycle.ErrorCode = 0;
  caller.CurrentUserFileName = s.CurrentUserFileName;
  node.config.UsersFileName = s.UsersFileName;
  caller.CallerRecordNumber = s.CallerRecordNumber;
  caller.MainUserRecordNumber = s.MainUserRecordNumber;
  caller.UserRecordBuffer = s.UserRecordBuffer;
  m.InConference = s.InConference;
  m.SubboardFlag = s.SubboardFlag;
  Conf(node).NetworkedMessageBase = s.NetworkedMessageBase;
  // The load comes after the record buffer is back, and the four fields below come after the load,
  // so that their saved values stand whatever the load sets.
  LoadCallerSettings(node);
  caller.NewCallerLogon = s.NewCallerLogon;
  caller.CallerName = s.CallerName;
  caller.CallerFirstName = s.CallerFirstName;
  caller.CallerSecurity = s.CallerSecurity;
  NodeFiles(node).Close(UserFileNumber);
}

// --- news -----------------------------------------------------------------------------------

bool ShowNewsFile(Node& node) {
  const std::string& name = node.cycle.core.NewsFileName;
  // A missing news file is an ordinary case: the error is cleared and false tells the caller of
  // this method that nothing was shown.
  if (name.empty() || !FileExists(node, name)) {
    node.cycle.ErrorCode = 0;
    return false;
  }
  return ShowDisplayFile(node, name, DisplayStyle::Stoppable);
}

void CheckConferenceNews(Node& node) {
  const std::string& name = node.cycle.core.NewsFileName;
  if (name.empty()) return;
  int error = 0, years = 0, month = 0, day = 0;
  GetFileDate(node, name, error, years, month, day);
  node.cycle.ErrorCode = 0;
  if (error != 0) return;  // no news file
  // The year arrives as an offset from 1980, so 15 stands for 1995. CallerLastOnText must still
  // hold the previous call's date here; once this call's date were in it, older news would never
  // show.
  if (!NewsIsCurrent(1980 + years, month, day, node.cycle.caller.CallerLastOnText)) return;
  if (Conf(node).QuietJoin) {
    SendLine(node, std::string("NEWS") + " file updated since last call");
    return;
  }
  ShowNewsFile(node);
}

// --- entry 4 --------------------------------------------------------------------------------

int16_t ReturnToMainConference(Node& node) {
  // Steps back in a fixed order: name, configuration, message file, user file, counters. Each
  // later step reads what an earlier one has set. The conference name is kept aside because the
  // log line is written after most of that has changed.
  CallerState& caller = Caller(node);
  MessageState& m = Board(node);
  CoreState& core = node.cycle.core;
  TerminalState& t = node.cycle.terminal;
  const std::string left = Conf(node).ConferenceName;
  if (Conf(node).ConferenceName != "MAIN") SendLine(node, "Rejoining " + core.MainBoardName);
  // A name other than the caller's own gives way before the conference record is saved further
  // down.
  if (!caller.OwnCallerName.empty()) {
    caller.CallerName = caller.OwnCallerName;
    caller.CallerFirstName = caller.OwnCallerFirstName;
  }
  // The conference being left is dropped from the links, so it is not offered again as the next
  // one.
  RemoveConferenceFromList(m.LinkedConferences, Conf(node).JoinedConference);
  core.CurrentBoardName = core.MainBoardName;
  core.NewsFileName = core.MainNewsFileName;
  Conf(node).QuietJoin = TrueValue;
  // Marked messages refer to the message file being left, and words still stacked on the input
  // line were meant for the conference; neither may carry over to the main board.
  m.MarkedMessages.clear();
  t.WordIndex = 0;
  t.WordLimit = 0;
  t.InputWordCount = 0;
  Conf(node).ConferenceListed = true;
  // Undoes the "SYSOP" display name that a join gives a sysop.
  if (TrimBlanks(caller.CallerName) == "SYSOP") caller.CallerName = SysopLogonName(node.config);

  // The node's own configuration, read with the port kept as it is.
  const std::string& own = core.commandLine.NodeOwnConfigName;
  // Needed only when another configuration is open, as after a subboard. The names are compared
  // without regard to case, and an empty own name skips the reading.
  if (!own.empty() && UpperCase(core.ConfigFileOpenName) != UpperCase(own)) {
    m.InConference = TrueValue;
    const int16_t mode = node.cycle.ModeWord;
    node.cycle.ModeWord = 1;
    ReadNodeConfig(node, own);
    if (!node.gone()) node.cycle.ModeWord = mode;
    node.cycle.ErrorCode = 0;
  }
  // The main message file must be in place before the user look-up below, because
  // FindCallerInUserFile opens MessageFileName and tests for room with NextUserRecord from its
  // checkpoint.
  if (UpperCase(m.MessageFileName) != UpperCase(m.MainMessageFileName)) {
    m.MessageFileName = m.MainMessageFileName;
    OpenMessageFile(node);
    if (node.cycle.ErrorCode == 0) ReadCheckpointRecord(node);
    node.cycle.ErrorCode = 0;
  }

  // Taken only after the node's configuration is back, because MainUserFile may fall back on the
  // configured name.
  const std::string mainFile = MainUserFile(node);
  // A guest, or a caller in a conference without a member file, never left the main user file when
  // he joined from the main board; for him there is nothing to save or look up.
  if (!caller.CurrentUserFileName.empty() &&
      !SameFile(node, caller.CurrentUserFileName, mainFile)) {
    // The conference record is written while CurrentUserFileName still names its file. A record
    // number of 0 means the caller has none there.
    if (caller.CallerRecordNumber >= 1) SaveCallerAtLogoff(node, false);
    if (node.gone()) return Gone;
    caller.CurrentUserFileName = mainFile;
    caller.SecurityChanged = false;
    bool found = false;
    const int16_t outcome = FindCallerInUserFile(node, found);
    // Released whatever the outcome, since a caller not found leaves the user-file lock held.
    ReleaseLocks(node);
    if (outcome != Done) return outcome;
    if (found) {
      LoadCallerSettings(node);
      caller.MainUserRecordNumber = caller.CallerRecordNumber;
      ShowSectionPrompts(node);
      ChooseTransferProtocol(node, 2);
    } else {
      // With no record on the main board the number goes to 0, and the saves in this code that
      // test for 1 or more are then skipped.
      caller.CallerRecordNumber = 0;
    }
  }

  if (left != "MAIN") WriteCallersLog(node, "Exited " + left, LogKind::Timed);
  Conf(node).ConferenceName = "MAIN";
  Conf(node).JoinedConference.clear();
  Conf(node).NetworkedMessageBase = FalseValue;
  SelectMenuInterface(node);
  // Without a taken copy the counters stay as they are, rather than being overwritten by values
  // that were never filled in.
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
  caller.StoredBankMinutes = core.TimeBankBalance;
  m.InConference = FalseValue;
  caller.CallerLastOnText = caller.UserRecordBuffer.UserRecLastOn();
  m.SubboardFlag = TrueValue;
  return NodeSetup;
}

// --- entry 2 --------------------------------------------------------------------------------

struct Join {
  std::string name;        // X
  bool subboard = false;
  std::string memberFile;  // X + "U.DEF", or the subboard's user file
  std::string welcomeFile;
  // A new member has a record too, but not the reverse: a caller found in the file, or made a
  // member meanwhile by another node, has hasRecord alone. Both stay false for a guest and for a
  // conference without a member file.
  bool newMember = false;
  bool hasRecord = false;
  // The security level before the join; when it differs at the end, the section prompts are shown
  // again.
  int16_t levelBefore = 0;
};

// The subboard's configuration file, when X has one that is not the node program's own.
std::string SubboardConfigName(Node& node, const std::string& x) {
  // A name of six characters from MORV to a final P, such as MORV1P, is turned away before any
  // file is looked for. The test expects upper case, which JoinNamedConference has already
  // applied.
  if (x.size() == 6 && x.rfind("MORV", 0) == 0 && x.back() == 'P') return "";
  // For SALES the file is SALESC.DEF, tried as it stands and then in the directory of the
  // configured message file. An empty result makes SALES a plain conference, so the error left by
  // the misses is cleared.
  const std::string here = x + "C.DEF";
  if (FileExists(node, here)) return here;
  const std::string there = DosDirectoryPart(node.config.MessagesFileName) + here;
  if (FileExists(node, there)) return there;
  node.cycle.ErrorCode = 0;
  return "";
}

// The security floor: a level below it becomes the main board's.
void ApplySecurityFloor(Node& node, bool subboard) {
  CallerState& caller = Caller(node);
  const int16_t floor =
      subboard ? node.config.ConferenceSecurityFloor : node.cycle.core.MainConferenceSecurityFloor;
  // The level is not raised to the floor itself: with a floor of 5, a level of 3 and a main-board
  // level of 10, the caller gets 10. A level equal to the floor stays. The record buffer is
  // changed along with it, so a later write of the record keeps the same level.
  if (caller.CallerSecurity < floor) {
    caller.CallerSecurity = caller.MainBoardSecurity;
    caller.UserRecordBuffer.SetUserRecSecurity(caller.CallerSecurity);
  }
}

// The main record copied as the new member's, into the slot the look-up gave.
int16_t MakeMember(Node& node, Join& j, const UserRecord& mainRecord, std::string& reason) {
  CallerState& caller = Caller(node);
  MessageState& m = Board(node);
  const NodeConfig& c = node.config;
  // Expects the user-file lock that the look-up left held. The claim looks again, so the answer
  // may be another one than the look-up's.
  switch (ClaimNewCallerSlot(node, caller.HashFieldValue, caller.IndividualFieldValue)) {
    case NewCallerSlot::Reserved:
      break;
    case NewCallerSlot::NotHad:
      ReleaseLocks(node);
      return Gone;
    case NewCallerSlot::FoundCaller:
      // Another node made this caller a member meanwhile: that record is the caller's.
      ReleaseLocks(node);
      LoadCallerSettings(node);
      j.hasRecord = true;
      return Done;
    case NewCallerSlot::NoRoom:
    case NewCallerSlot::Failed:
      ReleaseLocks(node);
      node.cycle.ErrorCode = 0;
      reason = "no such option";
      return AskAgain;
  }
  UserRecord record = mainRecord;
  // Only these two fields start afresh; the remaining options carry over from the copied record.
  // With nothing read yet, the conference's messages all count as new.
  UserOptions options = record.Options();
  options.TimesOn = 0;
  options.LastMessageRead = 0;
  record.SetOptions(options);
  caller.UserRecordBuffer = record;
  SendLine(node, "MEMBER privileges granted in " + j.name);
  caller.CallerName = TrimBlanks(record.UserRecName().substr(0, 30));
  // A subboard gives its own level for new users, while a plain conference carries over the main
  // board's level or the sysop's.
  if (j.subboard) {
    caller.CallerSecurity = c.NewUserSecurity;
  } else {
    caller.CallerSecurity = caller.SysopFlag ? c.SysopSecurity : caller.MainBoardSecurity;
  }
  caller.UserRecordBuffer.SetUserRecSecurity(caller.CallerSecurity);
  ApplySecurityFloor(node, j.subboard);
  node.cycle.terminal.PageLength = c.DefaultPageLength;
  // The level worked out above is kept aside and set again after LoadCallerSettings, so that the
  // load cannot replace it.
  const int16_t security = caller.CallerSecurity;
  const int error = WriteUserRecord(node, caller.CallerRecordNumber);
  Release(node, LockAction::ReleaseUserBlock);
  if (error != 0) {
    WriteCallersLog(node, "Record" + NumberText(caller.CallerRecordNumber) + " write error" +
                              NumberText(error), LogKind::Untimed);
  }
  LoadCallerSettings(node);
  caller.CallerSecurity = security;
  // The checkpoint counts the slots used at the end of the file.
  if (!caller.NewUserSlotReused && c.NewCallersRegister != 0) {
    if (const int16_t o = LockOrGone(node, LockAction::LockMessageFile)) return o;
    if (ReadCheckpointRecord(node)) {
      m.NextUserRecord += 1;
      WriteCheckpointRecord(node);
    }
    node.cycle.ErrorCode = 0;
    Release(node, LockAction::ReopenAndRelease);
  }
  j.newMember = true;
  j.hasRecord = true;
  return Done;
}

// Steps 6 to 9: who may enter. Done to enter, AskAgain with a reason, or another outcome.
int16_t AdmitCaller(Node& node, Join& j, std::string& reason) {
  CallerState& caller = Caller(node);
  MessageState& m = Board(node);
  const NodeConfig& c = node.config;
  // Copied before the look-up and the load work on the member file, because MakeMember builds the
  // new record from the one in use until now.
  const UserRecord mainRecord = caller.UserRecordBuffer;
  const std::string menu = c.ConferenceListFileName;
  auto notMember = [&]() {
    // The refusal depends on the menu: a listed conference is named as one the caller is not in,
    // while an unlisted one gets the same words as a name that does not exist.
    std::string word = j.name;
    const bool listed = !menu.empty() && FindWordInListFile(node, menu, word);
    node.cycle.ErrorCode = 0;
    reason = listed ? "you are not in conference" : "no such option";
    return AskAgain;
  };
  // A plain conference without a member file is decided by level alone: a minimum of 5 admits 5
  // but not 4. The user file is not switched on this path. A subboard passes this test by, even
  // when its user file is missing.
  if (!j.subboard && !FileExists(node, j.memberFile)) {
    node.cycle.ErrorCode = 0;
    if (m.ConferenceMinSecurity <= caller.CallerSecurity) return Done;  // open to the level
    return notMember();
  }
  node.cycle.ErrorCode = 0;
  caller.CurrentUserFileName = j.memberFile;
  bool found = false;
  // A caller without a record on the main board is not looked up; with record number 0 he can
  // enter as a guest at most.
  if (caller.MainUserRecordNumber >= 1) {
    std::string word = j.name;
    Conf(node).ConferenceListed = !menu.empty() && FindWordInListFile(node, menu, word);
    node.cycle.ErrorCode = 0;
    const int16_t outcome = FindCallerInUserFile(node, found);
    if (outcome != Done) {
      ReleaseLocks(node);
      return outcome;
    }
  } else {
    caller.CallerRecordNumber = 0;
  }
  if (found) {
    // Loaded first, so that the tests below judge the level of the member record and not that of
    // the board being left.
    LoadCallerSettings(node);
    j.hasRecord = true;
    const int16_t needed = j.subboard ? c.MinLogonSecurity : m.ConferenceMinSecurity;
    WarnOfEvent(node);
    if (j.subboard) CheckRegistrationExpiry(node);
    if (node.gone()) return Gone;
    // Both limits must be missed to lock the caller out. With a main minimum of 5 and 10 needed
    // here, a member of level 7 still enters and one of level 3 does not.
    if (caller.CallerSecurity < node.cycle.core.MainMinLogonSecurity &&
        caller.CallerSecurity < needed) {
      reason = "you have been locked out of";
      return AskAgain;
    }
    // The ban file is the member file's name, less its last letter, + ".BAN".
    std::string banBase = j.memberFile;
    const std::size_t dot = banBase.rfind('.');
    // A dot counts only after the directory part: in C:\A.B\SALESU it belongs to the directory and
    // the name is left whole.
    if (dot != std::string::npos && dot > DosDirectoryPart(banBase).size()) banBase.erase(dot);
    if (CheckBanFile(node, banBase, 0) == 1) {
      reason = "you have been locked out of";
      return AskAgain;
    }
    // Comes after the lock-out tests, so a low level in the record is judged as it stands before
    // it is replaced.
    ApplySecurityFloor(node, j.subboard);
    return Done;
  }
  caller.NewCallerLogon = TrueValue;
  const int16_t needed = j.subboard ? c.MinLogonSecurity : m.ConferenceMinSecurity;
  // The caller has no level of his own here yet, so the main board's is measured. The record
  // number is the free slot from the look-up, or 0 when the file is full.
  if (needed <= caller.MainBoardSecurity && caller.CallerRecordNumber >= 1 &&
      caller.MainUserRecordNumber >= 1) {
    // The user-file lock of the look-up is still held for the claim.
    return MakeMember(node, j, mainRecord, reason);
  }
  // No slot will be claimed from here on, so the lock left by the look-up is let go before the
  // caller is answered.
  ReleaseLocks(node);
  if (needed <= caller.MainBoardSecurity) {
    SendLine(node, "GUEST privileges granted in " + j.name);
    return Done;  // the board's user file and record come back below
  }
  return notMember();
}

int16_t JoinNamedConference(Node& node, std::string name, bool& hasRecord);

int16_t AskAndJoinConference(Node& node, bool& hasRecord) {
  CallerState& caller = Caller(node);
  TerminalState& t = node.cycle.terminal;
  for (int asked = 0; asked < MaxJoinQuestions; ++asked) {
    std::string menu = node.config.ConferenceListFileName;
    bool listed = false;
    const MenuOptionSettings settings =
        ConferenceMenuOptions(DosDirectoryPart(Board(node).MessageFileName));
    FindMenuOption(node, menu, settings, listed);
    // A caller lost at the question has an outcome of his own, which RunConferenceCommand does not
    // turn into Gone.
    if (node.gone()) return LostAtQuestion;
    const std::string word = node.cycle.core.CommandWord;
    // An empty answer ends the command with the board unchanged.
    if (word.empty()) return Done;
    // Each attempt starts from the caller's own name, so a name taken for one conference does not
    // go into the next; a sysop keeps the name in use.
    if (!caller.SysopFlag && !caller.OwnCallerName.empty()) {
      caller.CallerName = caller.OwnCallerName;
      caller.CallerFirstName = caller.OwnCallerFirstName;
    }
    // The file found by the question is handed on here. When nothing was found it is empty, and
    // JoinNamedConference then accepts only its one-letter answers or the conference already
    // joined.
    Conf(node).FoundFile = node.cycle.CheckResult != 0 ? t.WorkFileName : std::string();
    const int16_t outcome = JoinNamedConference(node, word, hasRecord);
    if (outcome != AskAgain) return outcome;
    // Words stacked behind a name that failed were meant for that conference and must not answer
    // the repeated question.
    DiscardPendingInput(node);
  }
  return Done;
}

int16_t JoinNamedConference(Node& node, std::string name, bool& hasRecord) {
  CallerState& caller = Caller(node);
  MessageState& m = Board(node);
  CoreState& core = node.cycle.core;
  TerminalState& t = node.cycle.terminal;
  ConferenceState& conf = Conf(node);
  name = UpperCase(TrimBlanks(name));
  if (name == "MAIN") name = "M";
  // The name is compared with JoinedConference because ConferenceName carries a suffix: in SALES
  // it reads "SALES Conference".
  if ((name == "M" && Conf(node).ConferenceName == "MAIN") ||
      (!conf.JoinedConference.empty() && name == conf.JoinedConference)) {
    SendLine(node, "You are already in " + Conf(node).ConferenceName);
    return Done;
  }
  // A "!" stacked after the name asks for a quiet join and is used up here, so it is not read as
  // the next answer. The index is checked against both the word limit and the size of the list
  // before the word is read.
  if (t.WordIndex + 1 <= t.WordLimit &&
      t.WordIndex + 1 < static_cast<int>(t.InputWords.size()) &&
      TrimBlanks(t.InputWords[t.WordIndex + 1]) == "!") {
    Conf(node).QuietJoin = TrueValue;
    t.WordIndex += 1;
  }
  // These letters are taken before any conference name, and nothing of the board has been saved
  // yet when they are handled. Q ends in the default case with no join.
  if (name.size() == 1 && std::string("MNSPQ").find(name) != std::string::npos) {
    switch (name[0]) {
      case 'M':
        return ReturnToMainConference(node);
      case 'N':
        if (!JoinLinkedConferences(node, true).empty()) {
          Conf(node).JoinLinkedPending = TrueValue;
          return JoinLinked;
        }
        // An empty result also comes from a lost caller or from skipping every link. Skipped names
        // go back into the list, so the line below appears only when nothing is linked at all.
        if (node.gone()) return Gone;
        if (m.LinkedConferences.empty()) SendLine(node, "No conferences linked");
        return AskAgain;
      case 'S':
      case 'P': {
        const bool since = name == "S";
        ScanConferencesForMail(node, false, since, !since);
        if (since) conf.SinceScanRan = true; else conf.PersonalScanRan = true;
        if (node.gone()) return Gone;
        // A conference chosen with J during the scan goes first; otherwise the links, including
        // those the scan has just made, are offered.
        if (Conf(node).NextLinkedConference.empty()) JoinLinkedConferences(node, true);
        if (node.gone()) return Gone;
        if (Conf(node).NextLinkedConference.empty()) return Done;
        Conf(node).JoinLinkedPending = TrueValue;
        return JoinLinked;
      }
      default:
        return Done;
    }
  }
  // Nothing has been changed up to here, so this refusal needs no restoring.
  if (conf.FoundFile.empty()) return AskAgain;

  // Step 4: the board saved; the conference's message file opened.
  const SavedBoard saved = SaveBoard(node);
  const NodeConfig savedConfig = node.config;
  Join j;
  j.name = name;
  j.levelBefore = caller.CallerSecurity;
  std::string reason;
  Conf(node).ConferenceName = name;
  const std::string subConfig = SubboardConfigName(node, name);
  j.subboard = !subConfig.empty();
  if (!j.subboard) {
    // A found file ending in M.DEF is used as it is; otherwise the name is built beside the
    // current message file, so C:\MESSAGES and SALES give C:\SALESM.DEF.
    m.MessageFileName = EndsWith(conf.FoundFile, "M.DEF")
                            ? conf.FoundFile
                            : DosDirectoryPart(m.MessageFileName) + name + "M.DEF";
    OpenMessageFile(node);
    if (node.cycle.ErrorCode == 64) {
      node.cycle.ErrorCode = 0;
      return ReturnToMainConference(node);
    }
    node.cycle.ErrorCode = 0;
  }
  // The record of the board being left is saved while the user-file name and record number still
  // belong to it; admission and a subboard's configuration change them later.
  if (caller.CallerRecordNumber >= 1) {
    if (m.SubboardFlag && !caller.OwnCallerName.empty()) {
      caller.CallerName = caller.OwnCallerName;
      caller.CallerFirstName = caller.OwnCallerFirstName;
    }
    SaveCallerAtLogoff(node, false);
    if (node.gone()) return Gone;
  }
  // Set before a subboard's configuration is read, so that the reading leaves the port with the
  // node's values.
  m.InConference = TrueValue;

  // Step 5: a subboard's configuration, or the conference's files.
  auto fail = [&](const std::string& why) {
    // Gives, for example, "Sorry, ANN, you have been locked out of SALES". The line goes out
    // before the restore, and AskAgain then brings the question back on the old board.
    SendLine(node, "Sorry, " + caller.CallerFirstName + ", " + why + " " + name);
    RestoreBoard(node, saved, savedConfig);
    hasRecord = false;
    return AskAgain;
  };
  if (j.subboard) {
    const int16_t mode = node.cycle.ModeWord;
    node.cycle.ModeWord = 1;
    // Set before the reading, so that a reading that fails part of the way is undone by
    // RestoreBoard as well.
    conf.SubboardConfigRead = true;
    ReadNodeConfig(node, subConfig);
    if (!node.gone()) node.cycle.ModeWord = mode;
    if (node.cycle.ErrorCode != 0) {
      WriteCallersLog(node, "Error" + NumberText(node.cycle.ErrorCode) +
                                " reading config file " + subConfig, LogKind::Untimed);
      node.cycle.ErrorCode = 0;
      return fail("error reading subboard");
    }
    // From here node.config is the subboard's, so its user file and message file are the ones to
    // use.
    j.memberFile = node.config.UsersFileName;
    if (node.config.MessagesFileName.empty() || !FileExists(node, node.config.MessagesFileName)) {
      node.cycle.ErrorCode = 0;
      return fail("msg file missing for");
    }
    m.MessageFileName = node.config.MessagesFileName;
    OpenMessageFile(node);
    node.cycle.ErrorCode = 0;
  } else {
    // The member file lies beside the user file: C:\USERS and SALES give C:\SALESU.DEF.
    const std::string users =
        node.config.UsersFileName.empty() ? caller.CurrentUserFileName : node.config.UsersFileName;
    j.memberFile = DosDirectoryPart(users) + name + "U.DEF";
  }
  // Admission relies on the new board's checkpoint, for one on NextUserRecord when it tests for
  // room, so it has to be read first.
  ReadCheckpointRecord(node);
  node.cycle.ErrorCode = 0;
  j.welcomeFile = core.MessageFileDirectory + name + "W.DEF";

  // Steps 6 to 9.
  const int16_t admitted = AdmitCaller(node, j, reason);
  if (admitted == AskAgain) {
    ReleaseLocks(node);
    return fail(reason);
  }
  if (admitted != Done) {
    ReleaseLocks(node);
    return admitted;
  }
  // A conference without a member file never switched the user file and fails this test, so
  // nothing has to be put back for it.
  if (!j.hasRecord && !caller.CurrentUserFileName.empty() &&
      !SameFile(node, caller.CurrentUserFileName, saved.CurrentUserFileName)) {
    // A guest: the user file and record in use before come back; nothing is kept here.
    caller.CurrentUserFileName = saved.CurrentUserFileName;
    caller.CallerRecordNumber = saved.CallerRecordNumber;
    caller.UserRecordBuffer = saved.UserRecordBuffer;
  }
  hasRecord = j.hasRecord;

  // Step 10: entering.
  if (FileExists(node, ConferenceAliasFileName(node, name))) {
    std::string still;
    std::string alias;
    std::string aliasFile;
    // The logon name is preferred because CallerName may by now be an alias or "SYSOP".
    const std::string real =
        caller.LogonCallerName.empty() ? caller.CallerName : caller.LogonCallerName;
    // Each pass asks the caller; one who keeps choosing taken names keeps being asked.
    for (int pass = 0; alias.empty() && pass < MaxJoinQuestions; ++pass) {
      FindCallerAlias(node, name, real, still, alias, aliasFile);
      if (node.gone()) return Gone;
    }
  }
  node.cycle.ErrorCode = 0;
  core.NewsFileName = core.MessageFileDirectory + name + ".NWS";
  core.CurrentBoardName = name;
  Conf(node).NetworkedMessageBase = FileExists(node, DosDirectoryPart(m.MessageFileName) + name + "N.DEF");
  node.cycle.ErrorCode = 0;
  RemoveConferenceFromList(m.LinkedConferences, name);
  Conf(node).ConferenceName = name + (j.subboard ? " Subboard" : " Conference");
  conf.JoinedConference = name;
  // The join now stands, so the configuration in use is this board's own. A later join that fails
  // before reading another must not set off a rereading.
  conf.SubboardConfigRead = false;
  if (caller.SysopFlag && caller.SysopNameLogon) caller.CallerName = "SYSOP";
  // Marks and index belong to the message file just left.
  m.MarkedMessages.clear();
  m.IndexedMessageFile.clear();
  m.IndexBuilt = false;
  WriteCallersLog(node, "Entered " + Conf(node).ConferenceName, LogKind::Timed);
  SendLine(node, "Welcome to " + Conf(node).ConferenceName);
  if (!Conf(node).QuietJoin) {
    ShowDisplayFile(node, j.welcomeFile, DisplayStyle::Stoppable);
    node.cycle.ErrorCode = 0;
  }
  if (node.gone()) return Gone;
  if (const int16_t o = LockOrGone(node, LockAction::LockMessageFile)) return o;
  OpenMessageFile(node);
  if (node.cycle.ErrorCode == 0 && NodeFiles(node).Lof(kMessageFileNumber) == 0) {
    NodeFiles(node).Close(kMessageFileNumber);
    DeleteFileIfExists(node, m.MessageFileName);
    Release(node, LockAction::ReleaseMessageFile);
    return FileEmptyOutcome(node, m.MessageFileName);
  }
  // Read again under the lock, since other nodes may have written while the alias question and the
  // welcome file held the caller. The highest message number is compared further down.
  ReadCheckpointRecord(node);
  node.cycle.ErrorCode = 0;
  Release(node, LockAction::ReleaseMessageFile);
  // Taken before the record is stamped with this call's time, because the news check needs the
  // date of the previous call. A new member has no earlier call here and gets a zero date.
  caller.CallerLastOnText =
      j.newMember ? "00-00-00" : caller.UserRecordBuffer.UserRecLastOn().substr(0, 8);

  // Step 11.
  if (j.subboard) {
    // A subboard goes through the node's setup, so the last-on stamp and the news check below are
    // left out on this path.
    m.SubboardFlag = TrueValue;
    return NodeSetup;
  }
  caller.NewCallerLogon = FalseValue;
  bool renumbered = false;
  // A last-read number above the highest message cannot belong to the present numbering: with 250
  // read and a highest of 40 it goes to 0, and all messages count as new. Equal numbers are left
  // alone.
  if (m.HighestMessageNumber < caller.LastMessageRead) {
    caller.LastMessageRead = 0;
    renumbered = true;
  }
  // Only a caller with a record here is stamped; for a guest the number and buffer are those of
  // the board he came from.
  if (j.hasRecord) {
    const std::string lastOn = core.ShortDateText + " " + core.TimeOfDayText;
    PatchCallerRecord(node, [&](Record& r) {
      UserRecord record(r);
      record.SetUserRecLastOn(lastOn);
      if (renumbered) {
        UserOptions options = record.Options();
        options.LastMessageRead = 0;
        record.SetOptions(options);
      }
      r = record.record();
    });
    // The buffer gets the same changes as the record in the file, so that a later save from memory
    // does not undo them.
    caller.UserRecordBuffer.SetUserRecLastOn(lastOn);
    if (renumbered) {
      UserOptions options = caller.UserRecordBuffer.Options();
      options.LastMessageRead = 0;
      caller.UserRecordBuffer.SetOptions(options);
    }
    node.cycle.ErrorCode = 0;
  }
  if (caller.CallerSecurity != j.levelBefore) ShowSectionPrompts(node);
  CheckConferenceNews(node);
  if (node.gone()) return Gone;
  return Joined;
}

// The meaning of `flag` depends on the entry: for the joins whether the caller has a record on the
// new board, for ShowNews whether the file was shown, for FindCaller whether he was found. Other
// entries leave it alone, and an unknown code does nothing.
int16_t RunEntry(Node& node, int16_t entry, bool& flag) {
  switch (entry) {
    case conference_entry::Join:
      SpeakPhrase(node, JoinPhrase);
      return AskAndJoinConference(node, flag);
    case conference_entry::JoinNamed: {
      Conf(node).FoundFile.clear();
      const int16_t outcome = JoinNamedConference(node, CurrentAnswer(node), flag);
      if (outcome != AskAgain) return outcome;
      DiscardPendingInput(node);
      return AskAndJoinConference(node, flag);
    }
    case conference_entry::AskAndJoin:
      return AskAndJoinConference(node, flag);
    case conference_entry::ReturnToMain:
      return ReturnToMainConference(node);
    case conference_entry::CheckNews:
      CheckConferenceNews(node);
      return Done;
    case conference_entry::ShowNews:
      flag = ShowNewsFile(node);
      return Done;
    case conference_entry::CheckRegistration:
      CheckRegistrationExpiry(node);
      return Done;
    case conference_entry::FindCaller: {
      const int16_t outcome = FindCallerInUserFile(node, flag);
      ReleaseLocks(node);
      return outcome;
    }
    default:
      return Done;
  }
}

}  // namespace

// The field is request and answer in one: it is emptied before the entry runs and holds the
// outcome afterwards. A lost caller overrides any outcome except LostAtQuestion.
void RunConferenceCommand(Node& node, bool& flag) {
  CoreState& core = node.cycle.core;
  const int16_t entry = core.ConferenceCommandCode;
  core.ConferenceCommandCode = 0;
  int16_t outcome = RunEntry(node, entry, flag);
  if (node.gone() && outcome != LostAtQuestion) outcome = Gone;
  core.ConferenceCommandCode = outcome;
}

// For callers that need only the outcome; the flag is dropped.
int16_t RunConferenceEntry(Node& node, int16_t entry) {
  bool flag = false;
  node.cycle.core.ConferenceCommandCode = entry;
  RunConferenceCommand(node, flag);
  return node.cycle.core.ConferenceCommandCode;
}

bool ShowConferenceNews(Node& node) { return ShowNewsFile(node); }

bool ConferenceInList(std::string_view list, std::string_view name) {
  if (name.empty()) return false;
  // Each name in a list ends with a carriage return, and one more is put in front so that only
  // whole names match: AA is not found in "AAA\rBBB\r". Case counts.
  const std::string framed = "\r" + std::string(list);
  return framed.find("\r" + std::string(name) + "\r") != std::string::npos;
}

// New names go to the end, which sets the order in which they are offered; empty names and
// duplicates are ignored.
void AddConferenceToList(std::string& list, std::string_view name) {
  if (name.empty() || ConferenceInList(list, name)) return;
  list += std::string(name) + "\r";
}

void RemoveConferenceFromList(std::string& list, std::string_view name) {
  if (name.empty()) return;
  const std::string framed = "\r" + list;
  const std::size_t at = framed.find("\r" + std::string(name) + "\r");
  if (at == std::string::npos) return;
  // The extra character in front makes the position found equal to the start of the name in the
  // list itself. In "AAA\rBBB\r" BBB is found at 4, and erasing 4 characters takes the name with
  // its ending.
  list.erase(at, name.size() + 1);
}

std::string JoinLinkedConferences(Node& node, bool global) {
  MessageState& m = node.cycle.messages;
  Conf(node).NextLinkedConference.clear();
  if (!global) return "";
  // Each name is offered at most once a pass: skipping them all ends with none.
  const std::size_t names = static_cast<std::size_t>(std::count(m.LinkedConferences.begin(),
                                                                m.LinkedConferences.end(), '\r'));
  for (std::size_t offered = 0; offered < names && !m.LinkedConferences.empty(); ++offered) {
    const std::string name = m.LinkedConferences.substr(0, m.LinkedConferences.find('\r'));
    // Output without stops asks nothing and takes the first name. It stays in the list here, and
    // the join removes it on entering.
    if (node.cycle.terminal.NonStopOutput) {
      SendLine(node, "Joining linked conference " + name);
      Conf(node).NextLinkedConference = name;
      return name;
    }
    // The name is taken out before the question and put back at the end when skipped, so skipping
    // AAA turns "AAA\rBBB\r" into "BBB\rAAA\r" and the next pass offers BBB.
    RemoveConferenceFromList(m.LinkedConferences, name);
    const bool last = m.LinkedConferences.empty();
    node.cycle.OutputLine = "Continue to linked conference " + name + " ([Y],S)kip,A)bort)";
    node.cycle.terminal.PromptTurboKey = node.cycle.terminal.CallerTurboKey ? 1 : 0;
    GetNextAnswer(node);
    if (node.gone()) {
      // A caller lost at the question keeps the link, as he has not decided on it.
      AddConferenceToList(m.LinkedConferences, name);
      return "";
    }
    const std::string answer = UpperCase(TrimBlanks(CurrentAnswer(node)));
    // An empty answer means yes, and N joins as well; other letters skip the conference, except A,
    // which ends the offers.
    const char first = answer.empty() ? 'Y' : answer[0];
    if (first == 'Y' || first == 'N') {
      Conf(node).NextLinkedConference = name;
      return name;
    }
    AddConferenceToList(m.LinkedConferences, name);
    // With no other name left there is nothing to go on to, so skipping the only one ends the
    // global reading just as A does.
    if (first == 'A' || last) {
      m.ReadGlobally = FalseValue;
      return "";
    }
  }
  m.ReadGlobally = FalseValue;
  return "";
}

bool NewsIsCurrent(int year, int month, int day, std::string_view lastOnText) {
  // Only the first eight characters are the date, so a time behind it does no harm. A text that is
  // no date counts the news as current, and so it is shown.
  const std::optional<uint16_t> word = ParseDateText(lastOnText.substr(0, 8));
  if (!word) return true;
  const DosDate last = DecodeDosDate(*word);
  // Both dates become one number in the order year, month, day: 19950312 against 19950310 is
  // current. News of the same day as the last call counts as current too.
  return year * 10000 + month * 100 + day >= last.year * 10000 + last.month * 100 + last.day;
}

}  // namespace morv
