/*
 * Runs WaitForCall and the modem helpers beside it against a fake line and console on simulated
 * time. What the node writes gathers in ModemPort; when the node sleeps on the fake clock, the
 * sleep hook polls FakeModem, which runs the test's due events, then cuts the written bytes into
 * commands and queues answers on the line. The modem therefore reacts when the node sleeps, not
 * when it writes. A test sets the configuration and schedules its events, calls Wait, then checks
 * the result, the commands and the terminal state. Rebuild starts all of this afresh, so settings
 * made before it are lost.
 */
#include "terminal/modem.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/node.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_port.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// A fake line with a ring indicator and a device that can vanish. Unlike a caller's line it
// takes what is written without a carrier: the modem listens in command mode.
class ModemPort : public FakePort {
 public:
  using FakePort::FakePort;
  bool Ring() override { return ring; }
  bool DeviceGone() override { return gone; }
  WriteResult Write(std::string_view bytes) override {
    sent.append(bytes);
    return {bytes.size(), WriteStatus::Done};
  }
  // Empties `sent` while handing it over, so that no byte is taken twice as part of a command.
  // Once FakeModem has polled, what the node wrote is found in its `commands`, no longer here.
  std::string TakeSent() {
    std::string out;
    out.swap(sent);
    return out;
  }
  bool ring = false;
  bool gone = false;
  std::string sent;
};

// A Hayes modem behind the fake line: it answers what the node wrote each time the node
// lets time pass, and runs the test's scheduled events (rings, keys, hang-ups).
class FakeModem {
 public:
  FakeModem(ModemPort& port, FakeClock& clock) : port_(port), clock_(clock) {}

  // Raises the ring register along with the RING text, so that a later ATS1? agrees with what was
  // heard. The register does not fall by itself: a test that lets a caller hang up sets `rings` to
  // 0.
  void Ring(int times = 1) {
    for (int i = 0; i < times; ++i) {
      ++rings;
      port_.QueueInput("\r\nRING\r\n");
    }
  }
  // Something happens once the clock reaches `millis` (monotonic).
  void At(int64_t millis, std::function<void()> action) { script_.push_back({millis, std::move(action), false}); }

  // Events run before the commands are read, so a ring scheduled for this moment is already in the
  // answer to a waiting ATS1?. An action must not call At: growing `script_` would invalidate the
  // loop that is running it.
  void Poll() {
    for (Scheduled& s : script_) {
      if (!s.done && clock_.MonotonicMillis() >= s.at) {
        s.done = true;
        s.action();
      }
    }
    pending_ += port_.TakeSent();
    std::size_t end;
    // A command is complete at its carriage return; a part without one stays in `pending_` for the
    // next poll.
    while ((end = pending_.find('\r')) != std::string::npos) {
      std::string command = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      // A lone carriage return carries no command: "ATZ{" goes out as "ATZ" and two returns, and
      // the second would otherwise be recorded and answered with OK.
      if (command.empty()) continue;
      commands.push_back(command);
      if (command.compare(0, 3, "ATA") == 0) {
        if (answerBringsCarrier) port_.RestoreCarrier();
        port_.QueueInput(answer);
      } else if (command.find("S1?") != std::string::npos) {
        // Two zeros lead the count because RingCountFromAnswer starts at the first "0" and takes
        // four characters: with 2 rings, "002" and the carriage return give 2.
        port_.QueueInput("\r\n00" + std::to_string(rings) + "\r\n\r\nOK\r\n");
      } else {
        port_.QueueInput("\r\nOK\r\n");
      }
    }
  }

  std::vector<std::string> commands;
  int rings = 0;
  // Queued unchanged after ATA, so it must bring its own line ends; without them it plays a
  // message still arriving.
  std::string answer = "\r\nCONNECT 2400\r\n";
  // Independent of `answer`: with false, the connect text still arrives but the carrier stays
  // down.
  bool answerBringsCarrier = true;

 private:
  struct Scheduled {
    int64_t at;
    std::function<void()> action;
    bool done;
  };
  ModemPort& port_;
  FakeClock& clock_;
  std::vector<Scheduled> script_;
  std::string pending_;
};

class WaitForCallTest : public ::testing::Test {
 protected:
  WaitForCallTest() { Rebuild(); }

