/*
 * Dispatches the message operations by number and carries out the mail check, the kill command and
 * the menu file choice itself. RunMessageCommand takes the entry from MessageCommandCode, runs one
 * handler and puts the handler's exit code back into the same field. The handlers rely on the
 * MessageIndex that CheckPersonalMail builds by walking the message file from its first header to
 * the next free record; LoadMessageIndex reuses that index as long as the file name is unchanged.
 * After prompts and output the handlers ask GoneExit whether the caller is still there and pass a
 * nonzero code straight up.
 */
#include "messages/message_commands.h"

#include <algorithm>

#include "callers/logon_checks.h"
#include "callers/security.h"
#include "core/command_lookup.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "core/seams.h"
#include "core/shared_steps.h"
#include "core/time_accounting.h"
#include "messages/conferences.h"
#include "messages/line_editor.h"
#include "messages/message_dialogue.h"
#include "messages/message_entry.h"
#include "messages/message_reader.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {

namespace {

constexpr int NumbersPerLine = 15;

// Numbers listed 15 to a line, with the page pause after each full line.
class NumberLister {
 public:
  explicit NumberLister(Node& node) : node_(node) {}
  void Add(const std::string& field) {
    // The field goes out with no line end, so the line grows until the fifteenth number, or an End
    // call, closes it.
    SendLineWithEnds(node_, field, 0);
    if (++onLine_ == NumbersPerLine) End();
  }
  void End() {
    // Nothing is pending after a full line or before the first Add, so a second End prints no
    // empty line and no extra pause.
    if (onLine_ == 0) return;
    onLine_ = 0;
    SendLineEnds(node_, 1);
    PauseForMore(node_, "", false, true, false);
  }

 private:
  Node& node_;
  int onLine_ = 0;
};

}  // namespace

// Copies what the message rules need out of the node's state. An empty LogonCallerName falls back
// to CallerName, and an alias counts as active when the two names differ: logged on as JANE ROE
// but now called NIGHT OWL gives AliasesActive true.
MessageCaller MessageCallerOf(const Node& node) {
  const CallerState& c = node.cycle.caller;
  MessageCaller caller;
  caller.LogonCallerName = c.LogonCallerName.empty() ? c.CallerName : c.LogonCallerName;
  caller.CallerName = c.CallerName;
  caller.AliasesActive = caller.LogonCallerName != caller.CallerName;
  caller.SysopFlag = c.SysopFlag != 0;
  caller.CallerIsSysopByName = c.SysopNameLogon;
  caller.SysopFullName = node.cycle.core.SysopFullName;
  caller.IsNewCaller = c.IsNewCaller != 0;
  caller.CallerSecurity = c.CallerSecurity;
  caller.ExpertMode = c.ExpertMode;
  return caller;
}

int16_t GoneExit(const Node& node) { return node.cycle.ModeWord < 0 ? message_exit::NegativeMode : 0; }

// The violation text must be in place before RecordSecurityViolation runs. When a lock-out is
// pending afterwards, the caller's security is written to his record before the call ends with 11.
int16_t RecordViolation(Node& node, const std::string& what) {
  node.cycle.caller.ViolationText = what;
  RecordSecurityViolation(node);
  if (node.cycle.caller.LockOutPending != 0) {
    WriteCallerSecurity(node);
    return message_exit::LockedOut;
  }
  return GoneExit(node);
}

int16_t CheckTimeLeft(Node& node) {
  HandleTimeUp(node);
  if (!node.gone()) return 0;
  // Both ways of going look alike to gone(), so the minutes left decide between 12 and 7.
  return node.cycle.core.MinutesLeft <= 0 ? message_exit::TimeUp : message_exit::NegativeMode;
}

int16_t LockMessageFile(Node& node) {
  // A lock another node will not give up ends the call (the caller's record is saved),
  // never the program.
  if (!NodeLockAction(node, LockAction::LockMessageFile)) return message_exit::NegativeMode;
  return 0;
}

void ReleaseMessageFile(Node& node) {
  // The release may set ErrorCode itself; the value from before it is put back so that the outcome
  // of the caller's own file work survives.
  const int error = node.cycle.ErrorCode;
  NodeLock(node, LockAction::ReleaseMessageFile);
  node.cycle.ErrorCode = error;
}

void ShowMessageBaseLine(Node& node) {
  const TerminalState& t = node.cycle.terminal;
  SendLine(node, t.HighlightColor[6] + node.cycle.conference.ConferenceName + t.TextColor[4] +
                     " Message base" + t.NormalColor);
}

