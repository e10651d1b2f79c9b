/*
 * Runs one node of the board as a chain of steps: MainProgram passes an entry to RunEntry, which
 * does that step's work and returns the entry to run next, until Finished comes back. StartUpOnce
 * leads into StartCycle, which resets the call state and the configuration, and NodeSetup then
 * opens the message file and chooses between the console session, a caller already on line and the
 * wait for a call. Steps share their state through node.cycle, where ModeWord carries a wait's
 * request and result and a negative value is turned into an entry by NegativeModeDispatch.
 * Whatever step takes the message-file lock has to release it on every way out.
 */
#include "core/main_program.h"

#include <string>

#include "callers/logon.h"
#include "callers/operator_chat.h"
#include "core/callers_log.h"
#include "core/command_line.h"
#include "core/command_loop.h"
#include "core/config.h"
#include "core/error_handler.h"
#include "core/file_helpers.h"
#include "core/logoff.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "core/node_record.h"
#include "core/node_stop.h"
#include "core/operator_page.h"
#include "core/seams.h"
#include "core/program_exit.h"
#include "core/shared_steps.h"
#include "core/startup.h"
#include "core/time_accounting.h"
#include "files/directory_files.h"
#include "messages/conferences.h"
#include "messages/message_file.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"
#include "platform/port.h"
#include "platform/text.h"
#include "terminal/colours.h"
#include "terminal/modem.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"
#include "terminal/voice.h"
#include "callers/status_line.h"