  // A fresh node, line, modem and clock (for tests that run several waits).
  void Rebuild() {
    // Both go back to their defaults first, so that one pass of a looping test leaves nothing
    // behind for the next.
    node.cycle = CycleState();
    node.config = NodeConfig();
    auto fakeClock = std::make_unique<FakeClock>();
    clock = fakeClock.get();
    start = clock->MonotonicMillis();
    // The line and the console read the same clock as the node, so input queued for a given time
    // appears when the node's waiting reaches it. The raw pointers stay usable because the moves
    // below change the owner, not the object.
    auto now = [c = clock]() { return c->MonotonicMillis(); };
    auto fakePort = std::make_unique<ModemPort>(now);
    port = fakePort.get();
    auto fakeConsole = std::make_unique<FakeConsole>(now);
    console = fakeConsole.get();
    node.platform.clock = std::move(fakeClock);
    node.platform.port = std::move(fakePort);
    node.platform.console = std::move(fakeConsole);
    modem = std::make_unique<FakeModem>(*port, *clock);
    // The hook looks up `modem` when it runs. It has to be set again here because it belongs to
    // the clock, which has just been replaced.
    clock->SetSleepHook([this] { modem->Poll(); });
    port->DropCarrier();
    NodeConfig& c = node.config;
    c.PortName = "COM1";
    c.PortSpeedText = "2400";
    c.RingsToAnswer = 2;
    c.ModemResetCommand = "ATZ";
    c.ModemInitCommand = "ATS0=0";
    c.ModemRingCountCommand = "ATS1?";
    c.ModemAnswerCommand = "ATA";
    c.ModemAfterCallCommand = "ATH";
    c.ModemCommandDelay = 1;
    c.DtrDropDelay = 1;
    c.ConnectTimeout = 30;
    c.WaitMinutes = 30;  // a test that goes wrong ends with "no calls" instead of hanging
    callersLog = std::make_unique<ScratchCallersLog>(node);
    BuildLineEnd(node);
  }

  // ModeWord carries the entry in and the result out, so it has to be set again before each wait.
  int16_t Wait(int16_t entry = 1) {
    node.cycle.ModeWord = entry;
    WaitForCall(node);
    return node.cycle.ModeWord;
  }
  // Turns milliseconds since the last Rebuild into the clock time that FakeModem::At, QueueInputAt
  // and QueueKeyAt take.
  int64_t At(int64_t millis) const { return start + millis; }
  int64_t Elapsed() const { return clock->MonotonicMillis() - start; }
  TerminalState& t() { return node.cycle.terminal; }
  int Count(const std::string& command) const {
    int n = 0;
    for (const std::string& c : modem->commands) n += c == command;
    return n;
  }

  // The member order matters: `node` is built from this directory's path, and destruction runs
  // backwards, so the log and the modem, which hold on to the node or its line, go before it.
  ScratchDir dir;
  Node node{FakePlatform(dir.path())};  // its line, clock and console replaced by Rebuild
  // This pointer and the two below do not own anything: node.platform does, and Rebuild points
  // them at the new objects.
  FakeClock* clock;
  ModemPort* port;
  FakeConsole* console;
  std::unique_ptr<FakeModem> modem;
  std::unique_ptr<ScratchCallersLog> callersLog;
  int64_t start;
};

TEST_F(WaitForCallTest, ResetInitRingsAnswerAndConnect) {
  callersLog->dir().Write("MENU0", "The waiting screen\r\n\x1a");
  // One ring is enough for RingsToAnswer 2: the register answers 001, and the screen is expected
  // to show ring 2. The 20 seconds leave time for the reset, the initialisation and the waiting
  // screen.
  modem->At(At(20000), [this] { modem->Ring(); });
  EXPECT_EQ(Wait(), 2);
  EXPECT_EQ(modem->commands, (std::vector<std::string>{"ATZ", "ATS0=0", "ATS1?", "ATA"}));
  EXPECT_EQ(t().SpeedCode, -4);
  EXPECT_EQ(t().CallerSpeedText, "2400");
  EXPECT_FLOAT_EQ(t().ConnectSpeed, 2400);
  EXPECT_FALSE(t().ErrorCorrectingLink);
  EXPECT_EQ(port->speed, 2400);
  EXPECT_TRUE(port->opened);
  EXPECT_EQ(port->dtrDrops, 1);  // no carrier at the start: the modem is reset by DTR
  EXPECT_NE(console->text().find("WAITING FOR RING "), std::string::npos);
  EXPECT_NE(console->text().find(" Ring  2"), std::string::npos);
  EXPECT_NE(console->text().find("The waiting screen"), std::string::npos);
  EXPECT_EQ(console->text().find("MENU0 not on default drive"), std::string::npos);
}

