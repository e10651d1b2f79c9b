// The node as a Linux program: stopped by a signal during a call and at the waiting screen,
// one process per node number, and its start-up errors without a terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "callers/user_record.h"
#include "core/node_stop.h"
#include "tests/support/known_caller.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"

namespace morv {
namespace {

// Replaces values of a node configuration file by position (1-based), keeping the rest.
std::string SetConfigValues(const std::string& file,
                            const std::vector<std::pair<int, std::string>>& values) {
  std::string out;
  int position = 1;
  std::size_t i = 0;
  while (i < file.size()) {
    std::size_t start = i;
    bool quoted = false;
    while (i < file.size() && (quoted || (file[i] != ',' && file[i] != '\r' && file[i] != '\n'))) {
      if (file[i] == '"') quoted = !quoted;
      ++i;
    }
    std::string value = file.substr(start, i - start);
    for (const auto& [at, replacement] : values) {
      if (at == position) value = replacement;
    }
    out += value;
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

constexpr std::size_t kNodeOneState = 128 + 56;  // node 1's record, its state column

class NodeProcess : public ::testing::Test {
 protected:
  NodeProcess() : modem(dir / "modem-line") {
    CopySampleBoard(dir.path());
    dir.Write("MORV1.DEF", SetConfigValues(dir.Read("MORV1.DEF"),
                                           {{41, "\"COM1\""}, {214, "1"}, {248, "0"},
                                            {249, "0"}, {263, "\"ATH0\""}}));
    dir.Write("DRIVES.MAP", "C: .\r\nCOM1: modem-line\r\n");
    johnSlot = PlaceInUserFile(dir, KnownCaller());
  }

  std::unique_ptr<PtyProcess> Start() {
    return std::make_unique<PtyProcess>(BuiltProgram("morv-pc"), std::vector<std::string>{"1"},
                                        dir.path());
  }
  // Waits for a modem event and keeps the node's screen read meanwhile.
  std::string WaitEvent(PtyProcess& node, const std::string& prefix) {
    for (int waited = 0; waited < 30000; waited += 100) {
      std::string event = modem.WaitFor(prefix, 100);
      if (!event.empty()) return event;
      node.WaitFor("\x01\x02", 1);
    }
    return "";
  }
  bool CallerSees(PtyProcess& node, const std::string& text, std::size_t from,
                  int boundMillis = 20000) {
    for (int waited = 0; waited < boundMillis; waited += 50) {
      if (modem.ReceivedData().find(text, from) != std::string::npos) return true;
      modem.WaitFor("DATA ", 50);
      node.WaitFor("\x01\x02", 1);
    }
    return false;
  }
  int TimesOn() {
    return UserRecord(dir.Read("USERS").substr(
                          static_cast<std::size_t>(johnSlot - 1) * UserRecordLength,
                          UserRecordLength))
        .Options()
        .TimesOn;
  }

  ScratchDir dir;
  ScriptedModem modem;
  int johnSlot = 0;
};

TEST_F(NodeProcess, SigtermDuringACallEndsItAsTheSysopsExitWould) {
  ASSERT_TRUE(modem.ready());
  ASSERT_TRUE(modem.Command("ANSWER", "\r\nCONNECT 14400\r\n"));
  auto node = Start();
  ASSERT_FALSE(WaitEvent(*node, "CMD ATE0").empty()) << node->Output();
  ASSERT_TRUE(modem.Command("RING"));
  ASSERT_FALSE(WaitEvent(*node, "CONNECTED").empty());
  std::size_t from = modem.ReceivedData().size();
  ASSERT_TRUE(CallerSees(*node, "FIRST name", from));
  ASSERT_TRUE(modem.Command("SEND", "john\r"));
  ASSERT_TRUE(CallerSees(*node, "LAST name", from));
  ASSERT_TRUE(modem.Command("SEND", "smith\r"));
  ASSERT_TRUE(CallerSees(*node, "Password", from));
  ASSERT_TRUE(modem.Command("SEND", "secret\r"));
  bool prompt = false;
  for (int i = 0; i < 10 && !prompt; ++i) {
    prompt = CallerSees(*node, " command <", from, 3000);
    if (!prompt) {
      ASSERT_TRUE(modem.Command("SEND", "\r"));
    }
  }
  ASSERT_TRUE(prompt) << modem.ReceivedData().substr(from);
  EXPECT_EQ(dir.Read("MESSAGES")[kNodeOneState], 'A');

  from = modem.ReceivedData().size();
  ASSERT_EQ(kill(node->pid(), SIGTERM), 0);
  EXPECT_TRUE(CallerSees(*node, std::string(kNodeStoppingText), from));
  EXPECT_EQ(node->WaitExit(30000), 0) << node->Output();

  EXPECT_EQ(TimesOn(), 6);  // saved as at a lost carrier
  EXPECT_EQ(dir.Read("MESSAGES")[kNodeOneState], 'I');
  EXPECT_NE(dir.Read("CALLERS").find("Node stopped by SIGTERM"), std::string::npos);
  termios modes{};
  ASSERT_EQ(tcgetattr(node->master(), &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_NE(node->Output().rfind("\x1b[r"), std::string::npos);  // the scroll region given back
}

TEST_F(NodeProcess, SighupAtTheWaitingScreenEndsTheNode) {
  ASSERT_TRUE(modem.ready());
  auto node = Start();
  ASSERT_FALSE(WaitEvent(*node, "CMD ATE0").empty()) << node->Output();
  ASSERT_EQ(kill(node->pid(), SIGHUP), 0);
  EXPECT_EQ(node->WaitExit(10000), 0);
  EXPECT_EQ(dir.Read("MESSAGES")[kNodeOneState], 'I');
  EXPECT_NE(dir.Read("CALLERS").find("Node stopped by SIGHUP"), std::string::npos);
}

TEST_F(NodeProcess, OneProcessPerNodeNumberAndNoStaleLock) {
  ASSERT_TRUE(modem.ready());
  auto first = Start();
  ASSERT_FALSE(WaitEvent(*first, "CMD ATE0").empty()) << first->Output();

  auto second = Start();
  EXPECT_TRUE(second->WaitFor("Node 1 is already running on this board", 10000))
      << second->Output();
  EXPECT_EQ(second->WaitExit(10000), 0);

  ASSERT_EQ(kill(first->pid(), SIGTERM), 0);
  EXPECT_EQ(first->WaitExit(10000), 0);
  auto third = Start();  // after a clean end
  ASSERT_FALSE(WaitEvent(*third, "CMD ATE0").empty()) << third->Output();

  ASSERT_EQ(kill(third->pid(), SIGKILL), 0);
  third->WaitExit(10000);
  auto fourth = Start();  // after a kill -9: the lock went with the process
  EXPECT_FALSE(WaitEvent(*fourth, "CMD ATE0").empty()) << fourth->Output();
  EXPECT_EQ(fourth->Output().find("already running"), std::string::npos);
}

TEST_F(NodeProcess, ARemoteCallerTypingTheSysopsLogonNameIsRefused) {
  ASSERT_TRUE(modem.ready());
  ASSERT_TRUE(modem.Command("ANSWER", "\r\nCONNECT 14400\r\n"));
  auto node = Start();
  ASSERT_FALSE(WaitEvent(*node, "CMD ATE0").empty()) << node->Output();
  ASSERT_TRUE(modem.Command("RING"));
  ASSERT_FALSE(WaitEvent(*node, "CONNECTED").empty());
  const std::size_t from = modem.ReceivedData().size();
  ASSERT_TRUE(CallerSees(*node, "FIRST name", from));
  ASSERT_TRUE(modem.Command("SEND", "night\r"));
  ASSERT_TRUE(CallerSees(*node, "LAST name", from));
  ASSERT_TRUE(modem.Command("SEND", "owl\r"));
  EXPECT_TRUE(CallerSees(*node, "Access denied!", from)) << modem.ReceivedData().substr(from);
  ASSERT_EQ(kill(node->pid(), SIGTERM), 0);
  EXPECT_EQ(node->WaitExit(30000), 0);
}

TEST(NodeWithoutTerminal, SaysWhatIsMissingOnStandardError) {
  ScratchDir dir;
  const std::string command = "cd '" + dir.path() + "' && '" + BuiltProgram("morv-pc") +
                              "' 1 </dev/null >out 2>err";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_NE(dir.Read("err").find("Configuration MORV1.DEF missing/improper format"),
            std::string::npos)
      << dir.Read("err");
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

// The sample board as it ships: the sysop logs on at the console with the logon name the
// README gives, chooses a password the first time and is known as the sysop the next.
TEST(SampleBoard, TheSysopLogsOnAtTheConsoleWithTheSamplesLogonName) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  {
    PtyProcess node(BuiltProgram("morv-pc"), {"1"}, dir.path());
    ASSERT_TRUE(node.WaitFor("FIRST name", 20000)) << node.Output();
    std::size_t at = node.Output().size();
    node.Type("night\r");
    ASSERT_TRUE(node.WaitFor("LAST name", 10000, at));
    node.Type("owl\r");
    ASSERT_TRUE(node.WaitFor("([Y],N)", 10000, at)) << node.Output().substr(at);
    node.Type("\r");
    ASSERT_TRUE(node.WaitFor("CITY and STATE", 10000, at));
    node.Type("home town\r");
    ASSERT_TRUE(node.WaitFor("[R]egister", 10000, at));
    node.Type("\r");
    ASSERT_TRUE(node.WaitFor("Enter PASSWORD", 10000, at));
    node.Type("owlpass\r");
    ASSERT_TRUE(node.WaitFor("Re-Enter", 10000, at));
    node.Type("owlpass\r");
    ASSERT_TRUE(node.WaitFor("quits)", 10000, at));
    node.Type("\r");
    ASSERT_TRUE(node.WaitFor("colorized prompts", 10000, at));
    node.Type("n\r");
    ASSERT_TRUE(node.WaitFor("N)one?", 10000, at));
    node.Type("\r");  // the default protocol
    ASSERT_TRUE(node.WaitFor("TurboKey (Y,[N])", 10000, at));
    node.Type("\r");
    ASSERT_TRUE(node.WaitFor("hear of this board", 10000, at));  // the new-caller questionnaire
    node.Type("the sysop\r");
    ASSERT_TRUE(node.WaitFor("computer", 10000, at));
    node.Type("a PC\r");
    ASSERT_TRUE(node.WaitFor("Logging SYSOP", 10000, at)) << node.Output().substr(at);
    ASSERT_EQ(kill(node.pid(), SIGTERM), 0);
    EXPECT_EQ(node.WaitExit(10000), 0);
  }
  PtyProcess node(BuiltProgram("morv-pc"), {"1"}, dir.path());
  ASSERT_TRUE(node.WaitFor("FIRST name", 20000)) << node.Output();
  node.Type("night owl\r");
  ASSERT_TRUE(node.WaitFor("Enter Password", 10000)) << node.Output();
  node.Type("owlpass\r");
  EXPECT_TRUE(node.WaitFor(" (SYSOP)", 10000)) << node.Output();
  ASSERT_EQ(kill(node.pid(), SIGTERM), 0);
  EXPECT_EQ(node.WaitExit(10000), 0);
}

}  // namespace
}  // namespace morv
