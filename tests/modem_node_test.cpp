// The node program on the sample board with COM1 on the scripted modem: it initialises the
// modem, answers a ring, greets the caller, notices the caller hanging up and waits again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/config_values.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"

namespace morv {
namespace {

TEST(ModemNode, ConnectBannerLogonPromptAndACallerWhoHangsUp) {
  ScratchDir board;
  CopySampleBoard(board.path());
  ScriptedModem modem(board / "modem-line");
  ASSERT_TRUE(modem.ready());
  board.Write("DRIVES.MAP", board.Read("DRIVES.MAP") + "COM1: modem-line\r\n");
  // COM1 instead of the local port, one ring, no command pauses, calls after calls.
  SetConfigValuesInFile(board / "MORV1.DEF",
                        {{41, "\"COM1\""}, {7, "1"}, {65, "0"}, {248, "0"}, {249, "0"}});

  PtyProcess node(BuiltProgram("morv-pc"), {"1"}, board.path());
  // The node's screen is read all the while (a terminal that is not read stops the node).
  auto modemEvent = [&](std::string_view prefix, int boundMillis = 10000) {
    for (int waited = 0; waited < boundMillis; waited += 50) {
      node.WaitFor("\x01", 5);
      std::string event = modem.WaitFor(prefix, 50);
      if (!event.empty()) return event;
    }
    return std::string();
  };
  auto callerSees = [&](std::string_view text, std::size_t from) {
    for (int waited = 0; waited < 20000; waited += 50) {
      if (modem.ReceivedData().find(text, from) != std::string::npos) return true;
      node.WaitFor("\x01", 5);
      modem.WaitFor("DATA ", 50);
    }
    return false;
  };
  EXPECT_EQ(modemEvent("CMD "), "CMD ATZ");
  EXPECT_EQ(modemEvent("CMD "), "CMD ATE0V1Q0X4S0=0&C1&D2");
  EXPECT_TRUE(node.WaitFor("WAITING FOR RING", 10000));

  // A ring the node is not listening for yet is dropped with its pending input: ring until
  // the node answers, having asked the modem for the count first.
  ASSERT_TRUE(modem.RingUntilAnswered([&] { node.WaitFor("\x01", 5); }));
  const std::vector<std::string>& events = modem.events();
  EXPECT_NE(std::find(events.begin(), events.end(), "CMD ATS1?"), events.end());
  EXPECT_FALSE(modemEvent("CONNECTED").empty());

  // The caller sees the connect banner and the logon's first question.
  // (The sample's message file has four node records: the banner names the node.)
  EXPECT_TRUE(callerSees(
      "Welcome to MORV-PC SAMPLE BOARD - Node 1 - connected at 2400 bps\r\n", 0))
      << modem.ReceivedData();
  EXPECT_TRUE(callerSees("CALLER ID is Active!", 0)) << modem.ReceivedData();
  EXPECT_TRUE(callerSees("FIRST name", 0)) << modem.ReceivedData();

  // The caller hangs up instead of answering: the node notices (its after-call command
  // goes to the line that is gone) and waits for the next call on the fresh line.
  ASSERT_TRUE(modem.Command("HANGUP"));
  EXPECT_FALSE(modemEvent("OPENED", 30000).empty());
  EXPECT_EQ(modemEvent("CMD ", 30000), "CMD ATZ");
  EXPECT_EQ(modemEvent("CMD "), "CMD ATE0V1Q0X4S0=0&C1&D2");
  EXPECT_NE(board.Read("CALLERS").find("Carrier dropped"), std::string::npos);
}

}  // namespace
}  // namespace morv