// The register answers 001, then 002, and the second answer already satisfies RingsToAnswer 3. The
// call must therefore not be answered before the ring at 26 s.
TEST_F(WaitForCallTest, RingsAreCountedUntilEnough) {
  node.config.RingsToAnswer = 3;
  modem->At(At(20000), [this] { modem->Ring(); });
  modem->At(At(26000), [this] { modem->Ring(); });
  EXPECT_EQ(Wait(), 2);
  EXPECT_EQ(Count("ATS1?"), 2);
  EXPECT_EQ(Count("ATA"), 1);
  EXPECT_GE(Elapsed(), 26000);
}

// No RING text is queued, so the ring has to be noticed from the indicator. The register is set by
// hand because FakeModem::Ring would send the text as well.
TEST_F(WaitForCallTest, RingIndicatorCountsWithoutRingText) {
  node.config.WaitForRingEnd = TrueValue;
  modem->At(At(10000), [this] {
    port->ring = true;
    modem->rings = 1;
  });
  modem->At(At(12000), [this] { port->ring = false; });
  EXPECT_EQ(Wait(), 2);
  EXPECT_EQ(Count("ATS1?"), 1);  // the ring-count command waited for the ring's end
  EXPECT_EQ(Count("ATA"), 1);
}

TEST_F(WaitForCallTest, ConnectTexts) {
  struct Case {
    const char* answer;
    int16_t code;
    const char* callerSpeed;
    bool reliable;
    // The rate the port itself ends at, which can differ from the table speed: 12000 gives 11520,
    // which is 115200 / 10, as 12000 would need a divisor of 9.6.
    long portRate;
  } cases[] = {
      {"\r\nCARRIER 2400\r\n\r\nCONNECT 9600\r\n", -7, "2400", false, 9600},
      {"\r\nCONNECT 14400/ARQ\r\n", -9, "14400", true, 14400},
      {"\r\nCONNECT 14\r\n", -7, "9600", false, 9600},
      {"\r\nCONNECT 12000/REL\r\n", -8, "12000", true, 11520},
      {"\r\nCONNECT\r\n", -1, "300", false, 300},
      {"\r\nFAST\r\n", -11, "19200", false, 19200},
  };
  // CallerSpeedText follows the CARRIER line where there is one, while the code follows CONNECT:
  // 2400 and -7 in the first case. "CONNECT 14" is read as 14 kbps, and 14000 falls under the 9600
  // code. A bare CONNECT gives 0, which becomes 300.
  for (const Case& c : cases) {
    Rebuild();
    modem->answer = c.answer;
    modem->At(clock->MonotonicMillis() + 10000, [this] { modem->Ring(); });
    EXPECT_EQ(Wait(), 2) << c.answer;
    EXPECT_EQ(t().SpeedCode, c.code) << c.answer;
    EXPECT_EQ(t().CallerSpeedText, c.callerSpeed) << c.answer;
    EXPECT_EQ(t().ErrorCorrectingLink, c.reliable) << c.answer;
    EXPECT_EQ(port->speed, c.portRate) << c.answer;
  }
}

TEST_F(WaitForCallTest, HalfReceivedConnectIsNotParsed) {
  node.config.RingsToAnswer = 1;
  modem->answer = "\r\nCONNECT 24";
  modem->At(At(10000), [this] { modem->Ring(); });
  // The rest of the line arrives well after the first part.
  modem->At(At(20000), [this] { port->QueueInput("000/ARQ\r\n"); });
  EXPECT_EQ(Wait(), 2);
  EXPECT_EQ(t().SpeedCode, -13);  // 24000, not 2400
  // The first part alone, 24, would also become 24000 by the kbps rule in GetSpeedCode. The link
  // flag, which comes from the late "/ARQ", is what shows that the whole line was awaited.
  EXPECT_TRUE(t().ErrorCorrectingLink);
}

