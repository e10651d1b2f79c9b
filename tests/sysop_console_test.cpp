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
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"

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

class SysopAtTheConsole : public ::testing::Test {
 protected:
  SysopAtTheConsole() : modem(board / "modem-line") {
    CopySampleBoard(board.path());
    board.Write("DRIVES.MAP", board.Read("DRIVES.MAP") + "COM1: modem-line\r\n");
    SetConfigValuesInFile(board / "MORV1.DEF",
                          {{41, "\"COM1\""},   // a modem line
                           {7, "1"},           // answer on the first ring
                           {26, "1"},          // a short graphics test
                           {65, "0"},          // the node goes on after a call
                           {214, "1"},         // DTR low for a second at the hang-up
                           {248, "0"},         // no grace for a lost carrier
                           {249, "0"},         // no pause before modem commands
                           {263, "\"ATH0\""}});  // the after-call command
    johnSlot = PlaceInUserFile(board, KnownCaller());
  }

  void SetUp() override {
    if (!ConsolePane::Available()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(modem.ready());
    // A fast line: the waits after the sysop's goodbye texts are over at once.
    ASSERT_TRUE(modem.Command("ANSWER", "\r\nCONNECT 14400\r\n"));
    pane = std::make_unique<ConsolePane>("keys", board.path(), BuiltProgram("morv-pc") + " 1");
    ASSERT_TRUE(pane->started());
  }

  bool CallerSees(const std::string& text, std::size_t from, int boundMillis = 20000) {
    for (int waited = 0; waited < boundMillis; waited += 50) {
      if (modem.ReceivedData().find(text, from) != std::string::npos) return true;
      modem.WaitFor("DATA ", 50);
    }
    return false;
  }
  std::string WaitEvent(const std::string& prefix) {
    for (int waited = 0; waited < 30000; waited += 100) {
      std::string event = modem.WaitFor(prefix, 100);
      if (!event.empty()) return event;
    }
    return "";
  }
  void Type(const std::string& text) { ASSERT_TRUE(modem.Command("SEND", text)); }
  void Keys(const std::string& keys) { ASSERT_TRUE(pane->Keys(keys)); }

  // The node waits for a call once it has initialised the modem.
  void WaitingForACall() { ASSERT_FALSE(WaitEvent("CMD ATE0").empty()); }

  // The node answers and John Smith gives his name; `atPassword` runs at the password prompt.
  void Answered() {
    WaitingForACall();
    ASSERT_TRUE(modem.RingUntilAnswered());
    ASSERT_FALSE(WaitEvent("CONNECTED").empty());
    const std::size_t from = modem.ReceivedData().size();
    ASSERT_TRUE(CallerSees("FIRST name", from)) << modem.ReceivedData().substr(from);
    Type("john smith\r");
    ASSERT_TRUE(CallerSees("Password", from)) << modem.ReceivedData().substr(from);
  }
  // The caller gives the password and answers what the logon asks (no mail, no new messages,
  // Enter to anything else once the line is quiet) up to the main prompt.
  void ToTheMainPrompt() {
    std::size_t from = modem.ReceivedData().size();
    Type("secret\r");
    const std::pair<std::string, std::string> answers[] = {
        {"MAIN command", ""},
        {"Check mail in MAIN", "n\r"},
        {"Read them now?", "n\r"},
        {"More [Y]es,N)o,C)ont,A)bort)?", "\r"}};
    std::size_t seen = modem.ReceivedData().size();
    int quiet = 0;
    for (int waited = 0; waited < 30000; waited += 50) {
      const std::string data = modem.ReceivedData();
      std::size_t first = std::string::npos;
      const std::pair<std::string, std::string>* next = nullptr;
      for (const auto& answer : answers) {
        const std::size_t at = data.find(answer.first, from);
        if (at < first) {
          first = at;
          next = &answer;
        }
      }
      if (next == &answers[0]) return;
      if (next) {
        Type(next->second);
        from = first + next->first.size();
      } else if (data.size() == seen && (quiet += 50) >= 3000) {
        Type("\r");
        quiet = 0;
      }
      if (data.size() != seen) {
        seen = data.size();
        quiet = 0;
      }
      modem.WaitFor("DATA ", 50);
    }
    FAIL() << "no main prompt:\n" << modem.ReceivedData().substr(from);
  }
  void LogOn() {
    Answered();
    if (HasFatalFailure()) return;
    ToTheMainPrompt();
  }

  UserRecord John() const {
    return UserRecord(board.Read("USERS").substr(
        static_cast<std::size_t>(johnSlot - 1) * UserRecordLength, UserRecordLength));
  }
  std::string CallersLog() const { return board.Exists("CALLERS") ? board.Read("CALLERS") : ""; }

  ScratchDir board;
  ScriptedModem modem;
  std::unique_ptr<ConsolePane> pane;
  int johnSlot = 0;
};

TEST_F(SysopAtTheConsole, F1EndsTheNodeOnlyWhileItWaits) {
  LogOn();
  ASSERT_FALSE(HasFatalFailure());
  Keys("F1");
  // F4 after it shows on the status row once both keys were taken.
  Keys("F4");
  ASSERT_TRUE(pane->WaitForScreen("PAGE", 20000, 25)) << pane->Screen();
  EXPECT_FALSE(board.Exists("MVF11.DEF"));
  // The call goes on as usual.
  const std::size_t from = modem.ReceivedData().size();
  Type("g\r");
  ASSERT_TRUE(CallerSees("Enter Choice", from)) << modem.ReceivedData().substr(from);
  Type("g\r");
  ASSERT_TRUE(CallerSees("Thanks for calling", from)) << modem.ReceivedData().substr(from);
  ASSERT_FALSE(WaitEvent("DTRDROP").empty());

  WaitingForACall();
  ASSERT_FALSE(HasFatalFailure());
  Keys("F1");
  EXPECT_EQ(pane->WaitExit(), 0) << pane->Screen();
  EXPECT_TRUE(board.Exists("MVF11.DEF"));
  // The line was reset for whatever runs next.
  EXPECT_FALSE(WaitEvent("CMD ATH0").empty());
}

TEST_F(SysopAtTheConsole, CtrlEndWithoutTheKickoffFileLocksTheCallerOut) {
  std::remove((board / "HELP/KICKOFF.MSG").c_str());
  Answered();
  ASSERT_FALSE(HasFatalFailure());
  // Still logging on: none of the force-off keys acts yet, the status row says so.
  const std::string refusal = "\x1b[25;1H\x1b[0mCannot FORCE OFF until user reaches MAIN menu";
  int refused = 0;
  for (const char* key : {"C-End", "End", "C-F1"}) {
    Keys(key);
    ++refused;
    for (int waited = 0; waited < 20000 && Count(pane->Written(), refusal) < refused; waited += 50) {
      modem.WaitFor("DATA ", 50);
    }
    EXPECT_EQ(Count(pane->Written(), refusal), refused) << key << "\n" << PlainScreen(pane->Written());
  }
  ToTheMainPrompt();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(John().UserRecSecurity(), 20);

  const std::size_t from = modem.ReceivedData().size();
  Keys("C-End");
  ASSERT_TRUE(CallerSees("JOHN, goodbye and don't call back", from)) << modem.ReceivedData().substr(from);
  ASSERT_FALSE(WaitEvent("DTRDROP").empty());
  WaitingForACall();
  // The sample board's minimum level is 5.
  EXPECT_EQ(John().UserRecSecurity(), 4);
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
    const std::size_t from = modem.ReceivedData().size();
    Keys(row.key);
    ASSERT_TRUE(CallerSees(row.shown, from)) << modem.ReceivedData().substr(from);
    ASSERT_FALSE(WaitEvent("DTRDROP").empty());
    ++call;
    EXPECT_EQ(Count(CallersLog(), "Logged off by SysOp"), call);
  }
  WaitingForACall();
  EXPECT_EQ(John().UserRecSecurity(), 20);
  EXPECT_EQ(modem.ReceivedData().find("goodbye and don't call back"), std::string::npos);
}

