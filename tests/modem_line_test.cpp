// The node's serial line and wait for a call against the scripted modem on a real
// pseudo-terminal: the modem dialogue, rings, the answer, the connect and the hang-ups.
#include <poll.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "core/node.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "terminal/modem.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"
#include "tests/support/fake_console.h"
#include "tests/support/line_platform.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"

namespace morv {
namespace {


class ModemLineTest : public ::testing::Test {
 protected:
  ModemLineTest()
      : modem(dir / "modem-line"), node(LinePlatform(modem.link(), dir.path(), 200)) {
    port = static_cast<SerialPort*>(node.platform.port.get());
    console = static_cast<FakeConsole*>(node.platform.console.get());
    NodeConfig& c = node.config;
    c.PortName = "COM1";
    c.PortSpeedText = "19200";
    c.RingsToAnswer = 3;
    c.ModemResetCommand = "ATZ";
    c.ModemInitCommand = "AT&C1S0=0";
    c.ModemRingCountCommand = "ATS1?";
    c.ModemAnswerCommand = "ATA";
    c.ModemAfterCallCommand = "ATH0";
    c.ModemCommandDelay = 1;
    c.DtrDropDelay = 1;
    c.ConnectTimeout = 30;
    c.WaitMinutes = 1;  // a wait that goes wrong ends instead of hanging
    BuildLineEnd(node);
  }

  // Waits (bounded) until the node has made another pass of its ring loop after `after`.
  bool PassAfter(int after) {
    for (int i = 0; i < 1000; ++i) {
      if (console->keyReads.load() > after) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  ScratchDir dir;
  ScriptedModem modem;
  Node node;
  SerialPort* port;
  ScratchCallersLog callersLog{node};
  // Each pass of the ring loop polls the sysop's keyboard: the sign that the node waits.
  FakeConsole* console;
};

TEST_F(ModemLineTest, RingsAnswerConnectAndHangUps) {
  ASSERT_TRUE(modem.ready());
  int16_t result = 0;
  std::thread wait([&] {
    node.cycle.ModeWord = 1;
    WaitForCall(node);
    result = node.cycle.ModeWord;
  });
  // A failed step below leaves the node waiting: its wait ends by itself (WaitMinutes).
  struct Joiner {
    std::thread& thread;
    ~Joiner() {
      if (thread.joinable()) thread.join();
    }
  } joiner{wait};
  // The node resets and initialises the modem, which answers OK.
  EXPECT_EQ(modem.WaitFor("CMD "), "CMD ATZ");
  EXPECT_EQ(modem.WaitFor("CMD "), "CMD AT&C1S0=0");
  // Two rings: the modem's count (S1) reaches 2, and 2 + 1 rings are enough.
  for (int ring = 1; ring <= 2; ++ring) {
    ASSERT_TRUE(PassAfter(0));
    ASSERT_TRUE(modem.Command("RING"));
    EXPECT_EQ(modem.WaitFor("CMD "), "CMD ATS1?");
    if (ring == 1) {
      ASSERT_TRUE(PassAfter(console->keyReads.load()));
    }
  }
  EXPECT_EQ(modem.WaitFor("CMD "), "CMD ATA");
  EXPECT_FALSE(modem.WaitFor("CONNECTED").empty());
  wait.join();

  EXPECT_EQ(result, 2);
  EXPECT_EQ(node.cycle.terminal.SpeedCode, -4);
  EXPECT_EQ(node.cycle.terminal.CallerSpeedText, "2400");
  EXPECT_EQ(port->speed(), 2400);
  EXPECT_TRUE(port->pseudoTerminal());

  // The caller's bytes pass both ways.
  ASSERT_TRUE(modem.Command("SEND", "hello"));
  std::string typed;
  while (typed.size() < 5) {
    int c = ReadCallerChar(node);
    ASSERT_GE(c, 0);
    typed += static_cast<char>(c);
  }
  EXPECT_EQ(typed, "hello");
  WriteCallerRaw(node, "Welcome\r\n");
  EXPECT_FALSE(modem.WaitFor("DATA ").empty());
  EXPECT_EQ(modem.ReceivedData(), "Welcome\r\n");

  // The modem hangs up (its side of the line closes): the node sees the carrier gone.
  node.cycle.ModeWord = 0;
  TestCarrierAndLog(node);
  EXPECT_EQ(node.cycle.ModeWord, 0);
  ASSERT_TRUE(modem.Command("HANGUP"));
  TestCarrierAndLog(node);
  EXPECT_EQ(node.cycle.ModeWord, -1);
  EXPECT_TRUE(port->DeviceGone() || !port->Carrier());
  EXPECT_EQ(callersLog.Lines(), std::vector<std::string>{"Carrier dropped"});
}

TEST_F(ModemLineTest, NodeDropsTheLineAndTheModemNotices) {
  ASSERT_TRUE(modem.ready());
  OpenCallerPort(node, "2400", ",N,8,1");
  EXPECT_FALSE(modem.WaitFor("OPENED").empty());
  EXPECT_FALSE(CarrierNow(node));  // the modem holds carrier detect low in command mode
  ASSERT_TRUE(modem.Command("CARRIER", "ON"));
  EXPECT_TRUE(CarrierNow(node));
  DropDtr(node);
  EXPECT_FALSE(modem.WaitFor("DTRDROP").empty());
  EXPECT_FALSE(modem.WaitFor("OPENED").empty());  // DTR is up again: the line is back
  EXPECT_FALSE(CarrierNow(node));                 // and the modem hung up on the drop
}

}  // namespace
}  // namespace morv