// Both lines are complete, but GetSpeedCode gives 0 for their speeds, so they do not count as a
// connection and the 30 seconds of ConnectTimeout run out. Rebuild also brings a new callers log,
// hence a single line in each pass.
TEST_F(WaitForCallTest, UnknownSpeedWaitsOutTheConnectTimeout) {
  for (const char* answer : {"\r\nCONNECT 33600\r\n", "\r\nCONNECT 115200\r\n"}) {
    Rebuild();
    modem->answer = answer;
    int64_t ring = clock->MonotonicMillis() + 10000;
    modem->At(ring, [this] { modem->Ring(); });
    EXPECT_EQ(Wait(), 4) << answer;
    EXPECT_GE(clock->MonotonicMillis() - ring, 30000) << answer;
    EXPECT_EQ(callersLog->Lines(), std::vector<std::string>{"Connect timeout"});
  }
}

// A missing carrier and a connect timeout both end with 4; the empty callers log tells them apart.
TEST_F(WaitForCallTest, AnswerWithoutCarrierEndsWithNoCarrier) {
  modem->answerBringsCarrier = false;
  modem->answer = "\r\nNO CARRIER\r\n";
  modem->At(At(10000), [this] { modem->Ring(); });
  EXPECT_EQ(Wait(), 4);
  EXPECT_TRUE(callersLog->Lines().empty());  // no connect message was awaited
}

// With RingsToAnswer 0 the modem answers by itself: the node asks for no count and sends no ATA,
// but waits for the carrier at 10 s and then for the connect message 4 s later.
TEST_F(WaitForCallTest, AutoAnswerModemWithoutRingCount) {
  node.config.RingsToAnswer = 0;
  modem->At(At(10000), [this] {
    modem->Ring();
    port->RestoreCarrier();
    port->QueueInputAt(At(14000), "\r\nCONNECT 2400\r\n");
  });
  EXPECT_EQ(Wait(), 2);
  EXPECT_EQ(Count("ATS1?"), 0);
  EXPECT_EQ(Count("ATA"), 0);
  EXPECT_NE(console->text().find("WAITING FOR CARRIER"), std::string::npos);
}

TEST_F(WaitForCallTest, RingSplitAcrossReadsAfterNoiseIsCounted) {
  node.config.RingsToAnswer = 1;
  // 195 + 2 + 3 makes 200 characters, ending in the middle of the word, so whatever is trimmed
  // must leave the tail.
  modem->At(At(10000), [this] { port->QueueInput(std::string(195, 'x') + "\r\nRIN"); });
  modem->At(At(11000), [this] {
    modem->rings = 1;
    // The 30 characters after the word would push it out of the 20 that KeepModemTextShort leaves,
    // so the search has to come before the trimming.
    port->QueueInput("G\r\n" + std::string(30, 'y'));
  });
  EXPECT_EQ(Wait(), 2);
  EXPECT_EQ(Count("ATA"), 1);
}

// The first sequence reaches RingsToAnswer and still gets no answer. The call back at 40 s comes
// 24 s after the last ring at 16 s, inside the 45 s window, and its first ring is answered.
TEST_F(WaitForCallTest, RingBackAnswersOnlyACallBackWithinTheWindow) {
  node.config.ModemInitCommand = "ATS0=255";
  // A first sequence of two rings is never answered.
  modem->At(At(10000), [this] { modem->Ring(); });
  modem->At(At(16000), [this] { modem->Ring(); });
  // The caller hangs up; the modem's count starts again; a call back within 45 s.
  modem->At(At(30000), [this] { modem->rings = 0; });
  modem->At(At(40000), [this] { modem->Ring(); });
  EXPECT_EQ(Wait(), 2);
  EXPECT_EQ(Count("ATS1?"), 3);
  EXPECT_EQ(Count("ATA"), 1);
  EXPECT_GE(Elapsed(), 40000);
  EXPECT_NE(console->text().find("RING BACK SYSTEM"), std::string::npos);
}

TEST_F(WaitForCallTest, RingBackWindowCloses) {
  node.config.ModemInitCommand = "ATS0=255";
  // A visible character in place of the bell, so that the screen text shows it was sent with the
  // time-out message.
  node.config.PageBellText = "*";
  // The window closes at 16 + 45 = 61 s. Nobody answers the ring at 70 s, so the test needs a
  // limit beyond that to come to its end.
  node.config.WaitMinutes = 3;
  modem->At(At(10000), [this] { modem->Ring(); });
  modem->At(At(16000), [this] { modem->Ring(); });
  modem->At(At(30000), [this] { modem->rings = 0; });
  // Too late: the window closed 45 s after the last ring; this is a first sequence again.
  modem->At(At(70000), [this] { modem->Ring(); });
  EXPECT_EQ(Wait(), 8);
  EXPECT_EQ(Count("ATA"), 0);
  EXPECT_NE(console->text().find("Ringback timeout*"), std::string::npos);
}