namespace morv {
namespace {

// Text on the local screen only, whatever the local display was set to.
void ShowLocalOnly(Node& node, const std::string& text) {
  // The flag stays on after the return. ShowNotice, which needs the earlier setting back, saves
  // and restores it around its calls.
  node.cycle.terminal.LocalDisplayOn = true;
  WriteLocalLine(node, text, 1);
}

// A message that ends the program: on the local screen, and on standard error when no
// terminal shows that screen.
void ReportEnd(Node& node, const std::string& text) {
  ShowLocalOnly(node, text);
  ReportToSysop(node.platform.console.get(), text);
}

// The system's own line, then what the sysop needs to mend it: where the read stopped, or
// why the drive map keeps the file from being found.
void ShowConfigurationMissing(Node& node) {
  const CoreState& core = node.cycle.core;
  ReportEnd(node, "Configuration " + core.commandLine.NodeConfigName + " missing/improper format");
  // Only one explanation is given: when the read left an error text, the drive map is not
  // consulted.
  if (!core.ConfigErrorText.empty()) {
    ReportEnd(node, core.ConfigErrorText);
    return;
  }
  for (const std::string& line : node.platform.names->MapTroubleFor(core.commandLine.NodeConfigName)) {
    ReportEnd(node, line);
  }
}

// Does the work that must not be repeated for each call. The default configuration name goes in
// before the parse so that the command tail can replace it, and the node number is claimed before
// the first cycle, so a second copy of the same node ends here without touching the message file.
// StartCycle reads the configuration anew, so the values read here serve this step only.
Entry StartUpOnce(Node& node) {
  CommandLineValues& cl = node.cycle.core.commandLine;
  cl.NodeConfigName = "MORV1.DEF";
  ParseCommandLine(node.commandTail, cl);
  if (cl.LocalWord) node.config.PortName = "COM0";
  node.cycle.ModeWord = -62;
  node.config.BulletinMenuFile.clear();
  ReadNodeConfig(node, cl.NodeConfigName);
  if (node.cycle.ErrorCode > 0) {
    ShowConfigurationMissing(node);
    return Entry::ProgramEnd;
  }
  if (!ClaimNodeNumber(node)) {
    ReportEnd(node, "Node " + cl.NodeText + " is already running on this board");
    return Entry::ProgramEnd;
  }
  return Entry::StartCycle;
}

Entry StartCycle(Node& node) {
  // Nothing of the last call survives but what the node record and the files hold.
  node.files->CloseAll();
  // The parsed command line lives inside the cycle state and is wiped with the rest.
  // node.commandTail lies outside it and survives, which is why later steps can still look for
  // LOCAL in it.
  node.cycle = CycleState{};
  node.config = NodeConfig{};

  InitConstants(node);
  if (node.cycle.ErrorCode == 0) DetectEnvironment(node);
  if (node.cycle.ErrorCode > 0) {
    ShowConfigurationMissing(node);
    return Entry::ProgramEnd;
  }

  CoreState& core = node.cycle.core;
  // Copies of the main board's own limits, taken while node.config still holds the main
  // configuration. A subboard switched in later replaces node.config, but not these.
  core.MainConferenceSecurityFloor = node.config.ConferenceSecurityFloor;
  core.MainMinLogonSecurity = node.config.MinLogonSecurity;

  const CommandLineValues& cl = core.commandLine;
  if (UpperCase(node.config.FrontEndSetting) != "NONE") {
    Double minutes = Val(cl.HandedOverMinutesText);
    // Zero or less means no call was handed over, and the port speed stays as configured. A text
    // of "45" gives 45 minutes, "2.5" gives 2 because halves round to the even number, and "1500"
    // gives -1. The limit is tested before the cast, so a huge number cannot overflow the 16-bit
    // field.
    if (minutes > 0) {
      core.HandedOverMinutes =
          minutes > 1440 ? int16_t{-1} : static_cast<int16_t>(RoundHalfEven(minutes));
      core.HandedOverCall = true;
      if (!node.config.KeepPortSpeed) node.config.PortSpeedText = cl.HandedOverSpeedText;
    }
  }
  if (node.config.FossilInUse) {
    // There is no driver to start here: the port layer is the driver.
    const std::string& port = node.config.PortName;
    // Ports count from zero here, taken from the last character of the name: "COM1" gives 0 and
    // "COM2" gives 1. "COM0" gives -1, the same as an empty name.
    node.cycle.terminal.FossilPort =
        port.empty() ? int16_t{-1} : ToInteger<int16_t>(Val(port.substr(port.size() - 1)) - 1);
  }
  return Entry::NodeSetup;
}

// The node record's part of a cycle start: the sysop's switches are taken over, a call
// that left for a door is recognised, and the node is marked idle.
void TakeOverNodeRecord(Node& node) {
  CoreState& core = node.cycle.core;
  TerminalState& terminal = node.cycle.terminal;
  NodeRecord before;
  UpdateNodeRecord(node, [&](NodeRecord& record) {
    // The copy is made before the setters run. SysopNext and the pending transfer are cleared in
    // the record so that the next cycle does not find them again, yet this cycle still has to act
    // on their old values.
    before = record;
    record.SetSysopNext(0);
    if (node.config.PrinterLogOffAtStart) record.SetPrinterLogOn(0);
    record.SetNodeState(NodeRecord::kIdle);
    record.SetExternalTransferPending(0);
  });
  core.SysopAvailable = before.SysopAvailable() != 0;
  core.PageAlertOn = before.PageAlertOn() != 0;
  core.SysopNext = before.SysopNext() != 0;
  core.PrinterLogOn = !node.config.PrinterLogOffAtStart && before.PrinterLogOn() != 0;
  // Three things must agree before a door return is believed: the record says the caller was out
  // in a door, no speed was handed over, and the command tail has no LOCAL. A fresh call from a
  // front end, or a sysop starting a local session, is therefore not mistaken for the old caller.
  core.ResumingSession = before.OutInDoor() && core.commandLine.HandedOverSpeedText.empty() &&
                         !HasWord(node.commandTail, "LOCAL");
  terminal.EightBitLine = before.EightBitLine() != 0;
  // The record keeps the code with the opposite sign: a stored 9 becomes -9 here.
  terminal.SpeedCode = static_cast<int16_t>(-before.SpeedCode());
  terminal.LocalDisplayOn = before.LocalDisplayOn() != 0;
  if (before.ExternalTransferPending() != 0) {
    core.ExternalTransferPending = true;
    core.ResumedAfterExternal = true;
  }
  // LocalOnlyNode has to be settled by NodeSetup before this line. NodeSetup then reads
  // LocalSession to decide whether to open a port at all.
  core.LocalSession = before.ConsoleSession() || core.LocalOnlyNode;
  if (core.ExternalTransferPending || core.ResumingSession) {
    node.cycle.conference.QuietJoin = true;
    core.ResumedOrExternal = true;
  }
}

// The console session of a local-only node, or of a resumed console call.
void StartConsoleSession(Node& node) {
  CoreState& core = node.cycle.core;
  TerminalState& terminal = node.cycle.terminal;
  // These fixed values replace what TakeOverNodeRecord loaded from the record. No modem reports a
  // speed on the console, so the speed fields get constants that later steps can use like those of
  // a real connection.
  core.LocalSession = true;
  terminal.SpeedCode = -9;
  terminal.ConnectSpeed = 14400;
  terminal.CallerSpeedText = "14400";
  terminal.TransferSpeedIndex = -9;
  terminal.EightBitLine = true;
  terminal.LocalDisplayOn = true;
}

// Node set-up, at every cycle start and (with SubboardFlag) when a subboard's
// configuration is switched in or out with the caller on line.
// The notice screen, on the local screen only, for the first calls of a new board.
void ShowNotice(Node& node) {
  CoreState& core = node.cycle.core;
  // NoticeShown is part of the cycle state, so it guards against a second showing within one
  // cycle, not across calls; the limit of ten calls is kept by the caller of this method. A
  // resumed session skips the notice because its caller is in the middle of a call.
  if (core.NoticeShown || node.config.NoticeSeconds < 1 || core.commandLine.DebugMode ||
      core.ResumingSession)
    return;
  core.NoticeShown = true;
  bool display = node.cycle.terminal.LocalDisplayOn;
  ShowLocalOnly(node, "MORV-PC " + core.VersionText);
  ShowLocalOnly(node, "A new board: this notice shows for its first ten calls.");
  node.cycle.terminal.LocalDisplayOn = display;
  node.platform.clock->SleepMillis(node.config.NoticeSeconds * 1000LL);
}

// Serves two situations. At a cycle start it takes over the node record and may open the port.
// With SubboardFlag set a caller is on line, so the steps that would reset the node, reopen the
// line or show the notice are passed over. The message file stays locked from its opening until
// the event check is done, and each return in between releases the lock first.
Entry NodeSetup(Node& node) {
  CoreState& core = node.cycle.core;
  NodeConfig& config = node.config;
  const bool subboard = node.cycle.messages.SubboardFlag != 0;

  DeriveNodeSetupValues(node);
  if (!subboard && (config.NetworkType == 6 || config.NetworkType == 7)) CreateIbmFlags(node);
  OpenCallersLog(node);
  if (!subboard) {
    // LocalSession is true for this one write only. The old value must come back, since the port
    // opening and the choice of the next entry further down depend on it.
    bool wasLocal = core.LocalSession;
    core.LocalSession = true;
    WriteLocalText(node, "\x1b[00;37;40m");
    core.LocalSession = wasLocal;
    SetHighlightStrings(node, true);  // every call starts without colour
  }

  // The message file. An empty one was created by the open itself: the board has none.
  if (!NodeLockAction(node, LockAction::LockMessageFile)) return Entry::NegativeModeDispatch;
  OpenMessageFile(node);
  // A message file that is there but cannot be written: no call can be kept on this board.
  if (node.cycle.ErrorCode != 0 || OpenedReadOnly(node, 1)) {
    // Kept before the unlock and the calls after it, which work on the same cycle state. The value
    // can be 0 here: a file that opened read-only takes this path without an error code.
    const int error = node.cycle.ErrorCode;
    const std::string& name = node.cycle.messages.MessageFileName;
    NodeLock(node, LockAction::ReleaseMessageFile);
    // On a subboard only the call ends, and the dispatch acts on the ModeWord left behind. On the
    // main board there is nothing to go on with, so the program ends with the reason on the
    // screen.
    if (subboard) {
      EndCallOverFile(node, name, error);
      return Entry::NegativeModeDispatch;
    }
    core.ConfigMissingName = name;
    core.ConfigMissingReason = name + ": " + FileTroubleText(node, name, error);
    return Entry::ConfigMissingExit;
  }
  // An empty file is closed and deleted so that the failed start leaves no message file behind. A
  // subboard comes this way too; RunEntry then turns ConfigMissingExit into the end of the call.
  if (node.files->Lof(1) == 0) {
    node.files->Close(1);
    DeleteFileIfExists(node, node.cycle.messages.MessageFileName);
    NodeLock(node, LockAction::ReleaseMessageFile);
    core.ConfigMissingName = node.cycle.messages.MessageFileName;
    return Entry::ConfigMissingExit;
  }
  ReadCheckpointRecord(node);

  if (!node.cycle.messages.InConference) {
    core.LocalOnlyNode = IsLocalPortName(config.PortName);
    // A node the message file has no record for would write into the message area.
    if (!NodeNumberFits(node)) {
      NodeLock(node, LockAction::ReleaseMessageFile);
      ReportEnd(node, "Node " + core.commandLine.NodeText +
                              " has no node record in " +
                              node.cycle.messages.MessageFileName + ".  Run CONFIG");
      return Entry::ProgramEnd;
    }
    // The date of the last event comes from the node's own record and must reach
    // PrepareTimeAccounting before EventIsDue is asked; otherwise an event that already ran today
    // could be taken as due again.
    NodeRecord own;
    ReadNodeRecord(node, core.NodeRecordNumber, own);
    PrepareTimeAccounting(node, own.LastEventDate());
    if (EventIsDue(node)) {
      NodeLock(node, LockAction::ReleaseMessageFile);
      return Entry::RunEventAndEnd;
    }
  }

  // A subboard switch must not run TakeOverNodeRecord: that would mark the node idle while its
  // caller is still on line. A coming event is only announced here, not run.
  if (subboard) {
    NodeLock(node, LockAction::ReleaseMessageFile);
    WarnOfEvent(node);
    node.cycle.ErrorCode = 0;
  } else {
    NodeLock(node, LockAction::ReleaseMessageFile);
    TakeOverNodeRecord(node);
    if (node.gone()) return Entry::NegativeModeDispatch;
    // Read a second time because the lock was let go in between and other nodes change the
    // checkpoint too. CallerCounter values up to 10 show the notice.
    ReadCheckpointRecord(node);
    if (node.cycle.messages.CallerCounter < 11) ShowNotice(node);
    SpeakPhrase(node, 0);
  }

  ReopenMessageFile(node);
  SizeDirectoryLists(node);
  node.cycle.messages.MaxMessageLines = config.MessageLinesLimit;

  if (!core.LocalSession && !subboard) {
    OpenCallerPort(node, config.PortSpeedText, ",N,8,1");  // a port that cannot open ends the program
  }

  core.SessionAllowedSeconds = Double(config.SessionMinutes) * 60.0;
  core.LogonWordIndex = 1;

  // A resumed call that came over the line does not enter this block, since LocalSession is false
  // for it; it goes on to WaitForCallLoop. On a local-only node a subboard switch does pass
  // through here, then returns to the logged-on caller instead of asking for a name.
  if (core.LocalOnlyNode || (core.ResumingSession && core.LocalSession)) {
    StartConsoleSession(node);
    if (core.ResumingSession) {
      MakeClockText(node);
      node.seams->doors.RestoreSessionAfterDoor(node);
      return Entry::ResumeLogon;
    }
    return subboard ? Entry::ReenterLoggedOnCaller : Entry::LogonNameEntry;
  }
  if (subboard) return Entry::ReenterLoggedOnCaller;
  return Entry::WaitForCallLoop;
}

// ModeWord is the request on the way in, 1 for a fresh wait and 4 to answer again, and the result
// on the way out. For a fresh wait it is 2 just while the status line is drawn, so it must be set
// to firstMode afterwards.
Entry WaitForCallLoop(Node& node, int16_t firstMode) {
  CoreState& core = node.cycle.core;
  if (firstMode == 1) {
    node.cycle.ModeWord = 2;
    ShowStatusLine(node);
  }
  node.cycle.ModeWord = firstMode;
  core.WaitingForCall = true;
  WaitForCall(node);
  // Stopped at the waiting screen: no call to end, the program ends.
  if (node.stopSignal != 0) return Entry::ProgramEnd;
  // Taken at once, before the record calls below can change ModeWord.
  const int16_t result = node.cycle.ModeWord;
  NodeRecord own;
  if (ReadNodeRecord(node, core.NodeRecordNumber, own)) {
    node.cycle.terminal.LocalDisplayOn = own.LocalDisplayOn() != 0;
  }
  // Results 1 to 4 mark the node as on line for the other nodes to see. After 5, 7 or 8 the record
  // keeps the idle state set at the cycle start.
  if (result >= 1 && result <= 4) {
    UpdateNodeRecordInOpenFile(node, [](NodeRecord& record) {
      record.SetNodeState(NodeRecord::kOnLine);
    });
  }
  core.WaitingForCall = false;

  if (node.cycle.ErrorCode > 1) {
    // An error left by the wait is logged, and its result is still acted on: a caller who
    // connected goes to the logon, never straight to the command prompt.
    LogUntrappedError(node, node.cycle.ErrorCode, node.cycle.LineMarker);
    node.cycle.ErrorCode = 0;
  }
  // NegativeModeDispatch reads ModeWord itself, not this copy, so ModeWord must still hold the
  // result here. Results without a case, such as 0 or 6, end the program.
  if (result < 0) return Entry::NegativeModeDispatch;
  switch (result) {
    case 1: return Entry::ResumeLogon;
    case 2: return Entry::AwaitFirstInput;
    case 3: return Entry::LocalLogon;
    case 4: return Entry::EndSession;
    case 5: return Entry::AfterCall;
    case 7: return Entry::RunEventAndEnd;
    case 8: return Entry::NoCallsRecycle;
    default: return Entry::ProgramEnd;
  }
}

// The mode's positive number is left in CommandNumber for the step that follows: -2 gives 2 and
// leads to the operator chat. Modes without a case, such as -4 and -5, end the program.
Entry NegativeModeDispatch(Node& node) {
  const int16_t mode = node.cycle.ModeWord;
  node.cycle.core.CommandNumber = static_cast<int16_t>(-mode);
  switch (mode) {
    case -1: return Entry::EndSession;
    case -2: return Entry::PageOperatorChat;
    case -3: return Entry::AnswerAgain;
    case -6: return Entry::ForcedOff;
    case -7: return Entry::LogonDenied;
    default: return Entry::ProgramEnd;
  }
}

Entry AwaitFirstInput(Node& node) {
  for (;;) {
    // Cleared on each pass so that an earlier result is not taken for a lost carrier. Whatever the
    // line sent before the logon is read and dropped, with the carrier tested again each time; a
    // peek below zero means nothing is waiting and the logon can begin.
    node.cycle.ModeWord = 0;
    TestCarrierAndLog(node);
    if (node.gone()) return Entry::EndSession;
    if (PeekCallerInput(node) < 0) return Entry::LogonDialogue;
    ReadPendingInput(node);
  }
}

Entry MainErrorBlock(Node& node) {
  CycleState& cycle = node.cycle;
  ShowDebugTrap(node);
  // Both the marker and the error must match. If the conference entry reports another outcome than
  // NodeSetup, control falls through and the error is logged like the rest.
  if (cycle.LineMarker == 1905 && cycle.ErrorCode == 63) {
    // A bad record number says nothing about the file's length: the base is kept, and the
    // caller goes back to the main board.
    if (RunConferenceEntry(node, conference_entry::ReturnToMain) ==
        conference_outcome::NodeSetup) {
      cycle.core.ConferenceCommandCode = 0;
      return Entry::ReenterNodeSetup;
    }
  }
  // This one pair is passed over without a log line or a message to the caller. Other errors are
  // logged, and the caller sees the same text before the command loop goes on.
  if (cycle.LineMarker == 4371 && cycle.ErrorCode == 6) return Entry::CommandLoopEntry;
  std::string text = LogUntrappedError(node, cycle.ErrorCode, cycle.LineMarker);
  SendLine(node, text);
  return Entry::CommandLoopEntry;
}

Entry ConfigMissingExit(Node& node) {
  node.platform.console->Clear();
  ReportEnd(node, node.cycle.core.ConfigMissingName + " file missing/invalid.  Run CONFIG");
  // Empty when the message file was merely empty; filled when it could not be opened or written.
  // The pause below keeps the text up for three seconds before the program ends.
  if (!node.cycle.core.ConfigMissingReason.empty()) {
    ReportEnd(node, node.cycle.core.ConfigMissingReason);
  }
  node.platform.clock->SleepMillis(3000);
  return Entry::ProgramEnd;
}

Entry ProgramEnd(Node& node) {
  // The work owed after a stop signal comes first, while the node still holds its locks.
  FinishAfterStopSignal(node);
  DropAllLocks(node);
  return Entry::Finished;
}

}  // namespace

void ShowDebugTrap(Node& node) {
  CycleState& cycle = node.cycle;
  if (!cycle.core.commandLine.DebugMode) return;
  std::string line =
      "DEBUG Trap ERL=" + IntegerText(cycle.LineMarker) + " ERR=" + IntegerText(cycle.ErrorCode);
  PrintLogLine(node, line);
  WriteLocalLine(node, line, 1);
}

const char* EntryName(Entry entry) {
  // There is no default case, so a compiler with switch warnings points out an entry added to the
  // enum but not here. The "?" is reached only by a value outside the enum.
  switch (entry) {
    case Entry::StartUpOnce: return "StartUpOnce";
    case Entry::StartCycle: return "StartCycle";
    case Entry::NodeSetup: return "NodeSetup";
    case Entry::ReenterNodeSetup: return "ReenterNodeSetup";
    case Entry::WaitForCallLoop: return "WaitForCallLoop";
    case Entry::AnswerAgain: return "AnswerAgain";
    case Entry::NegativeModeDispatch: return "NegativeModeDispatch";
    case Entry::RunEventAndEnd: return "RunEventAndEnd";
    case Entry::AwaitFirstInput: return "AwaitFirstInput";
    case Entry::MainErrorBlock: return "MainErrorBlock";
    case Entry::ConfigMissingExit: return "ConfigMissingExit";
    case Entry::ProgramEnd: return "ProgramEnd";
    case Entry::LogonDialogue: return "LogonDialogue";
    case Entry::LogonNameEntry: return "LogonNameEntry";
    case Entry::ResumeLogon: return "ResumeLogon";
    case Entry::LocalLogon: return "LocalLogon";
    case Entry::ReenterLoggedOnCaller: return "ReenterLoggedOnCaller";
    case Entry::LogonDenied: return "LogonDenied";
    case Entry::ForcedOff: return "ForcedOff";
    case Entry::CommandLoopTop: return "CommandLoopTop";
    case Entry::CommandLoopEntry: return "CommandLoopEntry";
    case Entry::PageOperatorChat: return "PageOperatorChat";
    case Entry::GoodbyeCommand: return "GoodbyeCommand";
    case Entry::TimeLimitExceeded: return "TimeLimitExceeded";
    case Entry::SleepDisconnect: return "SleepDisconnect";
    case Entry::EndSession: return "EndSession";
    case Entry::AfterCall: return "AfterCall";
    case Entry::AfterCallSummary: return "AfterCallSummary";
    case Entry::NoCallsRecycle: return "NoCallsRecycle";
    case Entry::LogonBulletinStep: return "LogonBulletinStep";
    case Entry::Finished: return "Finished";
  }
  return "?";
}

// A step does not call the next one but names it, so the stack does not grow however many calls
// the node takes. A new entry needs a case here and in EntryName; a value without one ends the
// program.
Entry RunEntry(Node& node, Entry entry) {
  switch (entry) {
    case Entry::StartUpOnce: return StartUpOnce(node);
    case Entry::StartCycle: return StartCycle(node);
    case Entry::NodeSetup: return NodeSetup(node);
    case Entry::ReenterNodeSetup: {
      Entry next = NodeSetup(node);
      // With a caller on line, a failure that would end the program ends the call instead.
      return next == Entry::ProgramEnd || next == Entry::ConfigMissingExit ? Entry::EndSession
                                                                           : next;
    }
    case Entry::WaitForCallLoop: return WaitForCallLoop(node, 1);
    case Entry::AnswerAgain: return WaitForCallLoop(node, 4);
    case Entry::NegativeModeDispatch: return NegativeModeDispatch(node);
    case Entry::RunEventAndEnd:
      WriteEventMarkerFile(node);
      return Entry::ProgramEnd;
    case Entry::AwaitFirstInput: return AwaitFirstInput(node);
    case Entry::MainErrorBlock: return MainErrorBlock(node);
    case Entry::ConfigMissingExit: return ConfigMissingExit(node);
    case Entry::ProgramEnd: return ProgramEnd(node);
    case Entry::LogonDialogue: return LogonDialogue(node);
    case Entry::LogonNameEntry: return LogonNameEntry(node);
    case Entry::ResumeLogon: return ResumeLogon(node);
    case Entry::LocalLogon: return LocalLogon(node);
    case Entry::ReenterLoggedOnCaller: return ReenterLoggedOnCaller(node);
    case Entry::LogonDenied: return LogonDenied(node);
    case Entry::ForcedOff: return ForcedOff(node);
    case Entry::CommandLoopTop: return CommandLoopTop(node);
    case Entry::CommandLoopEntry: return CommandLoopEntry(node);
    case Entry::PageOperatorChat: return PageOperatorChat(node);
    case Entry::GoodbyeCommand: return GoodbyeCommand(node);
    case Entry::TimeLimitExceeded: return TimeLimitExceeded(node);
    case Entry::SleepDisconnect: return SleepDisconnect(node);
    case Entry::EndSession: return EndSession(node);
    case Entry::AfterCall: return AfterCall(node);
    case Entry::AfterCallSummary: return AfterCallSummary(node);
    case Entry::NoCallsRecycle: return NoCallsRecycle(node);
    case Entry::LogonBulletinStep: return LogonBulletinStep(node);
    case Entry::Finished: return Entry::Finished;
  }
  return Entry::ProgramEnd;
}

int MainProgram(Node& node) {
  Entry entry = Entry::StartUpOnce;
  try {
    while (entry != Entry::Finished) entry = RunEntry(node, entry);
  } catch (const ProgramExit&) {
    // ProgramExit can be thrown from deep inside a step and skips ProgramEnd, so the locks that
    // ProgramEnd would have dropped are dropped here.
    DropAllLocks(node);
  }
  return 0;
}

}  // namespace morv
