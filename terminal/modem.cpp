/*
 * Waits for a call on the node's line, talks to the modem and turns its answers into a connection
 * with a known speed. WaitForCall runs one CallWait, a machine whose steps return the step to run
 * next until Done; ModeWord brings the entry in and normally takes the result out. An ordinary
 * call passes from modem preparation through the ring loop, ring count, answer command, carrier
 * and connect text to the speed. The steps share the gathered modem text and one connect deadline.
 * The other functions send modem commands, paint the waiting screen and greet the caller with the
 * facts the wait left in the terminal state.
 */
#include "terminal/modem.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/callers_log.h"
#include "core/node.h"
#include "core/seams.h"
#include "core/time_accounting.h"
#include "messages/message_file.h"
#include "messages/message_state.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/port.h"
#include "platform/text.h"
#include "terminal/colours.h"
#include "terminal/display_files.h"
#include "terminal/modem_text.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"

namespace morv {

namespace {

constexpr char kEscape = 27;
// How long after an uncounted ring a call back is still taken as the second call of a ring-back
// pair.
constexpr int64_t kRingBackWindowMillis = 45000;
constexpr int64_t kScreenBlankMillis = 120000;
constexpr int64_t kRingEndMillis = 7000;
// The limit for one phase of a ring pulse, and the sleep between two looks at the ring indicator;
// pulse lengths are measured no finer than that sleep.
constexpr int64_t kPulsePhaseMillis = 5000;
constexpr int64_t kPulseSliceMillis = 20;

// Deadlines use the monotonic clock, so a change of the wall clock neither stretches nor cuts a
// wait.
int64_t Now(Node& node) { return node.platform.clock->MonotonicMillis(); }

// The remainder lets a full year be passed as well: 1995 gives "95", and 7 gives "07".
std::string TwoDigits(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

// The local screen at a row and column (1-based).
void WriteAt(Node& node, int row, int column, std::string_view text) {
  // The cursor is moved and the text written in one string; an empty text just moves the cursor.
  WriteLocalText(node, std::string(1, kEscape) + "[" + std::to_string(row) + ";" +
                           std::to_string(column) + "H" + std::string(text));
}

std::string Bold(Node& node, std::string_view text) {
  if (!node.config.LocalScreenAnsi) return std::string(text);
  return std::string(1, kEscape) + "[1m" + std::string(text) + kEscape + "[22m";
}

std::string BoldRed(Node& node, std::string_view text) {
  if (!node.config.LocalScreenAnsi) return std::string(text);
  return std::string(1, kEscape) + "[1;40;31m" + std::string(text) + kEscape + "[00m";
}

std::string Blinking(Node& node, std::string_view text) {
  if (!node.config.LocalScreenAnsi) return std::string(text);
  return std::string(1, kEscape) + "[5m" + std::string(text) + kEscape + "[25m";
}

// The local screen's colours as PC colour numbers (foreground 0-15, background 0-7).
void SetLocalColours(Node& node, int foreground, int background) {
  // PC and ANSI colours swap the places of red and blue: PC 1 is blue, which is ANSI 4. Bit 8 of
  // the foreground means bright. Foreground 9 on background 0 gives "0;1;34;40": reset, bright,
  // blue on black.
  static constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string sequence = std::string(1, kEscape) + "[0;";
  if (foreground & 8) sequence += "1;";
  sequence += std::to_string(30 + kAnsiOfPc[foreground & 7]) + ";" +
              std::to_string(40 + kAnsiOfPc[background & 7]) + "m";
  WriteLocalText(node, sequence);
}

void ShowCursor(Node& node, bool shown) {
  node.platform.console->ShowCursor(shown);
}

std::string FreeMemoryText() {
  // sysconf returns -1 for a value it cannot tell, which then shows as "0k". The product is formed
  // in long long before the division: 1000 pages of 4096 bytes give "4000k".
  long pages = sysconf(_SC_AVPHYS_PAGES);
  long size = sysconf(_SC_PAGESIZE);
  long long kilobytes = pages > 0 && size > 0 ? static_cast<long long>(pages) * size / 1024 : 0;
  return std::to_string(kilobytes) + "k";
}

// One wait for a call. Its state (modem text, ring counts, windows, deadlines) lives and
// dies with it.
class CallWait {
 public:
  // Keeps references to the node and its terminal state, so both must outlive the wait.
  explicit CallWait(Node& node) : node_(node), t_(node.cycle.terminal) {}

  // Entries that skip earlier steps must supply what those would have set: the connect wait needs
  // its deadline, and the ring loop needs the facts read from the init command, which is not sent
  // again. An unknown entry makes a full start.
  void Run(int16_t entry) {
    Step step = Step::FullStart;
    switch (entry) {
      case static_cast<int16_t>(WaitEntry::ConnectWait):
        SetConnectDeadline();
        step = Step::ConnectWait;
        break;
      case static_cast<int16_t>(WaitEntry::RingLoop):
        ReadInitCommand();
        step = Step::RingLoopStart;
        break;
      case static_cast<int16_t>(WaitEntry::AnswerAgain):
        step = Step::Answer;
        break;
      default:
        break;
    }
    while (step != Step::Done) step = Do(step);
    // A blanked screen has its cursor hidden; it is shown again whichever way the wait ended.
    if (screenBlanked_) ShowCursor(node_, true);
    // When the node is gone, ModeWord is left as the key poll left it, not overwritten with a wait
    // result.
    if (!negative_) node_.cycle.ModeWord = static_cast<int16_t>(result_);
  }

 private:
  enum class Step {
    FullStart,      // statistics, carrier test, DTR drop, port
    Restart,        // a resuming call, a handed-over call, a carrier already there
    PrepareModem,   // waiting screen, modem reset and init, the wait's texts
    RingLoopStart,  // deadlines, pending input dropped
    RingLoop,       // one pass of the ring loop
    CarrierStep,    // carrier, RING or CONNECT seen
    RingStep,       // a ring: the modem's count, answer when enough
    Answer,         // the answer command, then the answer wait
    AnswerWait,     // carrier after the answer
    ConnectWait,    // the connect message
    SpeedStep,      // the caller's speed and the port's rate
    Done,
  };

  Step Finish(WaitResult result) {
    result_ = result;
    return Step::Done;
  }

  // The modem's text, a key or a stop wakes it; the modem lines (carrier, ring) are looked
  // at after each slice.
  void Idle() { WaitForInput(node_, WaitSliceMillis, true, true, WaitSliceMillis); }

  // The timeout is in seconds, so 30 becomes 30000 ms; the LL keeps the product in 64 bits.
  void SetConnectDeadline() { connectDeadline_ = Now(node_) + node_.config.ConnectTimeout * 1000LL; }

  // Takes the ring behaviour from the init command. On a ring-back system counting starts
  // disarmed, so the first ring sequence is watched but not answered; RingStep arms it when a new
  // sequence begins.
  void ReadInitCommand() {
    answerRegister_ = AnswerRegisterValue(node_.config.ModemInitCommand);
    ringBack_ = IsRingBackCommand(node_.config.ModemInitCommand);
    countingArmed_ = !ringBack_;
  }

  // Two register values choose distinctive ring; ShowPersonalRing tells them apart by the length
  // of the pulse.
  bool Distinctive() const { return answerRegister_ == 252 || answerRegister_ == 253; }

  bool SeenInText(std::string_view word) const {
    return modemText_.find(word) != std::string::npos;
  }

  // One step per call; the returned step is the one Run carries out next.
  Step Do(Step step) {
    switch (step) {
      case Step::FullStart: return FullStart();
      case Step::Restart: return Restart();
      case Step::PrepareModem: return PrepareModem();
      case Step::RingLoopStart: return RingLoopStart();
      case Step::RingLoop: return RingLoopPass();
      case Step::CarrierStep: return CarrierStep();
      case Step::RingStep: return RingStep();
      case Step::Answer:
        SendModemCommand(node_, node_.config.ModemAnswerCommand);
        return Step::AnswerWait;
      case Step::AnswerWait: return AnswerWait();
      case Step::ConnectWait: return ConnectWaitPass();
      case Step::SpeedStep: return SpeedStep();
      case Step::Done: break;
    }
    return Step::Done;
  }

  // Prepares the node before the line is looked at. Statistics are not read again for a resumed
  // session or while SubboardFlag is set. The error-correcting flag is cleared here because
  // ParseConnectText just sets it, and it would otherwise carry over from an earlier call.
  Step FullStart() {
    CoreState& core = node_.cycle.core;
    if (!core.ResumingSession && !node_.cycle.messages.SubboardFlag) ReadStatisticsFile(node_);
    node_.cycle.ErrorCode = 0;
    t_.ErrorCorrectingLink = false;
    // DTR is dropped with no carrier present; dropping it on a live line would make the usual
    // modem hang up.
    if (!CarrierNow(node_)) DropDtr(node_);
    // A pending transfer is finished in place of opening the port and printing the start line.
    if (core.ExternalTransferPending) {
      node_.seams->transfers.FinishPendingTransfer(node_);
    } else {
      OpenCallerPort(node_, node_.config.PortSpeedText, ",N,8,1");
      LocalTime now = node_.platform.clock->Now();
      PrintLogLine(node_, " MORV-PC " + core.VersionText + " Node " + core.commandLine.NodeId +
                              " up " + ClockTimeText(now) + " on " + LongDateText(now));
    }
    return Step::Restart;
  }

  // Sorts out a call that may already be there. The order matters: a session is restored before
  // the carrier is tested, and resumed and handed-over calls are taken before the general carrier
  // case, which would wait for a connect message.
  Step Restart() {
    CoreState& core = node_.cycle.core;
    t_.EightBitLine = true;
    if (core.ResumingSession) {
      node_.seams->doors.RestoreSessionAfterDoor(node_);
    }
    const bool carrier = CarrierNow(node_);
    if (carrier && core.ResumingSession) return Finish(WaitResult::Resumed);
    if (carrier && core.HandedOverCall) {
      t_.ConnectSpeed = static_cast<Single>(Val(core.commandLine.HandedOverSpeedText));
      ParseConnectText(node_, core.commandLine.HandedOverConnectText);
      // SpeedStep returns to the connect wait for an unknown speed, so a handed-over call needs a
      // deadline too.
      SetConnectDeadline();
      return Step::SpeedStep;
    }
    // Reached without a carrier: the caller who was to be resumed or taken over has hung up.
    if (core.ResumingSession || core.HandedOverCall) {
      core.ResumingSession = false;
      return Finish(WaitResult::NoCarrier);
    }
    if (carrier) {
      SetConnectDeadline();
      return Step::ConnectWait;
    }
    return Step::PrepareModem;
  }

  // The reset goes out before the init command with a pause between, since a reset would undo
  // settings made earlier. The init command is then read for the ring mode that the screen shows
  // and the ring loop obeys.
  Step PrepareModem() {
    NodeConfig& config = node_.config;
    ShowWaitingScreen(node_);
    screenBlanked_ = false;
    SendModemCommand(node_, config.ModemResetCommand);
    WaitSeconds(node_, config.DtrDropDelay);
    SendModemCommand(node_, config.ModemInitCommand);
    ReadInitCommand();
    if (config.RingsToAnswer == 0) {
      WriteAt(node_, 20, 23, "WAITING FOR CARRIER");
    } else if (ringBack_) {
      WriteAt(node_, 20, 23, "RING BACK SYSTEM");
    } else {
      WriteAt(node_, 20, 23, "WAITING FOR RING ");
      WriteAt(node_, 20, 40, IntegerText(config.RingsToAnswer));
    }
    WriteAt(node_, 19, 23, Blinking(node_, "YES"));
    if (ringBack_) {
      SetLocalColours(node_, 7, 0);
    } else {
      SetLocalColours(node_, config.ScreenForeground, config.ScreenBackground);
    }
    t_.CallStartTimer = Timer(node_);
    RedrawStatusLine(node_);
    // Tested after the modem and screen are ready, so the sysop's reserved turn also starts from a
    // prepared node.
    if (node_.cycle.core.SysopNext) return Finish(WaitResult::LocalLogon);
    return Step::RingLoopStart;
  }

  Step RingLoopStart() {
    int64_t now = Now(node_);
    // WaitMinutes of 0 leaves the deadline empty, which means waiting without limit; 5 sets it
    // 300000 ms ahead.
    noCallDeadline_.reset();
    if (node_.config.WaitMinutes > 0) noCallDeadline_ = now + node_.config.WaitMinutes * 60000LL;
    blankAt_ = now + kScreenBlankMillis;
    node_.platform.port->PurgeInput();
    return Step::RingLoop;
  }

  // One look at everything that can end or advance the wait, in order of precedence. "ONNECT" also
  // matches a CONNECT that lost its first letter. The pass idles for a slice at its end, so a
  // quiet line does not keep the processor busy.
  Step RingLoopPass() {
    NodeConfig& config = node_.config;
    Port& port = *node_.platform.port;
    // 1. A call is there.
    if (CarrierNow(node_) || SeenInText("RING") || SeenInText("ONNECT")) return Step::CarrierStep;
    // 2. The sysop's keys: Esc logs on locally, any other key starts the wait afresh.
    node_.cycle.ModeWord = 1;
    PollSysopKeys(node_);
    if (node_.gone()) {
      // Tells Run to leave ModeWord alone; no wait result applies to a node that is gone.
      negative_ = true;
      return Step::Done;
    }
    // F7 just pressed: the node is the sysop's at once, not after the next call.
    if (node_.cycle.core.SysopNext) return Finish(WaitResult::LocalLogon);
    // The key is taken out of the shared state, so it acts once and is not seen by the next pass
    // or by the session that follows.
    std::string key = std::move(t_.KeyPressed);
    t_.KeyPressed.clear();
    if (key == std::string(1, kEscape)) return Finish(WaitResult::LocalLogon);
    // The restart leads back through PrepareModem, which also repaints a blanked screen.
    if (!key.empty()) return Step::Restart;
    int64_t now = Now(node_);
    // 3. The ring-back window closes: the next ring sequence is a first one again.
    if (ringBackWindow_ && now - *ringBackWindow_ > kRingBackWindowMillis) {
      // The window is opened in ring-back mode alone. Clearing both counts makes the next call a
      // first call, whose rings are again shown as 0 and not answered.
      ringBackWindow_.reset();
      lastCount_ = 0;
      count_ = 0;
      countingArmed_ = false;
      if (ringBack_) WriteAt(node_, 21, 23, "Ringback timeout" + config.PageBellText + "\r\n");
    }
    // 4. The screen is blanked once it has stood for two minutes.
    if (!screenBlanked_ && now >= blankAt_) {
      node_.platform.console->Clear();
      ShowCursor(node_, false);
      screenBlanked_ = true;
      blankAt_ = now + kScreenBlankMillis;
    }
    // 5. The daily event.
    if (EventIsDue(node_)) {
      return Finish(WaitResult::EventDue);
    }
    // 6. The ring indicator.
    if (config.RingsToAnswer > 0 && port.Ring()) {
      // Without distinctive ring a raised indicator is enough. With it, the pulse is measured
      // first, and a pulse of the wrong length is ignored.
      if (!Distinctive() || ShowPersonalRing(node_, answerRegister_)) return Step::RingStep;
    }
    // 7. No calls for WaitMinutes.
    if (noCallDeadline_ && Now(node_) > *noCallDeadline_) return Finish(WaitResult::NoCalls);
    // 8. Distinctive ring watches the ring indicator only.
    if (Distinctive()) {
      // Modem text is not drained in this mode, so a RING message cannot get past the test of the
      // pulse length.
      Idle();
      return Step::RingLoop;
    }
    // 9. The modem's text.
    DrainPort(port, modemText_, ReadChunkLimit);
    if (port.DeviceGone()) return Finish(WaitResult::PortError);
    std::size_t ring = modemText_.find("RING");
    if (config.RingsToAnswer > 0 && ring != std::string::npos) {
      // "RING" becomes "RANG", so neither the search above nor SeenInText finds this one again on
      // a later pass.
      modemText_[ring + 1] = 'A';  // this RING is counted once
      KeepModemTextShort(modemText_);
      return Step::RingStep;
    }
    KeepModemTextShort(modemText_);
    Idle();
    return Step::RingLoop;
  }

  // Decides what a carrier or a modem message means. A connect message goes straight to the speed
  // unless the system rings back. With RingsToAnswer at 0 no answer command is sent, and the
  // carrier is awaited; otherwise the ring is counted.
  Step CarrierStep() {
    if (!ringBack_ && SeenInText("ONNECT")) {
      SetConnectDeadline();
      return Step::ConnectWait;
    }
    if (node_.config.RingsToAnswer == 0) {
      WaitSeconds(node_, 3);
      return Step::AnswerWait;
    }
    return Step::RingStep;
  }

  // Asks the modem for its ring count instead of counting here. The input is purged first, so that
  // waiting text does not mix with the answer read after the pause.
  Step RingStep() {
    NodeConfig& config = node_.config;
    Port& port = *node_.platform.port;
    port.PurgeInput();
    SendModemCommand(node_, config.ModemRingCountCommand);
    WaitSeconds(node_, config.ModemCommandDelay);
    std::string answer;
    DrainPort(port, answer, ReadChunkLimit);
    count_ = RingCountFromAnswer(answer, count_);
    // With counts 1, 2 and then 1, the third is lower than the last and arms the counting. If two
    // rings are wanted, 1 + 1 reaches 2 and the call back is answered.
    if (count_ < lastCount_) countingArmed_ = true;  // a new ring sequence: a call back
    lastCount_ = count_;
    LocalTime now = node_.platform.clock->Now();
    WriteAt(node_, 21, 23,
            BoldRed(node_, ClockTimeText(now) + " Ring " + IntegerText(countingArmed_ ? count_ + 1 : 0)));
    // The ring being handled is added to the modem's count: with three rings wanted, a count of 1
    // gives 2 and waits on, a count of 2 gives 3 and answers. Unarmed counting does not answer,
    // however high the count.
    if (count_ + 1 < config.RingsToAnswer || !countingArmed_) {
      // A further ring starts the window anew, so it runs from the last ring and not the first.
      if (ringBack_) ringBackWindow_ = Now(node_);
      return Step::RingLoop;
    }
    return Step::Answer;
  }

  // The deadline set here also covers the connect message that follows: time spent waiting for the
  // carrier, and the three seconds after it, is taken from the same allowance.
  Step AnswerWait() {
    SetConnectDeadline();
    while (!CarrierNow(node_)) {
      if (node_.platform.port->DeviceGone()) return Finish(WaitResult::PortError);
      if (Now(node_) > connectDeadline_) return Finish(WaitResult::NoCarrier);
      Idle();
    }
    WaitSeconds(node_, 3);
    return Step::ConnectWait;
  }

  // Writes a log line, unlike the timeout without a carrier in AnswerWait; the wait result is the
  // same.
  Step ConnectTimedOut() {
    WriteCallersLog(node_, "Connect timeout", LogKind::TimedIfAllEvents);
    return Finish(WaitResult::NoCarrier);
  }

  Step ConnectWaitPass() {
    if (Now(node_) > connectDeadline_) return ConnectTimedOut();
    Port& port = *node_.platform.port;
    DrainPort(port, modemText_, ReadChunkLimit);
    if (port.DeviceGone()) return Finish(WaitResult::PortError);
    // Tested again because reading the port takes time, and a connect message that came too late
    // must not start a session.
    if (Now(node_) > connectDeadline_) return ConnectTimedOut();
    // With no modem dialogue there is no connect message to read, so the configured port speed is
    // taken as the caller's.
    if (node_.config.NoModemDialogue) {
      t_.ConnectSpeed = static_cast<Single>(Val(node_.config.PortSpeedText));
    } else {
      std::optional<Single> speed = FindConnectSpeed(modemText_);
      if (!speed) {
        // A message can arrive in pieces, so the text is kept for the next pass, but shortened to
        // stop it growing on a chattering line.
        KeepModemTextShort(modemText_);
        Idle();
        return Step::ConnectWait;
      }
      t_.ConnectSpeed = *speed;
    }
    ParseConnectText(node_, modemText_);
    return Step::SpeedStep;
  }

  // The connect speed goes through a local copy and is stored again before the code is judged. A
  // code other than 0 is needed before the port's rate is set.
  Step SpeedStep() {
    Single speed = t_.ConnectSpeed;
    int16_t code = GetSpeedCode(speed);
    t_.ConnectSpeed = speed;
    if (code == 0) {
      // A speed the table does not know: the wait goes on until the connect deadline.
      Idle();
      return Step::ConnectWait;
    }
    t_.SpeedCode = code;
    SetPortSpeed(node_);
    return Finish(WaitResult::Connected);
  }

  Node& node_;
  TerminalState& t_;
  WaitResult result_ = WaitResult::NoCarrier;
  // Set when the node is gone; result_ is then not handed on.
  bool negative_ = false;
  // Text received in the ring loop and the connect wait. It is kept from one to the other, so a
  // CONNECT first seen while waiting for rings can still be searched for its speed.
  std::string modemText_;
  int answerRegister_ = 255;
  bool ringBack_ = false;
  // False on a ring-back system until a lower ring count shows that a new sequence has begun.
  bool countingArmed_ = true;
  int count_ = 0;
  int lastCount_ = 0;
  // Time of the last uncounted ring in ring-back mode; empty while no call back is awaited.
  std::optional<int64_t> ringBackWindow_;
  std::optional<int64_t> noCallDeadline_;
  int64_t blankAt_ = 0;
  bool screenBlanked_ = false;
  // Must be set before ConnectWait is entered: its starting value of 0 would look long past.
  int64_t connectDeadline_ = 0;
};

}  // namespace

// ModeWord holds the entry before the call and the wait's result after it, so a caller must set it
// anew for the next wait.
void WaitForCall(Node& node) {
  UseConfiguredLine(node);
  CallWait wait(node);
  wait.Run(node.cycle.ModeWord);
}

// In a command '~' stands for a second's pause and '{' for a carriage return. "A~B{C" sends "A",
// waits a second, then sends "B", a return, "C" and the closing return. Nothing is sent for a
// local logon or without modem dialogue.
void SendModemCommand(Node& node, std::string_view command) {
  if (node.config.NoModemDialogue || IsLocalLogon(node)) return;
  if (node.config.WaitForRingEnd) WaitForRingEnd(node);
  WaitSeconds(node, node.config.ModemCommandDelay);
  std::string run;
  for (char c : command) {
    if (c == '~') {
      // What was gathered so far must go out before the pause, or the modem would get both halves
      // together after it.
      WriteCallerRaw(node, run);
      run.clear();
      WaitSeconds(node, 1);
    } else {
      run += c == '{' ? '\r' : c;
    }
  }
  WriteCallerRaw(node, run + "\r");
}

// The three seconds pass even when SendModemCommand had nothing to send.
void SendModemCommandAndWait(Node& node) {
  SendModemCommand(node, node.config.ModemAfterCallCommand);
  WaitSeconds(node, 3);
}

// SpeedStep may have set the port to another rate for the call, so it is reopened at the
// configured speed before the modem is spoken to.
void ResetLineAfterCall(Node& node) {
  OpenCallerPort(node, node.config.PortSpeedText, ",N,8,1");
  SendModemCommandAndWait(node);
}

void WaitForRingEnd(Node& node) {
  if (IsLocalLogon(node)) return;
  Port& port = *node.platform.port;
  // The wait is bounded at seven seconds: with an indicator that stays raised, the command is sent
  // all the same.
  int64_t until = Now(node) + kRingEndMillis;
  while (port.Ring() && Now(node) < until) node.platform.clock->SleepMillis(WaitSliceMillis);
}

// Adds to the terminal state without clearing it: a text that lacks the speed or the
// error-correcting mark leaves the earlier value standing.
void ParseConnectText(Node& node, std::string_view text) {
  ConnectFacts facts = ParseConnectText(text);
  if (facts.errorCorrecting) node.cycle.terminal.ErrorCorrectingLink = true;
  if (!facts.carrierSpeedText.empty()) node.cycle.terminal.CallerSpeedText = facts.carrierSpeedText;
}

// The speed is read back from the text just built, so number and description agree.
void BuildConnectDescription(Node& node) {
  TerminalState& t = node.cycle.terminal;
  t.ConnectText = ConnectDescription(t.SpeedCode, t.ErrorCorrectingLink, t.EightBitLine);
  t.ConnectSpeed = static_cast<Single>(Val(t.ConnectText));
}

// Paints MENU0 first and then writes the values over it at fixed rows and columns. The positions
// below must therefore fit the layout of that file, and a change there needs a change here.
void ShowWaitingScreen(Node& node) {
  const NodeConfig& config = node.config;
  const CoreState& core = node.cycle.core;
  node.platform.console->Clear();
  ShowCursor(node, true);
  if (!ShowDisplayFile(node, "MENU0", DisplayStyle::LocalScreen)) WriteLocalText(node, "MENU0 not on default drive");
  std::string lastCaller;
  if (!node.cycle.messages.MainMessageFileName.empty()) {
    // The text comes from the node record; a message file that cannot be read leaves it
    // empty and is no error of the wait.
    int error = node.cycle.ErrorCode;
    lastCaller = DescribeNodeUser(node, node.cycle.caller.SysopFlag != 0);
    node.cycle.ErrorCode = error;
  }
  LocalTime now = node.platform.clock->Now();
  WriteAt(node, 2, 14, Bold(node, core.VersionText));
  WriteAt(node, 2, 40, core.commandLine.NodeId);
  WriteAt(node, 2, 59, TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + TwoDigits(now.year));
  WriteAt(node, 2, 71, TwoDigits(now.hour) + ":" + TwoDigits(now.minute));
  WriteAt(node, 4, 2, "Last Caller: " + lastCaller);
  if (config.FmsDirectoryInUse) WriteAt(node, 7, 27, "YES");
  if (config.LogAllEvents) WriteAt(node, 8, 27, "YES");
  if (config.FossilInUse) WriteAt(node, 9, 27, "YES");
  WriteAt(node, 10, 26, config.PortName);
  WriteAt(node, 11, 26, FreeMemoryText());
  if (core.commandLine.DebugMode) WriteAt(node, 12, 27, "Yes");
  WriteAt(node, 15, 20, core.StatsSinceDate);
  WriteAt(node, 15, 32, core.StatsSinceTime);
  WriteAt(node, 16, 14, IntegerText(core.StatsCalls));
  WriteAt(node, 16, 33, IntegerText(core.StatsUploads));
  WriteAt(node, 17, 14, IntegerText(core.StatsNewCallers));
  WriteAt(node, 17, 33, IntegerText(core.StatsSysopMessages));
}

// Measures one whole ring pulse: the indicator must first fall, so that a pulse already under way
// is not timed from its middle, then rise and fall again. Value 253 wants more than 1500 ms and
// any other less than 1300, so 1400 ms counts for neither. A phase that runs out means no. The
// call can block for up to about 15 seconds.
bool ShowPersonalRing(Node& node, int answerRegister) {
  Port& port = *node.platform.port;
  Clock& clock = *node.platform.clock;
  WriteAt(node, 21, 23, BoldRed(node, " PERSONAL RING"));
  // Waits until the ring indicator is `on`; false after the phase's 5 seconds.
  auto waitFor = [&](bool on) {
    int64_t until = clock.MonotonicMillis() + kPulsePhaseMillis;
    while (port.Ring() != on) {
      if (clock.MonotonicMillis() >= until) return false;
      clock.SleepMillis(kPulseSliceMillis);
    }
    return true;
  };
  bool counts = false;
  int64_t begin = 0;
  if (waitFor(false) && waitFor(true)) {
    begin = clock.MonotonicMillis();
    if (waitFor(false)) {
      int64_t length = clock.MonotonicMillis() - begin;
      counts = answerRegister == 253 ? length > 1500 : length < 1300;
    }
  }
  // Fourteen blanks cover the length of " PERSONAL RING".
  WriteAt(node, 21, 23, std::string(14, ' '));
  return counts;
}

// Starts the session's clock and page count before the greeting goes out, so the greeting already
// belongs to the caller's time. CallerSpeedText and the reliable mark come from the connect text
// parsed earlier.
void ShowConnectBanner(Node& node) {
  TerminalState& t = node.cycle.terminal;
  WriteAt(node, 24, 1, "");
  t.LogonTimeText = ClockTimeText(node.platform.clock->Now());
  StartSessionClock(node);
  t.LinesOnPage = 0;
  node.cycle.caller.ExpertMode = false;
  AskMoreYesNo(node, false);
  std::string welcome = "Welcome to " + node.config.BoardName;
  if (node.config.NodeCount > 1) welcome += " - Node " + node.cycle.core.commandLine.NodeId;
  welcome += " - connected at " + t.CallerSpeedText + " bps";
  if (t.ErrorCorrectingLink) welcome += " (Reliable)";
  SendLine(node, welcome);
  if (!IsLocalLogon(node)) {
    SendLineEnds(node, 1);
    SendLine(node, "CALLER ID is Active!");
  }
  // The caller may have been lost during the greeting; graphics detection and the settings for the
  // logon are then skipped.
  if (node.gone()) return;
  DetectGraphics(node);
  t.ParityCheckPending = true;
  t.OutputUnstoppable = true;
  t.WorkFileName = node.config.PreLogonFile;
  // Input that has already arrived is read in and then thrown away, so that leftovers from
  // connecting are not taken as the caller's first answer.
  ReadPendingInput(node);
  t.TypeAhead.clear();
}

}  // namespace morv
