/*
 * Drives the caller's line functions through a fake port and a fixture clock that counts the
 * waits, so carrier loss, stalled writes and DTR timing are checked without a device.
 * SerialLineTest replaces the node's port with one that can fail; tests then read results from
 * ModeWord, the speed and settings the port recorded, the callers log and the elapsed
 * milliseconds. Elapsed time runs on through a test, so later limits include earlier waits. The
 * plain TEST cases at the end build their own lines and cover the local line and the mapping from
 * port names to devices.
 */
#include "terminal/serial_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/node.h"
#include "core/program_exit.h"
#include "platform/dos_names.h"
#include "platform/local_port.h"
#include "platform/network_line.h"
#include "terminal/output.h"
#include "tests/support/fake_port.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// A caller's line whose device can vanish, or that cannot be opened at all.
class FailingPort : public FakePort {
 public:
  using FakePort::FakePort;
  // A refused open stops here, before the base class sees the settings.
  bool Open(const PortSettings& s) override { return openable && FakePort::Open(s); }
  bool DeviceGone() override { return gone; }
  bool openable = true;
  bool gone = false;
};

// Gives each test a node on COM1 whose port the test can break at will, plus a callers log it can
// read back.
class SerialLineTest : public ::testing::Test {
 protected:
  SerialLineTest() {
    // The port takes its time from the fixture's clock, so queued input falls due by the same
    // clock that measures the waits.
    auto replacement = std::make_unique<FailingPort>([c = f.clock] { return c->MonotonicMillis(); });
    // The raw pointer must be taken before the move, which leaves replacement empty. The node owns
    // the port from then on, so port is valid only while the node keeps this one.
    port = replacement.get();
    f.node.platform.port = std::move(replacement);
    f.node.config.PortName = "COM1";
    // Two seconds; the DTR test's 4000 ms is this delay once with the signal low and once after it
    // is raised.
    f.node.config.DtrDropDelay = 2;
    f.node.config.ModemAfterCallCommand = "ATH0";
  }

  Node& node() { return f.node; }
  // ModeWord carries both the question and the answer: the entry mode goes in, and 0 (carrier
  // there) or -1 (lost) comes back in the same field.
  int16_t CarrierTest(int16_t entry) {
    f.node.cycle.ModeWord = entry;
    TestCarrierAndLog(f.node);
    return f.node.cycle.ModeWord;
  }

  // Must be declared before callersLog, which is built from f.node and has to be destroyed first.
  TerminalFixture f;
  ScratchCallersLog callersLog{f.node};
  // Not owned; set in the constructor body once the port exists.
  FailingPort* port;
};

TEST_F(SerialLineTest, ShortDropIsNotBelieved) {
  EXPECT_EQ(CarrierTest(1), 0);
  port->DropCarrier();
  // The hook runs inside the test's own sleep, the only place where the carrier can come back
  // while TestCarrierAndLog is still waiting.
  f.clock->SetSleepHook([this] { port->RestoreCarrier(); });  // back within the grace time
  EXPECT_EQ(CarrierTest(5), 0);
  EXPECT_EQ(f.Elapsed(), 2000);
  EXPECT_TRUE(callersLog.Lines().empty());
}

TEST_F(SerialLineTest, LostCarrierIsLoggedOncePerCall) {
  port->DropCarrier();
  EXPECT_EQ(CarrierTest(3), -1);
  EXPECT_EQ(callersLog.Lines(), std::vector<std::string>{"Carrier dropped"});
  EXPECT_EQ(f.node.cycle.caller.DroppedCarrierCount, 1);
  EXPECT_TRUE(f.t().ModemResetAfterDrop);
  EXPECT_NE(f.console->text().find("Carrier Dropped!"), std::string::npos);
  // Many routines test it afterwards; -1 stays as it is, and the log line is not repeated.
  EXPECT_EQ(CarrierTest(-1), -1);
  // Entry 0 asks afresh rather than passing on a known loss. It still finds no carrier, but the
  // log line and the drop count stay at one.
  EXPECT_EQ(CarrierTest(0), -1);
  EXPECT_EQ(callersLog.Lines().size(), 1u);
  EXPECT_EQ(f.node.cycle.caller.DroppedCarrierCount, 1);
}