TEST_F(WaitForCallTest, NoCallsWithinWaitMinutes) {
  node.config.WaitMinutes = 2;
  EXPECT_EQ(Wait(), 8);
  EXPECT_GE(Elapsed(), 120000);
  // Leaves 10 s above the two minutes for the work around the wait itself.
  EXPECT_LT(Elapsed(), 130000);
}

TEST_F(WaitForCallTest, LocalKeys) {
  // Esc logs the sysop on; another key starts the wait afresh first.
  node.config.WaitMinutes = 0;
  console->QueueKeyAt(At(10000), "x");
  console->QueueKeyAt(At(3 * 3600 * 1000), "\x1b");  // WaitMinutes 0: the wait never ends by itself
  EXPECT_EQ(Wait(), 3);
  EXPECT_EQ(Count("ATZ"), 2);
  EXPECT_EQ(Count("ATS0=0"), 2);

  Rebuild();
  // Leads to the local logon with no key queued.
  node.cycle.core.SysopNext = true;
  EXPECT_EQ(Wait(), 3);
}

TEST_F(WaitForCallTest, SysopKeyCanEndTheWait) {
  console->QueueKey(FakeConsole::Extended(63));  // F5: the wait starts again from the top
  EXPECT_EQ(Wait(), -3);

  Rebuild();
  console->QueueKeyAt(At(10000), FakeConsole::Extended(65));  // F7: the sysop has the node now
  EXPECT_EQ(Wait(), 3);
  // F7 ends the wait at once, so there is one reset, where the plain key in LocalKeys causes a
  // second.
  EXPECT_EQ(Count("ATZ"), 1);
}

TEST_F(WaitForCallTest, EventDue) {
  node.cycle.core.EventSeconds = 12 * 3600 + 60;  // 12:01; the clock starts at 12:00
  EXPECT_EQ(Wait(), 7);
  EXPECT_GE(Elapsed(), 60000);
  // The event is 60 s away, and the wait must notice it within a second, which leaves room for a
  // few slices of WaitSliceMillis.
  EXPECT_LT(Elapsed(), 61000);
}

TEST_F(WaitForCallTest, ScreenBlanksAfterTwoMinutesUntilAKey) {
  node.config.WaitMinutes = 10;
  bool hiddenWhileBlank = false;
  // The cursor is looked at during the wait, at 200 s, well after the blanking at two minutes;
  // once the wait has ended it is shown again.
  modem->At(At(200000), [&] { hiddenWhileBlank = !console->cursorShown; });
  EXPECT_EQ(Wait(), 8);
  EXPECT_NE(console->text().find("MENU0 not on default drive"), std::string::npos);
  EXPECT_EQ(console->clears, 2);  // drawn once, blanked once
  EXPECT_TRUE(hiddenWhileBlank);
  EXPECT_TRUE(console->cursorShown);  // back when the wait ends

  Rebuild();
  node.config.WaitMinutes = 10;
  // The key comes 30 s after the blanking, and enough of the ten minutes is left for the screen to
  // blank a second time.
  console->QueueKeyAt(clock->MonotonicMillis() + 150000, "k");
  EXPECT_EQ(Wait(), 8);
  EXPECT_EQ(console->clears, 4);  // drawn, blanked, redrawn after the key, blanked again
}

TEST_F(WaitForCallTest, DeviceGoneIsAPortError) {
  // While waiting for rings.
  modem->At(At(10000), [this] { port->gone = true; });
  EXPECT_EQ(Wait(), 5);
  EXPECT_LT(Elapsed(), 11000);

  // While waiting for the rest of the connect message.
  Rebuild();
  // An unfinished line with the carrier up keeps the node waiting for the rest, so the device
  // vanishes in that phase.
  modem->answer = "\r\nCONN";
  modem->At(clock->MonotonicMillis() + 10000, [this] { modem->Ring(); });
  modem->At(clock->MonotonicMillis() + 20000, [this] { port->gone = true; });
  EXPECT_EQ(Wait(), 5);
  EXPECT_EQ(Count("ATA"), 1);

  // While waiting for the carrier after the answer.
  Rebuild();
  // The default connect text still arrives, but without a carrier the node is still waiting for
  // one when the device vanishes.
  modem->answerBringsCarrier = false;
  modem->At(clock->MonotonicMillis() + 10000, [this] { modem->Ring(); });
  modem->At(clock->MonotonicMillis() + 15000, [this] { port->gone = true; });
  EXPECT_EQ(Wait(), 5);
  // The failure at 15 s plus one second, plus the 30 s of ConnectTimeout as the outer limit.
  EXPECT_LT(clock->MonotonicMillis() - start, 16000 + 30000);
}

