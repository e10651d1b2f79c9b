#include "core/logoff.h"

#include <string>

#include "callers/questionnaires.h"
#include "core/callers_log.h"
#include "core/command_translators.h"
#include "core/file_helpers.h"
#include "core/logoff_menu.h"
#include "core/node.h"
#include "core/node_record.h"
#include "core/seams.h"
#include "core/shared_steps.h"
#include "core/time_accounting.h"
#include "files/file_section.h"
#include "platform/dos_files.h"
#include "platform/port.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/modem.h"
#include "terminal/output.h"

namespace morv {
namespace {

constexpr int16_t LeaveCommentEntry = 2;            // the message part's comment to the sysop
constexpr int16_t ProcessTransferResultsCode = 4;   // the file section: an external protocol's results
constexpr int16_t DownloadMarkedFilesCode = 10;     // the file section: download the marked files

// Hang-up by DTR. The output family hands every byte to the line before it returns, so there
// is no driver buffer to wait for here: the goodbye's own wait lets the line drain.
void HangUp(Node& node) {
  Port& port = *node.platform.port;
  const int drop = node.config.DtrDropSeconds;
  port.SetDtr(false);
  WaitSeconds(node, drop);
  port.SetDtr(true);
  WaitSeconds(node, drop);
  SendModemCommandAndWait(node);
}

// The caller's name stays in the record until the next logon.
void SetNodeRecordIdle(Node& node) {
  UpdateNodeRecord(node, [](NodeRecord& record) {
    record.SetResumeMarker(FalseValue);
    record.SetNodeState(NodeRecord::kIdle);
    record.SetExternalTransferPending(FalseValue);
    if (record.ConsoleSession()) record.SetConsoleSession(false);
  });
}

// The after-call work from the lock release on: the line, the node record, the files.
Entry AfterCallFromLockRelease(Node& node) {
  ReleaseLocks(node);
  WriteLocalLine(node, ColourResetText, 1);
  const bool noModem = IsLocalLogon(node) || node.cycle.core.LocalOnlyNode;
  if (!node.cycle.terminal.ModemResetAfterDrop && !noModem) HangUp(node);
  SetNodeRecordIdle(node);
  if (node.files) node.files->CloseAll();
  if (!noModem) node.platform.port->Close();
  if (node.cycle.core.ConfigMissingAfterCall) return Entry::ConfigMissingExit;
  // A node stopped by a signal ends after the call as one that exits after every call.
  return node.config.ExitAfterCall || node.stopSignal != 0 ? Entry::ProgramEnd
                                                           : Entry::StartCycle;
}

Entry AfterCallFrom(Node& node, bool summary) {
  if (summary) {
    // A call that never got as far as its summary line leaves no empty pair in the log.
    if (!node.cycle.core.CallSummaryText.empty()) WriteCallSummary(node);
    SendToCaller(node, ColourResetText);
  }
  return AfterCallFromLockRelease(node);
}

bool AnsweredNo(const Node& node) {
  const TerminalState& t = node.cycle.terminal;
  if (t.WordIndex < 1 || t.WordIndex >= static_cast<int>(t.InputWords.size())) return false;
  const std::string& word = t.InputWords[t.WordIndex];
  if (word.size() >= 4) return false;
  const std::string x = UpperCase(word.substr(0, 3));
  return x == "N" || x == "NO" || x == "A" || x == "Q";
}

}  // namespace

Entry GoodbyeCommand(Node& node) {
  CoreState& core = node.cycle.core;
  for (;;) {
    if (auto next = ProcessTransfersAtLogoff(node)) return *next;
    if (node.gone()) return Entry::NegativeModeDispatch;
    if (!node.cycle.library.MarkedFiles.empty()) {
      MarkedFilesWarning(node);
      if (node.gone()) return Entry::NegativeModeDispatch;
    }
    core.LogoffChosen = false;
    LogoffMenu(node);
    if (node.gone()) return Entry::NegativeModeDispatch;
    switch (core.LogoffChoice) {
      case logoff_choice::BankTime:
        TimeBank(node);
        if (node.gone()) return Entry::NegativeModeDispatch;
        continue;
      case logoff_choice::CommentAndLogoff: {
        core.LogoffChosen = true;
        // The message part's exit 1 (the comment done) comes back as the goodbye command.
        return CallMessageSub(node, LeaveCommentEntry, false, true).value_or(Entry::CommandLoopTop);
      }
      case logoff_choice::Logoff:
        core.LogoffChosen = true;
        return LogoffSequence(node, LogoffStep::TimeCheck);
      default:  // abort
        return Entry::CommandLoopTop;
    }
  }
}

std::optional<Entry> ProcessTransfersAtLogoff(Node& node) {
  if (node.gone()) return std::nullopt;
  HandleTimeUp(node);
  // The time check ends the call by ModeWord -1 with no minutes left; the logoff steps still
  // speak to the caller, unless the line went with the time.
  if (node.cycle.ModeWord != -1 || node.cycle.core.MinutesLeft >= 1) return std::nullopt;
  node.cycle.ModeWord = 0;
  if (CallerGone(node)) return Entry::NegativeModeDispatch;
  const std::string exchange = "XFER" + node.cycle.core.commandLine.NodeId + ".DEF";
  if (FileExists(node, exchange)) {
    CoreState& core = node.cycle.core;
    const int16_t keptCode = core.FileSectionCode;
    SendLine(node, node.cycle.terminal.HighlightColor[10] + node.cycle.terminal.HighlightColor[12] +
                       "Processing files " + "before logging off");
    // The file section itself, not its translator: the results' code is no outcome to act on.
    core.FileSectionCode = ProcessTransferResultsCode;
    RunFileSection(node);
    core.FileSectionCode = keptCode;
  }
  return Entry::TimeLimitExceeded;
}

Entry TimeLimitExceeded(Node& node) {
  WriteCallersLog(node, "Time limit exceeded", LogKind::TimedIfAllEvents);
  SendLine(node, "You have no time left");
  return LogoffSequence(node, LogoffStep::ShowClock);
}

Entry LogoffSequence(Node& node, LogoffStep from) {
  const CallerState& caller = node.cycle.caller;
  const CoreState& core = node.cycle.core;
  if (from == LogoffStep::TimeCheck) {
    if (auto next = ProcessTransfersAtLogoff(node)) return *next;
    if (node.gone()) return Entry::NegativeModeDispatch;
  }
  ShowClock(node);
  if (node.gone()) return Entry::NegativeModeDispatch;
  if (!caller.SysopFlag) {
    // A logoff text per security level.
    const std::string name =
        node.config.HelpFilePrefix + "XMSG" + std::to_string(caller.CallerSecurity) + ".HLP";
    if (ShowDisplayFile(node, name, DisplayStyle::Unstoppable)) {
      WaitSeconds(node, 2);
    }
    if (node.gone()) return Entry::NegativeModeDispatch;
  }
  if (caller.CallerSecurity < node.config.LogoffQuestionnaireSecurity) {
    RunQuestionnaire(node, node.config.LogoffQuestionnaireName);
    if (node.gone()) return Entry::NegativeModeDispatch;
  }
  if (!(core.LocalSession && !core.LocalOnlyNode)) {
    WriteCallersLog(node, "Logged off", LogKind::TimedIfAllEvents);
  }
  PlayTune(node, 4);
  return Entry::EndSession;
}

Entry SleepDisconnect(Node& node) {
  WriteCallersLog(node, "Sleep Disconnect", LogKind::TimedIfAllEvents);
  node.cycle.messages.SubboardFlag = false;
  return Entry::EndSession;
}

Entry EndSession(Node& node) {
  CoreState& core = node.cycle.core;
  MessageState& messages = node.cycle.messages;
  const TerminalState& t = node.cycle.terminal;
  SplitElapsedTime(node);
  ReleaseLocks(node);
  bool gone = node.gone();
  if (!(core.FileSectionCode == 6 || core.MessageSubResult == 12 || core.LogoffChosen)) {
    node.cycle.ModeWord = 0;
    gone = CallerGone(node);
  }
  if (!gone) {
    if (node.cycle.conference.ConferenceName == core.MainBoardName) core.LogoffChosen = true;
    if (!core.LogoffChosen && messages.SubboardFlag && !t.TimedOut && !t.AutoLogoffRequested) {
      // The subboard's time is up, not the call: back to the main board.
      if (node.cycle.caller.CallerRecordNumber >= 1) SaveCallerAtLogoff(node, false);
      node.cycle.conference.NextLinkedConference = "M";
      SendLine(node, "Time limit exceeded in " + node.cycle.conference.ConferenceName);
      messages.SubboardFlag = false;
      return Entry::CommandLoopTop;
    }
  }
  SaveCallerAtLogoff(node, true);
  return Entry::AfterCall;
}

Entry AfterCall(Node& node) {
  const CallerState& caller = node.cycle.caller;
  const CoreState& core = node.cycle.core;
  bool summary;
  if (caller.SysopFlag && core.LocalSession && !core.LocalOnlyNode) {
    summary = false;
  } else {
    // No summary for a registration that did not finish.
    summary = !((caller.CallerRecordNumber == 0 && node.config.NewCallersRegister) ||
                caller.NewCallerLogon);
  }
  return AfterCallFrom(node, summary);
}

Entry AfterCallSummary(Node& node) {
  SaveCallerWithoutGoodbye(node);
  return AfterCallFrom(node, true);
}

Entry NoCallsRecycle(Node& node) {
  WriteCallersLog(node, "No calls.  Recycling.", LogKind::TimedIfAllEvents);
  return AfterCallFromLockRelease(node);
}

void MarkedFilesWarning(Node& node) {
  TerminalState& t = node.cycle.terminal;
  node.cycle.OutputLine.clear();
  SendLineEnds(node, 1);
  node.cycle.OutputLine = "You have Files MARKED for Download.";
  SendAlertLine(node);
  SendLineEnds(node, 1);
  node.cycle.OutputLine = t.TextColor[1] + "Download before exiting [Y]" + t.TextColor[1] + ",N " +
                          t.NormalColor;
  node.cycle.ModeWord = 1;
  GetNextAnswer(node);
  if (node.gone() || AnsweredNo(node)) return;
  SaveRestoreAnswers(node, 1);
  if (t.WordIndex >= 1 && t.WordIndex < static_cast<int>(t.InputWords.size())) {
    t.InputWords[t.WordIndex] = "M";
  }
  t.WordLimit = t.WordIndex;
  FileSectionCommand(node, DownloadMarkedFilesCode);
  SaveRestoreAnswers(node, 2);
}

}  // namespace morv