// Both modes report the loss without recording it: no log line, no count, and the once-per-call
// flag stays clear. The second elapsed check is a running total, 0 + 2000 ms.
TEST_F(SerialLineTest, QuietEntryModes) {
  port->DropCarrier();
  EXPECT_EQ(CarrierTest(-10), -1);  // no grace, no log
  EXPECT_EQ(f.Elapsed(), 0);
  EXPECT_EQ(CarrierTest(-9), -1);   // grace, no log
  EXPECT_EQ(f.Elapsed(), 2000);
  EXPECT_TRUE(callersLog.Lines().empty());
  EXPECT_EQ(f.node.cycle.caller.DroppedCarrierCount, 0);
  EXPECT_FALSE(f.t().CarrierDropLogged);
}

TEST_F(SerialLineTest, GoneDeviceIsALostCarrierAtOnce) {
  port->gone = true;
  port->DropCarrier();
  node().cycle.ModeWord = 1;
  // The read itself runs the carrier test: ModeWord was 1 before it and is -1 after, with the drop
  // logged.
  EXPECT_EQ(ReadCallerChar(node()), -1);
  EXPECT_EQ(node().cycle.ModeWord, -1);
  EXPECT_EQ(callersLog.Lines(), std::vector<std::string>{"Carrier dropped"});
  // The after-call command's wait, but no grace wait: the device does not come back.
  EXPECT_EQ(f.Elapsed(), 3000);
}

TEST_F(SerialLineTest, ReadAndPeek) {
  port->QueueInputAt(f.At(500), "ab");
  EXPECT_EQ(PeekCallerInput(node()), -1);
  EXPECT_EQ(ReadCallerChar(node()), 'a');  // waits for it
  EXPECT_GE(f.Elapsed(), 500);
  EXPECT_EQ(PeekCallerInput(node()), 0);    // something waits (its code only with the driver)
  // Switching the driver on changes what a peek returns, from 0 for "something waits" to the
  // character's code. The peek does not consume it, so 'b' is still first in the pending input
  // below.
  node().config.FossilInUse = TrueValue;
  EXPECT_EQ(PeekCallerInput(node()), 'b');
  // The 500 ms mark has already passed, so these characters are ready at once and join the 'b'
  // left over.
  port->QueueInputAt(f.At(500), "cd");
  EXPECT_EQ(ReadPendingInput(node()), "bcd");
  EXPECT_EQ(ReadPendingInput(node()), "");
}

TEST_F(SerialLineTest, RawWriteGivesUpOnAStalledLine) {
  WriteCallerRaw(node(), "ATZ\r");
  EXPECT_EQ(port->output(), "ATZ\r");
  port->SetRefuseTransmit(true);
  WriteCallerRaw(node(), "ATH\r");
  // The clock is not reset after the first write, so the window covers both writes; nearly all of
  // it is the wait on the refused one.
  EXPECT_GE(f.Elapsed(), 26600);
  EXPECT_LT(f.Elapsed(), 27000);
}

// Without the driver 38400 opens at 19200, while with it 38400 is kept; the driver rows for 24000
// and 14400 record speed 0. The handshake setting follows the fossil column, which therefore also
// serves as its expected value.
TEST_F(SerialLineTest, OpenSpeedsAndSettings) {
  struct Case {
    bool fossil;
    const char* speed;
    const char* settings;
    long opened;
  } cases[] = {
      {false, "2400", ",N,8,1", 2400},  {false, "38400", ",N,8,1", 19200},
      {false, "9600", ",E,7,1", 9600},  {true, "38400", ",N,8,1", 38400},
      {true, "24000", ",N,8,1", 0},     {true, "14400", ",N,8,1", 0},
      {true, "2400", ",E,7,1", 2400},
  };
  for (const Case& c : cases) {
    node().config.FossilInUse = c.fossil ? TrueValue : FalseValue;
    node().config.HardwareHandshake = c.fossil ? "YES" : "NO";
    OpenCallerPort(node(), c.speed, c.settings);
    EXPECT_EQ(port->settings.speed, c.opened) << c.speed;
    EXPECT_EQ(port->settings.hardwareHandshake, c.fossil);
    EXPECT_EQ(port->settings.line, std::string(c.settings) == ",E,7,1"
                                        ? LineSettings::SevenEvenOne
                                        : LineSettings::EightNoneOne);
  }
}

