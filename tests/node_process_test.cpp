// The node as a Linux program: stopped by a signal during a call and at the waiting screen,
// one process per node number, and its start-up errors without a terminal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>

#include <cstdlib>
#include <string>

#include "callers/user_record.h"
#include "core/node_stop.h"
#include "tests/support/config_values.h"
#include "tests/support/known_caller.h"
#include "tests/support/line_node.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

constexpr std::size_t kNodeOneState = 128 + 56;  // node 1's record, its state column

class NodeProcess : public LineBoardTest {
 protected:
  NodeProcess() {
    SetConfigValuesInFile(dir / "MORV1.DEF", {{263, "\"ATH0\""}});  // the after-call command
    // The known caller at his own level.
    slot = PlaceInUserFile(dir, KnownCaller());
  }
};

TEST_F(NodeProcess, SigtermDuringACallEndsItAsTheSysopsExitWould) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(WaitingForACall());
  // A ring that falls into the node's purge before its wait is lost: ring until it answers.
  ASSERT_NO_FATAL_FAILURE(Ring());
  ASSERT_NO_FATAL_FAILURE(GiveName());
  // Each of the logon's questions answered as it comes (no bulletins, no mail, no new
  // messages): an Enter typed on a timer goes to whatever question comes next.
  answers = {{"Read what new bulletins", ""}, {"Check mail in MAIN", "n"}, {"Read them now?", "n"}};
  quietMillis = 10000;
  ASSERT_NO_FATAL_FAILURE(GivePasswordToPrompt());
  EXPECT_EQ(dir.Read("MESSAGES")[kNodeOneState], 'A');

  const std::size_t from = Mark();
  ASSERT_EQ(kill(node->pid(), SIGTERM), 0);
  EXPECT_TRUE(CallerSees(std::string(kNodeStoppingText), from)) << Since(from);
  EXPECT_EQ(node->WaitExit(60000), 0) << node->Output();

  EXPECT_EQ(Caller().Options().TimesOn, 6);  // saved as at a lost carrier
  EXPECT_EQ(dir.Read("MESSAGES")[kNodeOneState], 'I');
  EXPECT_NE(dir.Read("CALLERS").find("Node stopped by SIGTERM"), std::string::npos);
  termios modes{};
  ASSERT_EQ(tcgetattr(node->master(), &modes), 0);
  EXPECT_TRUE(modes.c_lflag & ECHO);
  EXPECT_TRUE(modes.c_lflag & ICANON);
  EXPECT_NE(node->Output().rfind("\x1b[r"), std::string::npos);  // the scroll region given back
}

TEST_F(NodeProcess, SighupAtTheWaitingScreenEndsTheNode) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(WaitingForACall());
  ASSERT_EQ(kill(node->pid(), SIGHUP), 0);
  EXPECT_EQ(node->WaitExit(30000), 0);
  EXPECT_EQ(dir.Read("MESSAGES")[kNodeOneState], 'I');
  EXPECT_NE(dir.Read("CALLERS").find("Node stopped by SIGHUP"), std::string::npos);
}

TEST_F(NodeProcess, OneProcessPerNodeNumberAndNoStaleLock) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(WaitingForACall());

  PtyProcess second(BuiltProgram("morv-pc"), {"1"}, dir.path());
  EXPECT_TRUE(second.WaitFor("Node 1 is already running on this board", 30000)) << second.Output();
  EXPECT_EQ(second.WaitExit(30000), 0);

  ASSERT_EQ(kill(node->pid(), SIGTERM), 0);
  EXPECT_EQ(node->WaitExit(30000), 0);
  ASSERT_NO_FATAL_FAILURE(Start());  // after a clean end
  ASSERT_NO_FATAL_FAILURE(WaitingForACall());

  ASSERT_EQ(kill(node->pid(), SIGKILL), 0);
  node->WaitExit(30000);
  ASSERT_NO_FATAL_FAILURE(Start());  // after a kill -9: the lock went with the process
  EXPECT_FALSE(WaitEvent("CMD ATE0").empty()) << node->Output();
  EXPECT_EQ(node->Output().find("already running"), std::string::npos);
}

TEST_F(NodeProcess, ARemoteCallerTypingTheSysopsLogonNameIsRefused) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_NO_FATAL_FAILURE(WaitingForACall());
  ASSERT_NO_FATAL_FAILURE(Ring());
  const std::size_t from = Mark();
  ASSERT_TRUE(CallerSees("FIRST name", from));
  Type("night\r");
  ASSERT_TRUE(CallerSees("LAST name", from));
  Type("owl\r");
  EXPECT_TRUE(CallerSees("Access denied!", from)) << Since(from);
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