TEST_F(SysopAtTheConsole, F6IsSeenByAnotherNodeAndNothingElseOfTheRecordMoves) {
  WaitingForACall();
  ASSERT_FALSE(HasFatalFailure());
  const auto peer = [&] {
    return CommandOutput("printf 'record 2\\nquit\\n' | " + BuiltProgram("morv-lock-peer") + " '" +
                         board.path() + "' 6");
  };
  // The sample board's node is marked available.
  ASSERT_EQ(peer(), "record AVL -1 PAGE 0 SYS 0 LPT 0 SNOOP -1\n");
  ASSERT_TRUE(pane->WaitForScreen("AVL", 20000, 25)) << pane->Screen();
  const std::string before = board.Read("MESSAGES");
  Keys("F6");
  std::string seen;
  for (int tries = 0; tries < 100 && (seen = peer()).find("AVL 0") == std::string::npos; ++tries) {
    modem.WaitFor("CMD", 50);
  }
  EXPECT_EQ(seen, "record AVL 0 PAGE 0 SYS 0 LPT 0 SNOOP -1\n");
  EXPECT_EQ(pane->Row(25).find("AVL"), std::string::npos) << pane->Screen();
  std::string after = board.Read("MESSAGES");
  ASSERT_EQ(after.size(), before.size());
  // Node 1's record is the file's second: columns 32-33 hold the flag.
  EXPECT_EQ(after.substr(128 + 31, 2), " 0");
  after.replace(128 + 31, 2, before.substr(128 + 31, 2));
  EXPECT_EQ(after, before);
}

TEST_F(SysopAtTheConsole, PgUpShowsTheProfileToTheSysopOnly) {
  LogOn();
  ASSERT_FALSE(HasFatalFailure());
  const std::size_t from = modem.ReceivedData().size();
  Keys("PPage");
  ASSERT_TRUE(pane->WaitForScreen("Autodownload")) << pane->Screen();
  const std::string screen = pane->Screen();
  EXPECT_NE(screen.find("USER NAME : JOHN SMITH"), std::string::npos) << screen;
  EXPECT_NE(screen.find("SECURITY  : 20"), std::string::npos) << screen;
  EXPECT_NE(screen.find("PASSWORD  :******\n"), std::string::npos) << screen;
  EXPECT_NE(pane->Row(25).find("JOHN SMITH"), std::string::npos) << "the status row stays";
  // The caller is still at the prompt and got nothing of it.
  Type("g\r");
  ASSERT_TRUE(CallerSees("Enter Choice", from)) << modem.ReceivedData().substr(from);
  EXPECT_EQ(modem.ReceivedData().find("USER NAME", from), std::string::npos);
  Type("g\r");
  ASSERT_TRUE(CallerSees("Thanks for calling", from));
  ASSERT_FALSE(WaitEvent("DTRDROP").empty());
  // The password, in whatever case, nowhere: neither on the sysop's screen, nor in the
  // callers log, nor on the caller's line.
  EXPECT_EQ(Upper(pane->Written()).find("SECRET"), std::string::npos) << PlainScreen(pane->Written());
  EXPECT_EQ(Upper(CallersLog()).find("SECRET"), std::string::npos);
  EXPECT_EQ(Upper(modem.ReceivedData()).find("SECRET"), std::string::npos);
}

}  // namespace
}  // namespace morv