TEST_F(SerialLineTest, PortThatCannotBeOpenedEndsTheProgram) {
  port->openable = false;
  EXPECT_THROW(OpenCallerPort(node(), "2400", ",N,8,1"), ProgramExit);
  // The code and the console message must be in place before the exception leaves, because nothing
  // in OpenCallerPort runs after it.
  EXPECT_EQ(node().cycle.ErrorCode, 68);
  EXPECT_NE(f.console->text().find("COM1 does not exist/not responding- Error 68"),
            std::string::npos);
}

// Three results are checked apart: the rate given to the port, the speed shown, and the code used
// for transfer estimates. With code -7 and a reported "2400", the port runs at 9600 but the
// estimates use -4, the code of 2400. For code -8, 115200 / 12000 = 9.6 becomes divisor 10, and
// 115200 / 10 = 11520.
TEST_F(SerialLineTest, SpeedAfterConnect) {
  struct Case {
    bool fossil;
    bool keep;
    int16_t code;
    const char* callerSpeed;  // as the connect left it ("" none)
    long rate;                // what the port was set to (0: left as it was)
    const char* shownSpeed;
    int16_t transferIndex;
  } cases[] = {
      {true, false, -4, "", 0, "2400", -4},          // the driver keeps its opening rate
      {true, false, -11, "", 19200, "19200", -11},
      {true, false, -9, "", 0, "14400", -9},
      {false, false, -9, "", 14400, "14400", -9},
      {false, false, -8, "", 11520, "12000", -8},    // as the UART's divisor 10 ran
      {false, false, -15, "", 28800, "28800", -15},
      {false, false, -7, "2400", 9600, "2400", -4},  // the carrier's speed for estimates
      {false, false, -7, "V.32", 9600, "V.32", -7},  // not a number: the connect's code
      {false, true, -4, "", 38400, "2400", -4},      // the port stays at its own speed
  };
  for (const Case& c : cases) {
    node().config.FossilInUse = c.fossil ? TrueValue : FalseValue;
    node().config.KeepPortSpeed = c.keep ? TrueValue : FalseValue;
    node().config.PortSpeedText = "38400";
    f.t().SpeedCode = c.code;
    // Both input and output: an empty text is filled from the speed code, so it has to be set
    // again for each row.
    f.t().CallerSpeedText = c.callerSpeed;
    // Cleared so that a 0 afterwards means SetPortSpeed left the port alone, not that an earlier
    // row's rate remained.
    port->speed = 0;
    SetPortSpeed(node());
    EXPECT_EQ(port->speed, c.rate) << c.code << " " << c.callerSpeed;
    EXPECT_EQ(f.t().CallerSpeedText, c.shownSpeed) << c.code;
    EXPECT_EQ(f.t().TransferSpeedIndex, c.transferIndex) << c.code << " " << c.callerSpeed;
  }
}

// The caller's speed text is not reset between rows, so "12000" in the second row shows that the
// rate text follows the speed code and not the "2400" left by the first. With the driver or a kept
// port speed it is the configured 38400.
TEST_F(SerialLineTest, ThePortRateTextIsTheRateTheLineRunsAt) {
  node().config.PortSpeedText = "38400";
  struct Case {
    bool fossil;
    bool keep;
    int16_t code;
    const char* rateText;
  } cases[] = {{false, false, -4, "2400"}, {false, false, -8, "12000"},
               {true, false, -4, "38400"}, {false, true, -4, "38400"}};
  for (const Case& c : cases) {
    node().config.FossilInUse = c.fossil ? TrueValue : FalseValue;
    node().config.KeepPortSpeed = c.keep ? TrueValue : FalseValue;
    f.t().SpeedCode = c.code;
    SetPortSpeed(node());
    EXPECT_EQ(node().cycle.core.PortRateText, c.rateText) << c.code;
  }
}

TEST_F(SerialLineTest, DtrDropHoldsItLowThenHigh) {
  DropDtr(node());
  EXPECT_EQ(port->dtrDrops, 1);
  EXPECT_EQ(f.Elapsed(), 4000);
}

