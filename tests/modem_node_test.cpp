// The node program on the sample board with COM1 on the scripted modem: it initialises the
// modem, answers a ring, greets the caller, notices the caller hanging up and waits again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/config_values.h"
#include "tests/support/line_node.h"

namespace morv {
namespace {

TEST(ModemNode, ConnectBannerLogonPromptAndACallerWhoHangsUp) {
  // The sample's other drives kept beside the line.
  LineBoard board(1, "L: LIBRARY\r\nE: CDROM\r\n");
  // One ring, calls after calls.
  SetConfigValuesInFile(board.dir / "MORV1.DEF", {{7, "1"}, {65, "0"}});
  LineNode line(board.dir);
  ASSERT_NO_FATAL_FAILURE(line.Start());
  // The modem's own answer: the banner tells its speed.
  ASSERT_TRUE(line.modem.Command("ANSWER", "\r\nCONNECT 2400\r\n"));
  EXPECT_EQ(line.WaitEvent("CMD "), "CMD ATZ");
  EXPECT_EQ(line.WaitEvent("CMD "), "CMD ATE0V1Q0X4S0=0&C1&D2");
  EXPECT_TRUE(line.node->WaitFor("WAITING FOR RING", 10000));

  // A ring the node is not listening for yet is dropped with its pending input: ring until
  // the node answers, having asked the modem for the count first.
  ASSERT_NO_FATAL_FAILURE(line.Ring());
  const std::vector<std::string>& events = line.modem.events();
  EXPECT_NE(std::find(events.begin(), events.end(), "CMD ATS1?"), events.end());

  // The caller sees the connect banner and the logon's first question.
  // (The sample's message file has four node records: the banner names the node.)
  EXPECT_TRUE(line.CallerSees("Welcome to MORV-PC SAMPLE BOARD - Node 1 - connected at 2400 bps\r\n", 0))
      << line.modem.ReceivedData();
  EXPECT_TRUE(line.CallerSees("CALLER ID is Active!", 0)) << line.modem.ReceivedData();
  EXPECT_TRUE(line.CallerSees("FIRST name", 0)) << line.modem.ReceivedData();

  // The caller hangs up instead of answering: the node notices (its after-call command
  // goes to the line that is gone) and waits for the next call on the fresh line.
  ASSERT_TRUE(line.modem.Command("HANGUP"));
  EXPECT_FALSE(line.WaitEvent("OPENED").empty());
  EXPECT_EQ(line.WaitEvent("CMD "), "CMD ATZ");
  EXPECT_EQ(line.WaitEvent("CMD "), "CMD ATE0V1Q0X4S0=0&C1&D2");
  EXPECT_NE(board.dir.Read("CALLERS").find("Carrier dropped"), std::string::npos);
}

}  // namespace
}  // namespace morv