// Register 253 counts pulses longer than 1.5 s. Those of 500, 1000 and 300 ms must be passed over;
// the one from 31 s to 33 s lasts 2 s and counts. Its length is known when it ends, so the answer
// cannot come before 33 s.
TEST_F(WaitForCallTest, DistinctiveRingByPulseLength) {
  node.config.ModemInitCommand = "ATS0=253";
  node.config.RingsToAnswer = 1;
  node.config.WaitMinutes = 2;
  // A short pulse does not count; a long one does.
  modem->At(At(10000), [this] { port->ring = true; });
  modem->At(At(10500), [this] { port->ring = false; });
  modem->At(At(12000), [this] { port->ring = true; });
  modem->At(At(13000), [this] { port->ring = false; });
  modem->At(At(30000), [this] { port->ring = true; });
  modem->At(At(30300), [this] { port->ring = false; });
  modem->At(At(31000), [this] {
    port->ring = true;
    modem->rings = 1;
  });
  modem->At(At(33000), [this] { port->ring = false; });
  EXPECT_EQ(Wait(), 2);
  EXPECT_EQ(Count("ATA"), 1);
  EXPECT_GE(Elapsed(), 33000);
  EXPECT_NE(console->text().find(" PERSONAL RING"), std::string::npos);
}

TEST_F(WaitForCallTest, ResumeAndHandedOverCalls) {
  port->RestoreCarrier();
  node.cycle.core.ResumingSession = true;
  EXPECT_EQ(Wait(), 1);

  // A new cycle state without Rebuild: the clock, the line and the modem's record of commands
  // carry on, so the last check covers all three waits.
  node.cycle = CycleState();
  node.cycle.core.ResumingSession = true;
  port->DropCarrier();
  EXPECT_EQ(Wait(), 4);
  EXPECT_FALSE(node.cycle.core.ResumingSession);

  node.cycle = CycleState();
  port->RestoreCarrier();
  node.cycle.core.HandedOverCall = true;
  node.cycle.core.commandLine.HandedOverSpeedText = "9600";
  // Takes the place of the modem's connect message: the link flag comes from its "/ARQ".
  node.cycle.core.commandLine.HandedOverConnectText = "CONNECT 9600/ARQ";
  EXPECT_EQ(Wait(), 2);
  EXPECT_EQ(t().SpeedCode, -7);
  EXPECT_TRUE(t().ErrorCorrectingLink);
  EXPECT_EQ(t().CallerSpeedText, "9600");
  EXPECT_TRUE(modem->commands.empty());
}

TEST_F(WaitForCallTest, CarrierAtStartWaitsForTheConnectMessage) {
  port->RestoreCarrier();
  port->QueueInputAt(At(4000), "\r\nCONNECT 4800\r\n");
  EXPECT_EQ(Wait(), 2);
  EXPECT_EQ(t().SpeedCode, -5);
  EXPECT_TRUE(modem->commands.empty());
  // The caller is already on the line, and dropping DTR could hang up the call.
  EXPECT_EQ(port->dtrDrops, 0);
}

// Without dialogue there is no connect message to read, so the carrier alone completes the call
// and the code comes from PortSpeedText: 19200 gives -11.
TEST_F(WaitForCallTest, NoModemDialogueTakesThePortSpeed) {
  node.config.NoModemDialogue = TrueValue;
  node.config.RingsToAnswer = 0;
  node.config.PortSpeedText = "19200";
  modem->At(At(10000), [this] { port->RestoreCarrier(); });
  EXPECT_EQ(Wait(), 2);
  EXPECT_EQ(t().SpeedCode, -11);
  EXPECT_TRUE(modem->commands.empty());
}

