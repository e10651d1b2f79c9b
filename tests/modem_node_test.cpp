// The node program on the sample board with COM1 on the scripted modem: it initialises the
// modem, answers a ring, greets the caller, notices the caller hanging up and waits again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"

namespace morv {
namespace {

// Replaces values of a node configuration file by position (1-based), keeping everything
// else byte for byte. Values are separated by commas and line ends; a quoted value keeps its
// commas.
std::string SetConfigValues(const std::string& file,
                            const std::vector<std::pair<int, std::string>>& values) {
  std::string out;
  int position = 1;
  std::size_t i = 0;
  while (i < file.size()) {
    std::size_t start = i;
    bool quoted = false;
    while (i < file.size()) {
      char c = file[i];
      if (c == '"') quoted = !quoted;
      if (!quoted && (c == ',' || c == '\r' || c == '\n')) break;
      ++i;
    }
    std::string value = file.substr(start, i - start);
    for (const auto& [at, replacement] : values) {
      if (at == position) value = replacement;
    }
    out += value;
    // The separator: a comma, or a line end (CR LF counts once).
    if (i < file.size()) {
      if (file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n') {
        out += "\r\n";
        i += 2;
      } else {
        out += file[i++];
      }
    }
    ++position;
  }
  return out;
}

TEST(ModemNode, ConnectBannerLogonPromptAndACallerWhoHangsUp) {
  ScratchDir board;
  CopySampleBoard(board.path());
  ScriptedModem modem(board / "modem-line");
  ASSERT_TRUE(modem.ready());
  board.Write("DRIVES.MAP", board.Read("DRIVES.MAP") + "COM1: modem-line\r\n");
  // COM1 instead of the local port, one ring, no command pauses, calls after calls.
  board.Write("MORV1.DEF", SetConfigValues(board.Read("MORV1.DEF"),
                                           {{41, "\"COM1\""}, {7, "1"}, {65, "0"},
                                            {248, "0"}, {249, "0"}}));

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
  // the node asks the modem for the count.
  std::string asked;
  for (int ring = 0; ring < 10 && asked.empty(); ++ring) {
    ASSERT_TRUE(modem.Command("RING"));
    asked = modemEvent("CMD ATS1?", 2000);
  }
  EXPECT_EQ(asked, "CMD ATS1?");
  EXPECT_EQ(modemEvent("CMD "), "CMD ATA");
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