std::string FirstAnswerWord(const Node& node) {
  const TerminalState& t = node.cycle.terminal;
  if (t.InputWordCount <= 0) return "";
  return UpperCase(TrimBlanks(CurrentAnswer(node)));
}

// Rebuilds the index in one pass over the file and collects the two mail lists on the way, then
// prints them. The quiet form stops after the index. Early returns before the end of the walk
// leave IndexBuilt false, so a half-filled index is not reused by LoadMessageIndex.
int16_t CheckPersonalMail(Node& node, bool quiet, bool newMailOnly) {
  MessageState& m = node.cycle.messages;
  CallerState& c = node.cycle.caller;
  // With an external transfer pending the mail list is suppressed, whatever the caller of this
  // function asked for.
  if (node.cycle.core.ExternalTransferPending) quiet = true;
  m.IndexBuilt = false;
  OpenMessageFile(node);
  // Error 64 on opening sends the caller through the ReturnToMain conference entry instead of
  // ending with a file error; the error is cleared first so that it is not taken for one of the
  // steps that follow.
  if (node.cycle.ErrorCode == 64) {
    node.cycle.ErrorCode = 0;
    RunConferenceEntry(node, conference_entry::ReturnToMain);
    return GoneExit(node);
  }
  if (node.cycle.ErrorCode != 0) {
    node.cycle.LineMarker = 1905;
    return message_exit::FileError;
  }
  // The name is remembered with the index, because LoadMessageIndex compares it with the current
  // file after a conference change.
  m.IndexedMessageFile = m.MessageFileName;
  SendLineWithEnds(node, quiet ? "Loading messages"
                               : "Checking messages in " + node.cycle.core.CurrentBoardName,
                   0);
  if (const int16_t gone = GoneExit(node)) return gone;
  // The checkpoint supplies the limits of the walk below, so it has to be read before the loop
  // starts.
  ReadCheckpointRecord(node);
  m.MessageIndex.clear();
  m.MessageCount = 0;

  const MessageCaller caller = MessageCallerOf(node);
  struct Listed {
    std::string field;
    bool unread;
  };
  std::vector<Listed> listed;
  std::vector<std::string> left;
  int16_t spinner = 0;
  // The position is 64 bits wide, so adding a large stored record count cannot overflow it before
  // the loop condition is tested.
  int64_t r = m.FirstHeaderRecord;
  while (r < m.NextFreeRecord) {
    ShowSpinner(node, spinner);
    if (CallerGone(node)) return message_exit::CallerGone;
    const int32_t first = static_cast<int32_t>(r);
    if (!ReadMessageRecord(node, first)) {
      node.cycle.LineMarker = 1905;
      return message_exit::FileError;
    }
    // Columns 117-120 hold the number of records the message takes, headers and text together. The
    // count is read before ChooseCallerHeader, since the header is afterwards taken from the same
    // shared buffer.
    const std::optional<int32_t> parsed =
        ParseStoredNumber(m.MessageRecordBuffer.Text(117, 4));
    if (!parsed) {
      node.cycle.LineMarker = 1905;
      return message_exit::FileError;
    }
    // A stored zero or negative count would keep the walk on one record for good, so at least one
    // record is stepped over. With a count of 5 at record 10 the next message is looked for at
    // record 15.
    const int32_t count = std::max<int32_t>(1, *parsed);
    const ChosenHeader chosen = ChooseCallerHeader(node, first, caller);
    const Record& header = m.MessageRecordBuffer;
    // A killed message still takes up its records and is stepped over, but it enters neither the
    // index nor the lists.
    if (header.Byte(116) != kKilledMark) {
      const int32_t number = HeaderNumber(header);
      m.MessageIndex.push_back({first, number});
      if (!quiet) {
        // Mail is listed when it is addressed to the caller, its security is within his, and it is
        // newer than LastMessageRead or old mail is wanted too. With LastMessageRead 10, message 8
        // is old, message 12 is new, and newMailOnly leaves just 12.
        if (chosen.parties.toCaller &&
            HeaderSecurity(header, node.config.MinLogonSecurity) <= c.CallerSecurity &&
            (!newMailOnly || number > c.LastMessageRead)) {
          listed.push_back({header.Text(1, 5), number > c.LastMessageRead});
        }
        // Messages the caller wrote are collected without the security and newness tests.
        if (chosen.parties.fromCaller) left.push_back(header.Text(1, 5));
      }
    }
    r += count;
  }
  // The count comes from the index, so it covers the messages that are not killed.
  m.MessageCount = static_cast<int32_t>(m.MessageIndex.size());
  m.LowestMessageNumber = m.MessageIndex.empty() ? 0 : m.MessageIndex.front().number;
  m.IndexBuilt = true;
  SendLineEnds(node, 1);
  if (const int16_t gone = GoneExit(node)) return gone;
  if (quiet) return 0;

  NumberLister lister(node);
  int heading = 0;  // 1 new, 2 old
  for (const Listed& item : listed) {
    // A heading is printed whenever the kind changes from the item before. Messages 8 and 12 with
    // LastMessageRead 10 give the old heading, 8, the new heading, 12. End is called first so that
    // a part-filled line is closed above the heading.
    const int wanted = item.unread ? 1 : 2;
    if (wanted != heading) {
      lister.End();
      SendLineEnds(node, 1);
      SendLine(node, item.unread ? "New mail for you (* = Private)"
                                 : "Old mail for you (* = Private)");
      heading = wanted;
    }
    lister.Add(item.field);
    if (const int16_t gone = GoneExit(node)) return gone;
  }
  lister.End();
  if (listed.empty()) {
    SendLine(node, "Sorry, " + c.CallerFirstName + ", No " + (newMailOnly ? "NEW " : "") +
                       "mail for you");
  }
  if (!left.empty() && node.config.ListMailYouLeft != 0) {
    SendLine(node, "Mail you left");
    for (const std::string& field : left) lister.Add(field);
    lister.End();
    // The hint appears just for callers whose security allows the kill command.
    if (c.CallerSecurity >= node.config.CommandSecurity[command::KillMessages]) {
      SendLine(node, "Please K)ill your old messages");
    }
  }
  if (const int16_t gone = GoneExit(node)) return gone;
  if (!c.ExpertMode) {
    SendLineEnds(node, 1);
    PauseForMore(node, "", false, false, false);
  }
  return GoneExit(node);
}