TEST_F(WaitForCallTest, LaterEntries) {
  EXPECT_EQ(Wait(4), 2);
  EXPECT_EQ(modem->commands, std::vector<std::string>{"ATA"});

  // The carrier raised by the ATA above is still on, so this entry has nothing left to wait for
  // but the message.
  node.cycle = CycleState();
  port->QueueInputAt(clock->MonotonicMillis() + 2000, "\r\nCONNECT 1200\r\n");
  EXPECT_EQ(Wait(2), 2);
  EXPECT_EQ(t().SpeedCode, -3);

  // Back into the ring loop: no reset, no init, no screen.
  Rebuild();
  modem->At(clock->MonotonicMillis() + 1000, [this] { modem->Ring(); });
  EXPECT_EQ(Wait(3), 2);
  EXPECT_EQ(modem->commands, (std::vector<std::string>{"ATS1?", "ATA"}));
  EXPECT_EQ(console->clears, 0);
}

TEST_F(WaitForCallTest, ModemCommandCharacters) {
  std::vector<std::pair<int64_t, std::string>> writes;
  // Takes the place of the modem's poll, so that the raw bytes and the moment they were sent can
  // be seen, carriage returns included.
  clock->SetSleepHook([&] {
    std::string out = port->TakeSent();
    if (!out.empty()) writes.push_back({Elapsed(), out});
  });
  node.config.ModemCommandDelay = 0;
  SendModemCommand(node, "AT{~ATZ");
  // No pause follows the last part, so the hook does not see it and it is collected by hand.
  writes.push_back({Elapsed(), port->TakeSent()});
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].second, "AT\r");  // seen at the first moment of the pause
  EXPECT_LT(writes[0].first, 1000);
  EXPECT_EQ(writes[1], (std::pair<int64_t, std::string>{1000, "ATZ\r"}));

  node.config.NoModemDialogue = TrueValue;
  SendModemCommand(node, "ATZ");
  EXPECT_EQ(port->sent, "");
}

// The first ring stops at 3 s and the command goes out soon after. The second does not stop, so
// the 7 s limit has to end the wait; half a second is allowed above both times.
TEST_F(WaitForCallTest, WaitForRingEndIsBounded) {
  node.config.WaitForRingEnd = TrueValue;
  node.config.ModemCommandDelay = 0;
  port->ring = true;
  modem->At(At(3000), [this] { port->ring = false; });
  SendModemCommand(node, "ATH");
  EXPECT_GE(Elapsed(), 3000);
  EXPECT_LT(Elapsed(), 3500);

  port->ring = true;
  int64_t before = Elapsed();
  SendModemCommand(node, "ATH");
  EXPECT_GE(Elapsed() - before, 7000);
  EXPECT_LT(Elapsed() - before, 7500);
}

TEST_F(WaitForCallTest, ConnectBanner) {
  node.config.BoardName = "The Board";
  node.config.NodeCount = 2;
  node.config.PreLogonFile = "C:\\PRELOG";
  node.cycle.core.commandLine.NodeId = "2";
  t().CallerSpeedText = "14400";
  t().ErrorCorrectingLink = true;
  port->RestoreCarrier();
  // Typed before the banner and must be discarded: nothing may be pending afterwards.
  port->QueueInput("typed early");
  ShowConnectBanner(node);
  // Read straight from the line, since no poll has taken it: a sleep inside ShowConnectBanner
  // would move this text into the modem's commands.
  EXPECT_EQ(port->sent, "Welcome to The Board - Node 2 - connected at 14400 bps (Reliable)\r\n"
                            "\r\nCALLER ID is Active!\r\n");
  EXPECT_TRUE(t().OutputUnstoppable);
  EXPECT_TRUE(t().ParityCheckPending);
  EXPECT_EQ(t().WorkFileName, "C:\\PRELOG");
  EXPECT_EQ(port->Pending(), 0u);
  EXPECT_EQ(t().LogonTimeText, "12:00:00");
}

TEST_F(WaitForCallTest, ConnectDescription) {
  t().SpeedCode = -4;
  t().EightBitLine = true;
  BuildConnectDescription(node);
  // The leading blank belongs to the five-character table entry and stays in the text.
  EXPECT_EQ(t().ConnectText, " 2400 BPS,N,8,1");
  EXPECT_FLOAT_EQ(t().ConnectSpeed, 2400);
  t().SpeedCode = -9;
  t().ErrorCorrectingLink = true;
  t().EightBitLine = false;
  BuildConnectDescription(node);
  EXPECT_EQ(t().ConnectText, "14400 BPS-R,E,7,1");
}

}  // namespace
}  // namespace morv
