#include "core/logoff.h"

#include <string>

#include "core/file_helpers.h"
#include "core/logoff_menu.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "platform/dos_files.h"
#include "platform/port.h"
#include "platform/text.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {
namespace {

void LogLine(Node& node, const std::string& text, int kind) {
  if (node.seams.writeCallersLog) {
    node.seams.writeCallersLog(node, text, kind);
  } else if (node.terminalHooks.WriteCallersLog) {
    node.terminalHooks.WriteCallersLog(node, text, kind);
  }
}

// The locks a session may still hold, so that other nodes are not kept waiting by a caller
// who is gone.
void ReleaseHeldLocks(Node& node) {
  const CoreState& core = node.cycle.core;
  if (core.MessageFileLocked) NodeLock(node, lock_action::ReleaseMessageFile);
  if (core.UserFileLocked) NodeLock(node, lock_action::ReleaseUserFile);
  if (core.UserBlockLocked) NodeLock(node, lock_action::ReleaseUserBlock);
}

// The after-call modem command and the 3 seconds the modem is given for it.
void SendModemCommandAndWait(Node& node) {
  if (!node.seams.sendModemCommand) return;
  node.seams.sendModemCommand(node, node.config.ModemAfterCallCommand);
  WaitOnClock(node, 3);
}

// Hang-up by DTR. The output family hands every byte to the line before it returns, so there
// is no driver buffer to wait for here: the goodbye's own wait lets the line drain.
void HangUp(Node& node) {
  Port& port = *node.platform.port;
  const int drop = node.config.DtrDropSeconds;
  port.SetDtr(false);
  WaitOnClock(node, drop);
  port.SetDtr(true);
  WaitOnClock(node, drop);
  SendModemCommandAndWait(node);
}

void SetNodeRecordIdle(Node& node) {
  if (!node.seams.updateNodeRecord) return;
  node.seams.updateNodeRecord(node, [](Record& record) {
    record.SetText(40, 2, " 0");
    record.SetByte(57, 'I');
    record.SetText(72, 2, " 0");
    if (record.Text(101, 2) == "\r\r") record.SetText(101, 2, " 0");
  });
}

// Steps 2 to 5 of the after-call work.
Entry AfterCallFromLockRelease(Node& node) {
  ReleaseHeldLocks(node);
  WriteLocalLine(node, ColourResetText, 1);
  const bool noModem = IsLocalLogon(node) || node.cycle.core.LocalOnlyNode;
  if (!node.cycle.terminal.ModemResetAfterDrop && !noModem) HangUp(node);
  SetNodeRecordIdle(node);
  if (node.files) node.files->CloseAll();
  if (!noModem) node.platform.port->Close();
  return node.config.ExitAfterCall ? Entry::ProgramEnd : Entry::StartCycle;
}

Entry AfterCallFrom(Node& node, bool summary) {
  if (summary) {
    // A call that never got as far as its summary line leaves no empty pair in the log.
    if (!node.cycle.core.CallSummaryText.empty() && node.seams.writeCallSummary) {
      node.seams.writeCallSummary(node);
    }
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
    core.LogoffChosen = FalseValue;
    LogoffMenu(node);
    if (node.gone()) return Entry::NegativeModeDispatch;
    switch (core.LogoffChoice) {
      case logoff_choice::BankTime:
        if (node.seams.timeBank) node.seams.timeBank(node);
        if (node.gone()) return Entry::NegativeModeDispatch;
        continue;
      case logoff_choice::CommentAndLogoff: {
        core.LogoffChosen = TrueValue;
        // The message part's exit 1 (the comment done) comes back as the goodbye command.
        std::optional<Entry> next;
        if (node.seams.callMessageSub) next = node.seams.callMessageSub(node, 2, true);
        return next.value_or(Entry::CommandLoopTop);
      }
      case logoff_choice::Logoff:
        core.LogoffChosen = TrueValue;
        return LogoffSequence(node, LogoffStep::TimeCheck);
      default:  // abort
        return Entry::CommandLoopTop;
    }
  }
}

std::optional<Entry> ProcessTransfersAtLogoff(Node& node) {
  if (!node.seams.handleTimeUp || !node.seams.handleTimeUp(node)) return std::nullopt;
  // The time check ends the call by ModeWord -1; the logoff steps still speak to the caller.
  if (node.cycle.ModeWord == -1) node.cycle.ModeWord = 0;
  const std::string exchange = "XFER" + node.cycle.core.commandLine.NodeId + ".DEF";
  if (FileExists(node, exchange)) {
    CoreState& core = node.cycle.core;
    const int16_t keptCode = core.FileSectionCode;
    SendLine(node, node.cycle.terminal.HighlightColor[10] + node.cycle.terminal.HighlightColor[12] +
                       "Processing files " + "before logging off");
    if (node.seams.fileSectionCommand) node.seams.fileSectionCommand(node, 4);
    core.FileSectionCode = keptCode;
  }
  return Entry::TimeLimitExceeded;
}

Entry TimeLimitExceeded(Node& node) {
  LogLine(node, "Time limit exceeded", 1);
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
  if (node.seams.showClock) node.seams.showClock(node);
  if (node.gone()) return Entry::NegativeModeDispatch;
  if (!caller.SysopFlag) {
    // A logoff text per security level.
    const std::string name =
        node.config.HelpFilePrefix + "XMSG" + std::to_string(caller.CallerSecurity) + ".HLP";
    if (node.seams.showDisplayFile && node.seams.showDisplayFile(node, name, false)) {
      WaitOnClock(node, 2);
    }
    if (node.gone()) return Entry::NegativeModeDispatch;
  }
  if (caller.CallerSecurity < node.config.LogoffQuestionnaireSecurity &&
      node.seams.runQuestionnaire) {
    node.seams.runQuestionnaire(node, node.config.LogoffQuestionnaireName);
    if (node.gone()) return Entry::NegativeModeDispatch;
  }
  if (!(core.LocalSession && !core.LocalOnlyNode)) LogLine(node, "Logged off", 1);
  if (node.seams.playTune) node.seams.playTune(node, 4);
  return Entry::EndSession;
}

Entry SleepDisconnect(Node& node) {
  LogLine(node, "Sleep Disconnect", 1);
  node.cycle.messages.SubboardFlag = FalseValue;
  return Entry::EndSession;
}

Entry EndSession(Node& node) {
  CoreState& core = node.cycle.core;
  MessageState& messages = node.cycle.messages;
  const TerminalState& t = node.cycle.terminal;
  if (node.seams.splitElapsedTime) node.seams.splitElapsedTime(node);
  ReleaseHeldLocks(node);
  bool gone = node.gone();
  if (!(core.FileSectionCode == 6 || core.MessageSubResult == 12 || core.LogoffChosen)) {
    node.cycle.ModeWord = 0;
    gone = CallerGone(node);
  }
  if (!gone) {
    if (messages.ConferenceName == core.MainBoardName) core.LogoffChosen = TrueValue;
    if (!core.LogoffChosen && messages.SubboardFlag && !t.TimedOut && !t.AutoLogoffRequested) {
      // The subboard's time is up, not the call: back to the main board.
      if (node.cycle.caller.CallerRecordNumber >= 1) SaveCallerAtLogoff(node, false);
      messages.NextLinkedConference = "M";
      SendLine(node, "Time limit exceeded in " + messages.ConferenceName);
      messages.SubboardFlag = FalseValue;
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
  LogLine(node, "No calls.  Recycling.", 1);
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
  if (node.seams.fileSectionCommand) node.seams.fileSectionCommand(node, 10);
  SaveRestoreAnswers(node, 2);
}

std::optional<Entry> RunLogoffEntry(Node& node, Entry entry) {
  switch (entry) {
    case Entry::GoodbyeCommand:
      return GoodbyeCommand(node);
    case Entry::TimeLimitExceeded:
      return TimeLimitExceeded(node);
    case Entry::SleepDisconnect:
      return SleepDisconnect(node);
    case Entry::EndSession:
      return EndSession(node);
    case Entry::AfterCall:
      return AfterCall(node);
    case Entry::AfterCallSummary:
      return AfterCallSummary(node);
    case Entry::NoCallsRecycle:
      return NoCallsRecycle(node);
    default:
      return std::nullopt;
  }
}

}  // namespace morv