int16_t LoadMessageIndex(Node& node) {
  MessageState& m = node.cycle.messages;
  // The index counts only for the file it was built from. The file is opened and the checkpoint
  // read again even then, so the record limits and message numbers are fresh.
  if (m.IndexBuilt && m.IndexedMessageFile == m.MessageFileName) {
    ReopenMessageFile(node);
    ReadCheckpointRecord(node);
    return GoneExit(node);
  }
  return CheckPersonalMail(node, true, false);
}

int16_t CheckMailAtLogon(Node& node, bool quiet, bool newMailOnly) {
  // Non-stop output and a quiet join skip the check altogether, the automatic one included.
  if (node.cycle.terminal.NonStopOutput || node.cycle.conference.QuietJoin != 0) return 0;
  if (!quiet) {
    const bool yes = AskYesNo(
        node, "Check mail in " + node.cycle.conference.ConferenceName + " ([Y],N)", true, true);
    if (const int16_t gone = GoneExit(node)) return gone;
    if (!yes) return 0;
  }
  return CheckPersonalMail(node, quiet, newMailOnly);
}

// Asks for message numbers until an empty answer, a lost caller or a set KillAnswer ends it.
// Numbers taken from the marked list are worked off before the question is asked again.
int16_t KillMessages(Node& node) {
  MessageState& m = node.cycle.messages;
  TerminalState& t = node.cycle.terminal;
  SendLineEnds(node, 1);
  bool loaded = false;
  std::vector<std::string> marked;  // the marked numbers, taken before any further answer
  TerminalMessageDialogue dialogue;
  for (;;) {
    std::string word;
    // Marked numbers wait in a vector of their own, so the answers typed to the kill questions
    // cannot overwrite them.
    if (!marked.empty()) {
      word = marked.front();
      marked.erase(marked.begin());
    } else {
      t.PromptTurboKey = 0;
      node.cycle.OutputLine = std::string("Msg #(s) to Kill") +
                              (m.MarkedMessages.empty() ? "" : ", M)arked") + " ([ENTER] quits)";
      GetNextAnswer(node);
      if (const int16_t gone = GoneExit(node)) return gone;
      word = FirstAnswerWord(node);
      if (word.empty()) return 0;
    }
    // The index is loaded after the first real answer, so a caller who quits at once does not wait
    // for it.
    if (!loaded) {
      if (const int16_t code = LoadMessageIndex(node)) return code;
      loaded = true;
    }
    if (word == "M" && !m.MarkedMessages.empty()) {
      // The list is copied and cleared before the kills, and split at carriage returns: 12,
      // return, 15, return gives 12 and 15. Empty pieces are dropped, and a last number without a
      // return still counts.
      std::string list = m.MarkedMessages;
      m.MarkedMessages.clear();
      std::size_t start = 0;
      while (start < list.size()) {
        std::size_t end = list.find('\r', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) marked.push_back(list.substr(start, end - start));
        start = end + 1;
      }
      continue;
    }
    const std::optional<int32_t> number = ParseStoredNumber(word);
    // Signs, letters and points are refused here even where the number parser would accept them;
    // the question is then asked again.
    if (!number || word.find_first_not_of(" 0123456789") != std::string::npos) continue;
    ReopenMessageFile(node);
    if (const int16_t gone = GoneExit(node)) return gone;
    // KillAnswer is cleared before the kill so that the test below sees a value set during this
    // one.
    t.KillAnswer = false;
    KillMessage(node, *number, m.MessageCount, MessageCallerOf(node), dialogue);
    if (const int16_t gone = GoneExit(node)) return gone;
    if (t.KillAnswer) return 0;
  }
}

