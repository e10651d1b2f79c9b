/*
 * Maps the sysop's console keys to actions on the running node: ending it, a shell, status flags,
 * the caller's level and time, chat and forced log-off. HandleSysopKey takes a key or a request
 * left in ModeWord, translates it with SysopKeyNumber and passes the number to RunSysopKey.
 * Actions that end something do not unwind themselves; they leave a negative ModeWord for the code
 * above to act on. The profile display and the notify list, which alerts the sysop to listed
 * callers, use the same console and status line.
 */
#include "callers/sysop_keys.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <string>

#include "callers/operator_chat.h"
#include "callers/security.h"
#include "callers/status_line.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/node_record.h"
#include "core/seams.h"
#include "core/section_prompts.h"
#include "platform/child_process.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "core/time_accounting.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/real.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/modem.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"

namespace morv {

namespace {

// Key numbers with their own rules.
enum Key : int {
  // The order matters: 1 to 10 are computed directly from the function-key codes, and
  // HandleSysopKey treats every number from kChat up as a key not to be run while waiting for a
  // call.
  kEndNode = 1, kDos = 2, kPrinterLog = 3, kPageAlert = 4, kRestartWait = 5,
  kAvailable = 6, kSysopNext = 7, kPrivileges = 8, kSnoop = 9, kChat = 10,
  kLockOut = 11, kProfile = 12, kLevelUp = 13, kLevelDown = 14, kClearScreen = 15,
  kMinuteLess = 16, kMinuteMore = 17, kLevelUp5 = 18, kLevelDown5 = 19,
  kFiveLess = 20, kFiveMore = 21, kSysopNeeds = 22, kUnwanted = 23, kLineChat = 24,
};

// The caller can still be acted on: at the console, or the carrier is up.
bool CallerThere(Node& node) { return IsLocalLogon(node) || CarrierNow(node); }

// A message on the status row for `seconds`, then the status line again.
void StatusRowMessage(Node& node, const std::string& text, Double seconds) {
  node.platform.console->WriteStatusLine(text);
  // With 0 seconds the message stays until something else draws the row.
  if (seconds > 0) {
    WaitSeconds(node, seconds);
    RedrawStatusLine(node);
  }
}

// Setting ModeWord to 0 for the drawing makes ShowStatusLine rebuild the flags even when the mode
// was 2. A negative ModeWord is a pending exit and is left as it is, and if the node is gone after
// the drawing, the old mode is not put back over the new one.
void Redraw(Node& node) {
  const int16_t entry = node.cycle.ModeWord;
  if (entry >= 0) node.cycle.ModeWord = 0;  // the flag part is rebuilt
  ShowStatusLine(node);
  if (!node.gone()) node.cycle.ModeWord = entry;
}

// The node number is part of the name, so nodes that share a log directory have separate markers:
// node 1 gets MVF11.DEF.
std::string NodeMarkerName(Node& node) {
  return DosDirectoryPart(node.config.CallersLogName) + "MVF1" +
         node.cycle.core.commandLine.NodeText + ".DEF";
}

void EndNode(Node& node) {
  if (CallerThere(node)) return;
  const std::string name = NodeMarkerName(node);
  OpenFileForOutput(node, name);
  // A failed open skips only the marker line; the close and the choice of exit below still run.
  if (node.cycle.ErrorCode == 0) WriteTextLine(node, 2, EventMarkerLine(name), false);
  NodeFiles(node).Close(2);
  if (node.cycle.core.ResumingSession) {
    node.cycle.ModeWord = -4;
    return;
  }
  const std::string& port = node.config.PortName;
  // Judged by the last character of the port name: COM0 means no line to reset, COM1 means there
  // is one. An empty name counts as having a line.
  const bool localOnly = !port.empty() && port.back() < '1';
  if (!localOnly) ResetLineAfterCall(node);
  node.cycle.ModeWord = -5;
}

// The toggle writer: the flag goes to its two columns of this node's record.
void StoreNodeFlag(Node& node, int key) {
  CoreState& core = node.cycle.core;
  const TerminalState& t = node.cycle.terminal;
  if (t.LocalDisplayOn) Redraw(node);
  if (node.cycle.messages.InConference) {
    if (!IsLocalLogon(node)) {
      node.platform.console->WriteStatusLine("Cannot change status during Conference!");
    }
    return;
  }
  // Reads the flag after the caller of this has flipped it, and turns it into the record's form,
  // -1 for on and 0 for off.
  const int16_t flag = [&]() -> bool {
    switch (key) {
      case kPrinterLog: return core.PrinterLogOn;
      case kPageAlert: return core.PageAlertOn;
      case kAvailable: return core.SysopAvailable;
      case kSysopNext: return core.SysopNext;
      default: return t.LocalDisplayOn;
    }
  }() ? -1 : 0;
  UpdateNodeRecord(node, [&](NodeRecord& record) {
    switch (key) {
      case kPrinterLog: record.SetPrinterLogOn(flag); break;
      case kPageAlert: record.SetPageAlertOn(flag); break;
      case kAvailable: record.SetSysopAvailable(flag); break;
      case kSysopNext: record.SetSysopNext(flag); break;
      default: record.SetLocalDisplayOn(flag); break;
    }
  });
}

// F2: a shell for the sysop on the local terminal while the caller waits. It gets the
// sysop's terminal and nothing else of the node's: neither the caller's line nor a shared
// file is open in it.
void SysopShell(Node& node) {
  if (!IsLocalLogon(node) && CarrierNow(node)) {
    SendLine(node, "");
    SendLine(node, "Sysop exiting to DOS. Please wait...");
    WaitSeconds(node, 3);
  }
  Console& console = *node.platform.console;
  ChildOptions options;
  options.argv = {"/bin/sh", "-i"};
  options.workingDirectory = node.platform.names->startDirectory();
  // Without a terminal to type on, the shell ends at once.
  const int keyboard = console.WaitDescriptor();
  if (keyboard >= 0) {
    options.stdinFd = options.stdoutFd = options.stderrFd = ChildOptions::Inherit;
    options.foregroundTerminal = true;
  }
  // The console gives the terminal back before the shell starts. Afterwards the foreground has to
  // be reclaimed before Resume, because the shell was given it as its own.
  console.Restore();
  RunChild(options, *node.platform.clock, 0);
  if (keyboard >= 0) ReclaimTerminal(STDIN_FILENO);
  console.Resume();
  console.Clear();
  // The carrier is tested again, since the caller may have hung up while the shell ran.
  if (!CallerThere(node)) return;
  RedrawStatusLine(node);
  SendLine(node, "Sysop back from DOS.  Returning control to you.");
  // Queued as if the caller had pressed Enter.
  node.cycle.terminal.TypeAhead += "\r";
}

void ToggleSnoop(Node& node) {
  TerminalState& t = node.cycle.terminal;
  Console& console = *node.platform.console;
  // When switching on, the flag is set before Redraw, because ShowStatusLine draws nothing while
  // it is off. In both directions it is set before StoreNodeFlag, which reads it for the node
  // record.
  if (!t.LocalDisplayOn) {
    t.LocalDisplayOn = true;
    console.Write("\x1b[24;1HSNOOP ON");
    Redraw(node);
  } else {
    t.LocalDisplayOn = false;
    console.Clear();
  }
  StoreNodeFlag(node, kSnoop);
}

// Lends the sysop's level and takes it back. CallerLogonLevel is not touched here, so it is what
// the second press returns to: a logon level of 20 with a SysopSecurity of 110 goes 20, 110, 20.
// The prompts are shown again because the level has changed.
void TogglePrivileges(Node& node) {
  CallerState& caller = node.cycle.caller;
  caller.SysopFlag = !caller.SysopFlag;
  caller.SysopPrivilegesLent = caller.SysopFlag;
  caller.CallerSecurity = caller.SysopFlag ? node.config.SysopSecurity : caller.CallerLogonLevel;
  StatusRowMessage(node, std::string("Sysop Privileges ") + (caller.SysopFlag ? "On" : "Off"), 3);
  Redraw(node);
  ShowSectionPrompts(node);
}

// The level keys stop at the limits of the 2-byte level.
void ChangeLevel(Node& node, int step) {
  CallerState& caller = node.cycle.caller;
  // Added as an int so that the limits can be tested before narrowing: 32766 + 5 is 32771 and
  // becomes 32767.
  int level = caller.CallerSecurity + step;
  if (level > INT16_MAX) level = INT16_MAX;
  if (level < INT16_MIN) level = INT16_MIN;
  caller.CallerSecurity = static_cast<int16_t>(level);
  // The logon level moves too; otherwise switching lent privileges off later would undo the
  // change.
  caller.CallerLogonLevel = caller.CallerSecurity;
  const MessageState& messages = node.cycle.messages;
  // The main board's own level follows only while the main message file is the current one.
  if (messages.MessageFileName == messages.MainMessageFileName) {
    caller.MainBoardSecurity = caller.CallerSecurity;
  }
  caller.SysopPrivilegesLent = false;
  caller.SecurityChanged = true;
  Redraw(node);
  ShowSectionPrompts(node);
}

void ChangeAllowance(Node& node, int seconds) {
  CoreState& core = node.cycle.core;
  // The limits are tested before the step and chosen to fit it. Taking 60 needs more than 120 and
  // taking 300 needs more than 360, so more than 60 seconds remain either way. Adding 60 needs
  // less than 86280 and adding 300 less than 86040, so the result stays below 86340. Outside these
  // limits the key does nothing.
  if (seconds < 0) {
    const Double floor = seconds == -60 ? 120 : 360;
    if (core.SessionAllowedSeconds > floor) core.SessionAllowedSeconds += seconds;
  } else {
    // Never past a day.
    const Double ceiling = seconds == 60 ? 86280 : 86040;
    if (core.SessionAllowedSeconds < ceiling) {
      core.SessionAllowedSeconds += seconds;
      // Cleared only when time was really added, not when the ceiling refused it.
      node.cycle.caller.Limits.TimeLockSeconds = 0;
    }
  }
}

void RecomputeMinutesLeft(Node& node) {
  CoreState& core = node.cycle.core;
  // For example, 3600 seconds allowed and 900 used give 45 minutes.
  core.MinutesLeft =
      ToInt16((core.SessionAllowedSeconds - core.SessionElapsedSeconds) / 60.0);
  Redraw(node);
}

std::string HelpDirectory(const NodeConfig& config) {
  return DosDirectoryPart(config.HelpFilePrefix);
}

// The result tells the caller of this whether a file was there, so that it can send a built-in
// sentence or skip the wait instead.
bool ShowFileIfThere(Node& node, const std::string& name) {
  if (name.empty() || !FileExists(node, name)) return false;
  ShowDisplayFile(node, name, DisplayStyle::NoPauses);
  return true;
}

void SendText(Node& node, const std::string& text) {
  node.cycle.OutputLine = text;
  EmitOutputLine(node);
}

// Gives the last text time to go out before the call ends; a SpeedCode of 3 makes it 11 seconds.
void SpeedWait(Node& node) { WaitSeconds(node, 8 + node.cycle.terminal.SpeedCode); }

void LogOffBySysop(Node& node) {
  // The caller may have gone during the text or the wait. Then neither the log line nor -6 is
  // written, and the ModeWord already set stands.
  if (node.gone()) return;
  WriteCallersLog(node, "Logged off by SysOp", LogKind::TimedIfAllEvents);
  node.cycle.ModeWord = -6;
}

// Shared by the three keys that throw a caller off, and refused outside sections M, U and F. The
// keys differ in the file they look for and in what happens without it; they end the call through
// ModeWord, not by hanging up here.
void ForceOff(Node& node, int key) {
  if (!IsLocalLogon(node) && !CarrierNow(node)) return;
  const std::string& section = node.cycle.core.SectionLetter;
  if (section != "M" && section != "U" && section != "F") {
    StatusRowMessage(node, "Cannot FORCE OFF until user reaches MAIN menu", 1);
    return;
  }
  CallerState& caller = node.cycle.caller;
  const NodeConfig& config = node.config;
  switch (key) {
    case kLockOut:
      if (!ShowFileIfThere(node, HelpDirectory(config) + "KICKOFF.MSG")) {
        SendText(node, caller.CallerFirstName + ", goodbye and don't call back");
        SpeedWait(node);
        if (node.gone()) return;
        // Without a user record there is no level to store, so the call simply ends.
        if (caller.CallerRecordNumber < 1) {
          node.cycle.ModeWord = -6;
          return;
        }
        // One below the minimum for logging on: a minimum of 5 gives 4. The logon level is lowered
        // with it so that both agree.
        caller.CallerSecurity = static_cast<int16_t>(config.MinLogonSecurity - 1);
        caller.CallerLogonLevel = caller.CallerSecurity;
        caller.SysopPrivilegesLent = false;
        WriteCallerSecurity(node);
        // Set only if the write has not already ended the session with a code of its own.
        if (!node.gone()) node.cycle.ModeWord = -7;
        return;
      }
      SpeedWait(node);
      return LogOffBySysop(node);
    case kSysopNeeds:
      if (!ShowFileIfThere(node, config.SysopEndFileName)) {
        SendText(node, "Sorry, " + caller.CallerFirstName + ", SysOp needs the system");
      }
      SpeedWait(node);
      return LogOffBySysop(node);
    default:
      // The wait depends on the file; without it the caller is logged off at once.
      if (ShowFileIfThere(node, HelpDirectory(config) + "TWIT.MSG")) SpeedWait(node);
      return LogOffBySysop(node);
  }
}

void ClearScreen(Node& node) {
  if (!CallerThere(node)) return;
  node.platform.console->Clear();
  Redraw(node);
}

void StartChat(Node& node, bool lineChat) {
  WriteCallersLog(node, "Sysop began chat", LogKind::TimedIfAllEvents);
  node.cycle.core.PageMarker.clear();
  const TerminalState& t = node.cycle.terminal;
  // The split screen needs the F10 form of the key, a caller with graphics mode 2 or higher and
  // ANSI on the local screen. If one is lacking, chat runs line by line and starts with a
  // greeting.
  const bool splitScreen = !lineChat && t.GraphicsMode >= 2 && node.config.LocalScreenAnsi != 0;
  if (!splitScreen) {
    SendLineEnds(node, 1);
    const NodeConfig& config = node.config;
    SendText(node, "Hi " + node.cycle.caller.CallerFirstName + ", this is " +
                       config.SysopFirstName + " " + config.SysopLastName +
                       ".  Sorry to break in to CHAT but..");
    if (node.gone()) return;
  }
  RunOperatorChat(node, splitScreen ? ChatMode::SplitScreen : ChatMode::Line);
  if (node.gone()) return;
  node.cycle.terminal.TypeAhead += '\r';
  Redraw(node);
}

// Ignored while a carrier is up, so the key cannot break into a call on the line.
void RestartWait(Node& node) {
  if (CarrierNow(node)) return;
  node.cycle.ModeWord = -3;
}

}  // namespace

int SysopKeyNumber(std::string_view key) {
  // Special keys arrive as two characters, a zero and a scan code. Ordinary characters give 0,
  // which callers of this take as "not a sysop key".
  if (key.size() != 2 || key[0] != '\0') return 0;
  const int scan = static_cast<unsigned char>(key[1]);
  // F1 to F10 have the codes 59 to 68 and become 1 to 10.
  if (scan >= 59 && scan <= 68) return scan - 58;
  switch (scan) {
    case 117: return kLockOut;
    case 73: return kProfile;
    case 72: return kLevelUp;
    case 80: return kLevelDown;
    case 81: return kClearScreen;
    case 75: return kMinuteLess;
    case 77: return kMinuteMore;
    case 141: case 132: return kLevelUp5;
    case 145: case 118: return kLevelDown5;
    case 115: return kFiveLess;
    case 116: return kFiveMore;
    case 79: return kSysopNeeds;
    case 94: return kUnwanted;
    case 113: return kLineChat;
    default: return 0;
  }
}

void RunSysopKey(Node& node, int number) {
  CoreState& core = node.cycle.core;
  switch (number) {
    case kEndNode: return EndNode(node);
    case kDos: return SysopShell(node);
    // The flag is flipped before the call because StoreNodeFlag writes whatever value it finds;
    // the other toggles below rely on the same order.
    case kPrinterLog: core.PrinterLogOn = !core.PrinterLogOn; return StoreNodeFlag(node, number);
    case kPageAlert: core.PageAlertOn = !core.PageAlertOn; return StoreNodeFlag(node, number);
    case kRestartWait: return RestartWait(node);
    case kAvailable: core.SysopAvailable = !core.SysopAvailable; return StoreNodeFlag(node, number);
    case kSysopNext: core.SysopNext = !core.SysopNext; return StoreNodeFlag(node, number);
    case kPrivileges: return TogglePrivileges(node);
    case kSnoop: return ToggleSnoop(node);
    case kChat: return StartChat(node, false);
    case kLineChat: return StartChat(node, true);
    case kLockOut: case kSysopNeeds: case kUnwanted: return ForceOff(node, number);
    case kProfile:
      if (CallerThere(node)) ShowCallerProfileLocal(node);
      return;
    case kLevelUp: return ChangeLevel(node, 1);
    case kLevelDown: return ChangeLevel(node, -1);
    case kLevelUp5: return ChangeLevel(node, 5);
    case kLevelDown5: return ChangeLevel(node, -5);
    case kClearScreen: return ClearScreen(node);
    // The allowance changes first, since the minutes are worked out from it. They are redrawn even
    // when a limit refused the change.
    case kMinuteLess: ChangeAllowance(node, -60); return RecomputeMinutesLeft(node);
    case kMinuteMore: ChangeAllowance(node, 60); return RecomputeMinutesLeft(node);
    case kFiveLess: ChangeAllowance(node, -300); return RecomputeMinutesLeft(node);
    case kFiveMore: ChangeAllowance(node, 300); return RecomputeMinutesLeft(node);
    default: return;
  }
}

int HandleSysopKey(Node& node) {
  TerminalState& t = node.cycle.terminal;
  const CoreState& core = node.cycle.core;
  const CallerState& caller = node.cycle.caller;
  // Two modes stand for keys pressed by the program itself: -8 for the availability toggle and -9
  // for ending the node.
  if (node.cycle.ModeWord == -8 || node.cycle.ModeWord == -9) {
    const int number = node.cycle.ModeWord == -8 ? kAvailable : kEndNode;
    // Reset before the key runs; done afterwards, it would wipe out an exit code such as the -5
    // from EndNode.
    node.cycle.ModeWord = 0;
    RunSysopKey(node, number);
    return number;
  }
  // A key that was already read is used first. If it is no sysop key it stays in KeyPressed for
  // the normal input.
  if (t.KeyPressed.empty()) t.KeyPressed = node.platform.console->ReadKey();
  const int number = SysopKeyNumber(t.KeyPressed);
  if (number == 0) return 0;
  t.KeyPressed.clear();
  // The person at the local keyboard is an ordinary user here, so sysop keys do nothing. The key
  // has been removed by now and does not turn up as input.
  if (!core.WaitingForCall && IsLocalLogon(node) && !caller.SysopFlag && !caller.SysopNameLogon) {
    return 0;
  }
  // Key 8 and those from 10 up are not run between calls. ModeWord becomes 1 and the number is
  // still returned; snoop, number 9, works as usual.
  if (core.WaitingForCall && (number == kPrivileges || number >= kChat)) {
    node.cycle.ModeWord = 1;
    return number;
  }
  RunSysopKey(node, number);
  return number;
}

// Runs the availability toggle through the same path as the F6 key. The test for a gone node comes
// before the reset to 0, which would otherwise erase the negative mode the dispatcher needs.
Entry RunNodeStatusCommand(Node& node, int16_t) {
  node.cycle.ModeWord = -8;
  HandleSysopKey(node);
  if (node.gone()) return Entry::NegativeModeDispatch;
  node.cycle.ModeWord = 0;
  return Entry::CommandLoopTop;
}

void ShowCallerProfileLocal(Node& node) {
  TerminalState& t = node.cycle.terminal;
  const CallerState& caller = node.cycle.caller;
  const NodeConfig& config = node.config;
  // Saved because the display forces VoiceEcho on. It is put back on the last line, so an early
  // return added in between would leave it on.
  const bool voice = t.VoiceEcho;
  t.VoiceEcho = true;
  auto line = [&](const std::string& text) { WriteLocalLine(node, text, 1); };
  line("");
  line("USER NAME : " + caller.CallerName);
  // The logon level, so lent sysop privileges do not show here.
  line("SECURITY  :" + IntegerText(caller.CallerLogonLevel));
  // One asterisk for each character left after trimming; the password itself is not printed.
  line("PASSWORD  :" + std::string(TrimBlanks(caller.CallerPassword).size(), '*'));
  line("READ MSG. :" + IntegerText(caller.LastMessageRead));
  line("TIMES ON  :" + IntegerText(caller.TimesOn));
  line("LAST ON   :" + caller.CallerLastOnText);
  line("DOWNLOADS :" + IntegerText(caller.CallerDownloads));
  line("UPLOADS   :" + IntegerText(caller.CallerUploads));
  if (config.RatiosActive) {
    line("DL-BYTES  :" + NumberText(caller.CallerDownloadBytes));
    line("UL-BYTES  :" + NumberText(caller.CallerUploadBytes));
  }
  if (config.RegistrationExpiryOn) line("EXPIRATION: " + caller.ExpiryDateText);
  line("User's Profile");
  auto onOff = [](bool on) { return std::string(on ? "On" : "Off"); };
  const int16_t graphics = t.GraphicsMode;
  line(caller.ExpertMode ? "ExPERT" : "Novice");
  line(std::string("GRAPHICS: ") + (graphics == 0 ? "None " : graphics == 1 ? "Ascii" : "Color"));
  line("Protocol : " + caller.DefaultProtocol);
  line(std::string("UPPER CASE ") + (t.UpperCaseOnly ? "ONLY" : "and lower"));
  line("Line Feeds " + onOff(t.LineFeedsOn));
  line("Nulls " + onOff(t.NullsOn));
  line("Prompt Bell " + onOff(caller.PromptBellOn));
  line(std::string(caller.CheckOldBulletins ? "CHECK" : "SKIP ") + " old BULLETINS on logon.");
  line(std::string(caller.SkipNewFilesCheck ? "SKIP " : "CHECK") + " new files on logon.");
  line("Autodownload " + onOff(caller.AutoDownloadOn));
  t.VoiceEcho = voice;
}

namespace {

// At most this many entries are read and this many alerts given: a damaged file cannot
// hold the logon.
constexpr int kMaxPageEntries = 1000;
constexpr int kMaxAlerts = 99;

// An entry names a caller, says NEWUSER, or gives a level range with both ends included: /10/20
// has its second slash at index 3, yields 10 and 20, and matches level 15. Text without a second
// slash, or with nothing after it, does not match.
bool PageEntryMatches(const Node& node, const std::string& who) {
  const CallerState& caller = node.cycle.caller;
  if (who == caller.CallerName) return true;
  if (who == "NEWUSER") return caller.IsNewCaller;
  if (who.size() <= 2 || who[0] != '/') return false;
  const std::size_t second = who.find('/', 1);
  if (second == std::string::npos || second + 1 >= who.size()) return false;
  const Double low = Val(std::string_view(who).substr(1, second - 1));
  const Double high = Val(std::string_view(who).substr(second + 1));
  return low <= caller.CallerSecurity && caller.CallerSecurity <= high;
}

}  // namespace

void CheckSysopNotifyList(Node& node) {
  const std::string& name = node.config.AutoPageFileName;
  if (name.empty() || !FileExists(node, name)) return;
  OpenTextForInput(node, name, 2);
  FileTable& files = NodeFiles(node);
  std::array<std::string, 4> entry;
  bool matched = false;
  // Each entry is four items: whom it matches, whether to tell the caller, the number of alerts
  // and the tune. The first match ends the search and leaves its items in entry for use below. A
  // failed open is caught by the ErrorCode test.
  for (int n = 0; node.cycle.ErrorCode == 0 && n < kMaxPageEntries && !files.Eof(2); ++n) {
    for (std::string& value : entry) {
      // Cleared even at the end of the file, so that a short last entry does not keep items of the
      // one before.
      value.clear();
      if (files.Eof(2)) continue;
      node.cycle.ErrorCode = files.ReadItem(2, value);
      if (node.cycle.ErrorCode != 0) break;
    }
    if (node.cycle.ErrorCode == 0 && PageEntryMatches(node, entry[0])) matched = true;
    if (matched) break;
  }
  files.Close(2);
  // A missing or damaged list must not leave an error behind for the logon that continues.
  node.cycle.ErrorCode = 0;
  if (!matched) return;

  TerminalState& t = node.cycle.terminal;
  node.cycle.core.PageMarker = "AP!";
  if (!entry[1].empty() && (entry[1][0] == 'N' || entry[1][0] == 'n')) {
    node.cycle.OutputLine = "Telling SysOp you're on...";
    SendAlertLine(node);
  }
  const bool display = t.LocalDisplayOn;
  // Switched on for the alert even when snoop is off, because the status line with the new marker
  // would not be drawn otherwise. The earlier setting returns at the end.
  t.LocalDisplayOn = true;
  Redraw(node);
  // Through the bounded conversion: a count like 1E99 has no whole-number value.
  const long count = std::clamp(ToInteger<long>(Val(entry[2])), 0L, static_cast<long>(kMaxAlerts));
  for (long i = 0; i < count; ++i) {
    if (entry[3].empty()) {
      WriteLocalText(node, "\a");
    } else {
      // The prefix goes before each repeat, so every pass plays the same string; an entry without
      // a tune rings the bell instead.
      PlayMusicString(node, "O4" + entry[3]);
    }
  }
  t.LocalDisplayOn = display;
}

}  // namespace morv
