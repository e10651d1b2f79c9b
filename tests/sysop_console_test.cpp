// The sysop's keys at the node's own console: the node runs on a copy of the sample board in a
// tmux pane as the sysop's terminal, the keys are pressed there, and a caller is on the
// scripted modem line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "callers/user_record.h"
#include "tests/support/config_values.h"
#include "tests/support/console_pane.h"
#include "tests/support/known_caller.h"
#include "tests/support/line_node.h"
#include "tests/support/pty_process.h"

namespace morv {
namespace {

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class SysopAtTheConsole : public LineBoardTest {
 protected:
  // The sample's other drives kept beside the line.
  SysopAtTheConsole() : LineBoardTest("L: LIBRARY\r\nE: CDROM\r\n") {
    SetConfigValuesInFile(dir / "MORV1.DEF",
                          {{7, "1"},             // answer on the first ring
                           {26, "1"},            // a short graphics test
                           {65, "0"},            // the node goes on after a call
                           {263, "\"ATH0\""}});  // the after-call command
    // The known caller at his own level.
    slot = PlaceInUserFile(dir, KnownCaller());
    // The logon's questions, each answered as it comes (no new bulletins, no mail, no new
    // messages, every page on): an Enter typed on a timer would go to whatever question
    // comes next on a loaded machine.
    answers = {{"Read what new bulletins", ""},
               {"Check mail in MAIN", "n"},
               {"Read them now?", "n"},
               {"More [Y]es,N)o,C)ont,A)bort)?", ""}};
    quietMillis = 10000;
  }

  void SetUp() override {
    if (!ConsolePane::Available()) GTEST_SKIP() << "tmux is not installed";
    // A fast line: the waits after the sysop's goodbye texts are over at once.
    ASSERT_NO_FATAL_FAILURE(StartOnConsole("keys"));
  }

  void Keys(const std::string& keys) { ASSERT_TRUE(console->Keys(keys)); }

  // The node answers and John Smith gives his name, up to the password prompt.
  void Answered() {
    ASSERT_NO_FATAL_FAILURE(WaitingForACall());
    ASSERT_NO_FATAL_FAILURE(Ring());
    ASSERT_NO_FATAL_FAILURE(GiveName(true));
  }
  // The caller gives the password and answers what the logon asks up to the main prompt.
  void ToTheMainPrompt() {
    const std::size_t from = Mark();
    ASSERT_NO_FATAL_FAILURE(GivePasswordToPrompt());
    ASSERT_TRUE(CallerSees("MAIN command", from)) << "no main prompt:\n" << Since(from);
  }
  void LogOn() {
    ASSERT_NO_FATAL_FAILURE(Answered());
    ASSERT_NO_FATAL_FAILURE(ToTheMainPrompt());
  }

  std::string CallersLog() const { return dir.Exists("CALLERS") ? dir.Read("CALLERS") : ""; }
};

TEST_F(SysopAtTheConsole, F1EndsTheNodeOnlyWhileItWaits) {
  LogOn();
  ASSERT_FALSE(HasFatalFailure());
  Keys("F1");
  // F4 after it shows on the status row once both keys were taken.
  Keys("F4");
  ASSERT_TRUE(console->WaitForScreen("PAGE", 20000, 25)) << console->Screen();
  EXPECT_FALSE(dir.Exists("MVF11.DEF"));
  // The call goes on as usual.
  const std::size_t from = Mark();
  Type("g\r");
  ASSERT_TRUE(CallerSees("Enter Choice", from)) << Since(from);
  Type("g\r");
  ASSERT_TRUE(CallerSees("Thanks for calling", from)) << Since(from);
  ASSERT_FALSE(WaitEvent("DTRDROP").empty());

  WaitingForACall();
  ASSERT_FALSE(HasFatalFailure());
  Keys("F1");
  EXPECT_EQ(console->WaitExit(), 0) << console->Screen();
  EXPECT_TRUE(dir.Exists("MVF11.DEF"));
  // The line was reset for whatever runs next.
  EXPECT_FALSE(WaitEvent("CMD ATH0").empty());
}

TEST_F(SysopAtTheConsole, CtrlEndWithoutTheKickoffFileLocksTheCallerOut) {
  std::remove((dir / "HELP/KICKOFF.MSG").c_str());
  Answered();
  ASSERT_FALSE(HasFatalFailure());
  // Still logging on: none of the force-off keys acts yet, the status row says so.
  const std::string refusal = "\x1b[25;1H\x1b[0mCannot FORCE OFF until user reaches MAIN menu";
  int refused = 0;
  for (const char* key : {"C-End", "End", "C-F1"}) {
    Keys(key);
    ++refused;
    for (int waited = 0; waited < 20000 && Count(console->Written(), refusal) < refused; waited += 50) {
      modem.WaitFor("DATA ", 50);
    }
    EXPECT_EQ(Count(console->Written(), refusal), refused) << key << "\n" << PlainScreen(console->Written());
  }
  ToTheMainPrompt();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(Caller().UserRecSecurity(), 20);

  const std::size_t from = Mark();
  Keys("C-End");
  ASSERT_TRUE(CallerSees("JOHN, goodbye and don't call back", from)) << Since(from);
  ASSERT_FALSE(WaitEvent("DTRDROP").empty());
  WaitingForACall();
  // The sample board's minimum level is 5.
  EXPECT_EQ(Caller().UserRecSecurity(), 4);
  EXPECT_EQ(Count(CallersLog(), "Logged off by SysOp"), 0);
}

TEST_F(SysopAtTheConsole, ForceOffKeysWithTheirFilesOnlyLogTheCallerOff) {
  struct Row {
    const char* key;
    const char* shown;  // the file's first line
  } rows[] = {{"C-End", "Your call has been ended by the SysOp."},
              {"End", "Sorry, the SysOp needs the system now."},
              {"C-F1", "This board is not for you."}};
  int call = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    LogOn();
    ASSERT_FALSE(HasFatalFailure());
    const std::size_t from = Mark();
    Keys(row.key);
    ASSERT_TRUE(CallerSees(row.shown, from)) << Since(from);
    ASSERT_FALSE(WaitEvent("DTRDROP").empty());
    ++call;
    EXPECT_EQ(Count(CallersLog(), "Logged off by SysOp"), call);
  }
  WaitingForACall();
  EXPECT_EQ(Caller().UserRecSecurity(), 20);
  EXPECT_EQ(modem.ReceivedData().find("goodbye and don't call back"), std::string::npos);
}

TEST_F(SysopAtTheConsole, F6IsSeenByAnotherNodeAndNothingElseOfTheRecordMoves) {
  WaitingForACall();
  ASSERT_FALSE(HasFatalFailure());
  const auto peer = [&] {
    return CommandOutput("printf 'record 2\\nquit\\n' | " + BuiltProgram("morv-lock-peer") + " '" +
                         dir.path() + "' 6");
  };
  // The sample board's node is marked available.
  ASSERT_EQ(peer(), "record AVL -1 PAGE 0 SYS 0 LPT 0 SNOOP -1\n");
  ASSERT_TRUE(console->WaitForScreen("AVL", 20000, 25)) << console->Screen();
  const std::string before = dir.Read("MESSAGES");
  Keys("F6");
  std::string seen;
  for (int tries = 0; tries < 100 && (seen = peer()).find("AVL 0") == std::string::npos; ++tries) {
    modem.WaitFor("CMD", 50);
  }
  EXPECT_EQ(seen, "record AVL 0 PAGE 0 SYS 0 LPT 0 SNOOP -1\n");
  EXPECT_EQ(console->Row(25).find("AVL"), std::string::npos) << console->Screen();
  std::string after = dir.Read("MESSAGES");
  ASSERT_EQ(after.size(), before.size());
  // Node 1's record is the file's second: columns 32-33 hold the flag.
  EXPECT_EQ(after.substr(128 + 31, 2), " 0");
  after.replace(128 + 31, 2, before.substr(128 + 31, 2));
  EXPECT_EQ(after, before);
}

TEST_F(SysopAtTheConsole, PgUpShowsTheProfileToTheSysopOnly) {
  LogOn();
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t from = Mark();
  Keys("PPage");
  ASSERT_TRUE(console->WaitForScreen("Autodownload")) << console->Screen();
  const std::string screen = console->Screen();
  EXPECT_NE(screen.find("USER NAME : JOHN SMITH"), std::string::npos) << screen;
  EXPECT_NE(screen.find("SECURITY  : 20"), std::string::npos) << screen;
  EXPECT_NE(screen.find("PASSWORD  :******\n"), std::string::npos) << screen;
  EXPECT_NE(console->Row(25).find("JOHN SMITH"), std::string::npos) << "the status row stays";
  // The caller is still at the prompt and got nothing of it.
  Type("g\r");
  ASSERT_TRUE(CallerSees("Enter Choice", from)) << Since(from);
  EXPECT_EQ(modem.ReceivedData().find("USER NAME", from), std::string::npos);
  Type("g\r");
  ASSERT_TRUE(CallerSees("Thanks for calling", from));
  ASSERT_FALSE(WaitEvent("DTRDROP").empty());
  // The password, in whatever case, nowhere: neither on the sysop's screen, nor in the
  // callers log, nor on the caller's line.
  EXPECT_EQ(Upper(console->Written()).find("SECRET"), std::string::npos) << PlainScreen(console->Written());
  EXPECT_EQ(Upper(CallersLog()).find("SECRET"), std::string::npos);
  EXPECT_EQ(Upper(modem.ReceivedData()).find("SECRET"), std::string::npos);
}

}  // namespace
}  // namespace morv