void SelectMenuInterface(Node& node) {
  TerminalState& t = node.cycle.terminal;
  // The default menu is taken when none is current or a subboard is active. Without a configured
  // name it is MAIN.PUI in the directory of the node's configuration file: C:\BBS\NODE1.DEF gives
  // C:\BBS\MAIN.PUI, and a name without a path gives plain MAIN.PUI.
  if (t.CurrentMenuFile.empty() || node.cycle.messages.SubboardFlag != 0) {
    std::string name = node.config.MainMenuFile;
    if (name.empty()) {
      const std::string& configName = node.cycle.core.commandLine.NodeConfigName;
      const std::size_t slash = configName.find_last_of("\\/:");
      name = (slash == std::string::npos ? "" : configName.substr(0, slash + 1)) + "MAIN.PUI";
    }
    t.CurrentMenuFile = name;
  }
  t.MenuMode = FileExists(node, t.CurrentMenuFile);
  // Menu mode and the file name go together: when the file is missing the name is emptied, so the
  // next call starts from the default again.
  if (!t.MenuMode) t.CurrentMenuFile.clear();
  t.LoadedMenuFile.clear();
}

void RunMessageCommand(Node& node, bool quiet, bool logOffAfter, bool newMailOnly,
                       bool marginCommand) {
  CoreState& s = node.cycle.core;
  TerminalState& t = node.cycle.terminal;
  // The word table is brought up to its full size before any handler reads stacked answers from
  // it; a longer table is left as it is.
  if (static_cast<int>(t.InputWords.size()) < WorkArraySize + 2) {
    t.InputWords.resize(WorkArraySize + 2);
  }
  const int16_t entry = s.MessageCommandCode;
  // Entry and exit codes share this field and overlap in value, so the entry is taken out and the
  // field zeroed before a handler runs.
  s.MessageCommandCode = 0;
  int16_t exitCode = 0;
  switch (entry) {
    case 1:
    case message_entry::LeaveComment:
    case message_entry::LeaveForgottenPasswordComment: {
      EntryRequest request;
      request.kind = entry == message_entry::LeaveForgottenPasswordComment
                         ? EntryRequest::Kind::ForgottenPasswordComment
                         : EntryRequest::Kind::Comment;
      exitCode = RunMessageEntry(node, request);
      break;
    }
    case message_entry::EnterMessage: {
      EntryRequest request;
      exitCode = RunMessageEntry(node, request);
      break;
    }
    case message_entry::SetRightMargin:
      exitCode = SetRightMargin(node);
      (void)marginCommand;  // as a command of its own the margin question ends the entry
      break;
    case message_entry::KillMessages:
      exitCode = KillMessages(node);
      break;
    case message_entry::CheckPersonalMail:
      exitCode = CheckPersonalMail(node, quiet, newMailOnly);
      break;
    case message_entry::ReadMessages:
    case message_entry::ScanMessages:
    case message_entry::ScanSubjects:
    case message_entry::ResumeReading:
      exitCode = RunReader(node, entry);
      break;
    case message_entry::SelectMenuInterface:
      SelectMenuInterface(node);
      break;
    case message_entry::CheckMailAtLogon:
      exitCode = CheckMailAtLogon(node, quiet, newMailOnly);
      break;
    default:
      break;
  }
  // A handler's own code wins. After a normal end a lost caller gives 7, and the requested log-off
  // gives 1 just when he is still there; the order of the two lines settles that.
  if (exitCode == 0 && node.gone()) exitCode = message_exit::NegativeMode;
  if (exitCode == 0 && logOffAfter) exitCode = message_exit::LogOff;
  s.MessageCommandCode = exitCode;
}

}  // namespace morv