// Reads return at once with nothing, the carrier test answers 0 as if the carrier were there, and
// the final check proves that not even the DTR drop waited.
TEST(SerialLine, LocalLineDoesNothing) {
  TerminalFixture f;
  f.node.config.PortName = "COM0";
  f.node.platform.port = MakeCallerPort(nullptr, f.node.config.PortName);
  EXPECT_TRUE(f.node.platform.port->IsLocal());
  OpenCallerPort(f.node, "2400", ",N,8,1");
  EXPECT_EQ(ReadCallerChar(f.node), -1);
  EXPECT_EQ(ReadPendingInput(f.node), "");
  EXPECT_EQ(PeekCallerInput(f.node), -1);
  f.node.cycle.ModeWord = 4;
  TestCarrierAndLog(f.node);
  EXPECT_EQ(f.node.cycle.ModeWord, 0);
  DropDtr(f.node);
  EXPECT_EQ(f.Elapsed(), 0);
}

// The real node starts on the local line and takes the device its configuration names when
// it first opens the line; a line given to the node (a test's) stays whatever is configured.
TEST(SerialLine, TheRealNodesLineIsTheOneItsConfigurationNames) {
  TerminalFixture f;
  f.node.config.PortName = "COM2";
  // The fixture's port was given to the node, so this call must leave it in place even though COM2
  // is configured.
  UseConfiguredLine(f.node);
  EXPECT_EQ(f.node.platform.port.get(), f.port);

  f.dir.Write("DRIVES.MAP", "C: .\r\nCOM2: no-such-line\r\n");
  // The map has to be read after it is written and before the line is chosen, or COM2 would not
  // lead to the mapped name.
  f.ReadNameMap();
  f.node.platform.port = std::make_unique<LocalPort>();
  f.node.platform.portFromConfiguration = true;
  EXPECT_TRUE(IsLocalLogon(f.node)) << "no line before the configuration names one";
  // Choosing a line also clears portFromConfiguration, which is why the second call below keeps
  // the same port object.
  UseConfiguredLine(f.node);
  EXPECT_FALSE(f.node.platform.port->IsLocal());
  EXPECT_FALSE(f.node.platform.portFromConfiguration);
  Port* chosen = f.node.platform.port.get();
  UseConfiguredLine(f.node);
  EXPECT_EQ(f.node.platform.port.get(), chosen) << "chosen once";
}

TEST(SerialLine, PortDevices) {
  EXPECT_TRUE(IsLocalPortName("COM0"));
  EXPECT_FALSE(IsLocalPortName("COM2"));
  // Without a name map COMn becomes /dev/ttyS(n-1), so COM3 gives ttyS2. Lower case and a trailing
  // colon are accepted; COM0 and names of other devices give an empty path.
  EXPECT_EQ(PortDevicePath(nullptr, "COM1"), "/dev/ttyS0");
  EXPECT_EQ(PortDevicePath(nullptr, "com3:"), "/dev/ttyS2");
  EXPECT_EQ(PortDevicePath(nullptr, "COM0"), "");
  EXPECT_EQ(PortDevicePath(nullptr, "LPT1"), "");

  ScratchDir dir;
  dir.Write("DRIVES.MAP", "C: .\r\nCOM1: modem-line\r\nCOM2: /dev/ttyUSB0\r\n"
                         "COM3: telnet:127.0.0.1:2323\r\nCOM4: tcp:4000\r\n");
  DosNames names(dir.path());
  // A relative entry is resolved against the map's directory, while an absolute path or a network
  // address is passed through unchanged.
  EXPECT_EQ(PortDevicePath(&names, "COM1"), dir / "modem-line");
  EXPECT_EQ(PortDevicePath(&names, "COM2"), "/dev/ttyUSB0");
  EXPECT_FALSE(MakeCallerPort(&names, "COM2")->IsLocal());
  EXPECT_EQ(PortDevicePath(&names, "COM3"), "telnet:127.0.0.1:2323");
  std::unique_ptr<Port> telnet = MakeCallerPort(&names, "COM3");
  auto* line = dynamic_cast<NetworkLine*>(telnet.get());
  // ASSERT rather than EXPECT, because the lines below dereference the pointer.
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->address().protocol, NetworkProtocol::Telnet);
  EXPECT_EQ(line->address().host, "127.0.0.1");
  EXPECT_EQ(line->address().port, 2323);
  // An entry may give just a port number after "tcp:"; that prefix selects the raw protocol,
  // without Telnet.
  std::unique_ptr<Port> tcp = MakeCallerPort(&names, "COM4");
  ASSERT_NE(dynamic_cast<NetworkLine*>(tcp.get()), nullptr);
  EXPECT_EQ(dynamic_cast<NetworkLine*>(tcp.get())->address().protocol, NetworkProtocol::Raw);
}

}  // namespace
}  // namespace morv
