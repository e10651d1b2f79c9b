// Questionnaires and chat on the sample board with the real node: a new caller answers the
// new-caller questionnaire and then a questionnaire of the A command; on a modem line the
// sysop breaks in with the chat keys.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "callers/user_record.h"
#include "tests/support/config_values.h"
#include "tests/support/console_pane.h"
#include "tests/support/known_caller.h"
#include "tests/support/line_node.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

using Script = std::vector<std::pair<std::string, std::string>>;

// The callers log as text, a record a line.
std::string CallersLog(const ScratchDir& dir) {
  std::string text;
  const std::string log = dir.Exists("CALLERS") ? dir.Read("CALLERS") : "";
  for (std::size_t at = 0; at + 64 <= log.size(); at += 64) text += log.substr(at, 64) + "\n";
  return text;
}

// The user file's record of a name, or "".
std::string UserRecordOf(const ScratchDir& dir, const std::string& name) {
  const std::string users = dir.Read("USERS");
  for (std::size_t at = 0; at + 128 <= users.size(); at += 128) {
    if (users.compare(at, name.size() + 1, name + " ") == 0) return users.substr(at, 128);
  }
  return "";
}

TEST(QuestionnaireSession, ANewCallerAnswersTheSurveyAndGetsTheRaise) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
  const Script script = {
      {"What is your FIRST name?", "jane roe"},
      {"Are you 'JANE ROE' ([Y],N)?", ""},
      {"What is your CITY and STATE?", "springfield il"},
      {"[R]egister?", ""},
      {"Enter PASSWORD you'll use to logon again", "Secret1"},
      {"Re-Enter password for Verification", "secret1"},
      {"quits)", ""},
      {"colorized prompts", "n"},
      {"N)one?", ""},  // the protocol: the default
      {"Use TurboKey (Y,[N])?", ""},
      {"Where did you hear of this board?", "from a friend"},
      {"What computer do you use?", "an old PC"},
      {"More ", ""},
      {"Read what bulletin(s)", ""},
      {"Check mail in MAIN ([Y],N)?", "n"},
      {"Read them now? ([Y],N)", "n"},
      {"MAIN command", "a"},
      {"Which questionnaire(s), L)ist ([ENTER] quits)?", "l"},
      {"Which questionnaire(s), L)ist ([ENTER] quits)?", "survey"},
      {"What should we call you?", "Jane"},
      {"Do you like the board (Y/N)?", "y"},
      {"Your voice phone number, or NONE?", "(555) 123-4567"},
      {"What modem do you call with?", "a 2400 baud one"},
      {"Which questionnaire(s), L)ist ([ENTER] quits)?", ""},
      {"MAIN command", "g"},
      {"Enter Choice", ""}};
  std::size_t mark = 0;
  for (const auto& [prompt, reply] : script) {
    ASSERT_TRUE(node.WaitFor(prompt, 20000, mark)) << "no \"" << prompt << "\":\n" << node.Output().substr(mark);
    mark = node.Output().size();
    node.Type(reply + "\r");
  }
  EXPECT_EQ(node.WaitExit(20000), 0) << node.Output();
  const std::string screen = node.Output();
  EXPECT_NE(screen.find("SURVEY    A few questions"), std::string::npos) << "the list";
  EXPECT_NE(screen.find("Glad to hear it, Jane."), std::string::npos);
  EXPECT_NE(screen.find("your level goes up by 5"), std::string::npos);
  EXPECT_NE(screen.find("Thank you, Jane!"), std::string::npos) << "the chain keeps variable 1";

  EXPECT_EQ(dir.Read("NEWUSERS.ANS").substr(dir.Read("NEWUSERS.ANS").find("\r\n")),
            "\r\nHEARD OF US\r\nfrom a friend\r\nCOMPUTER\r\nan old PC\r\n");
  const std::string answers = dir.Read("SURVEY.ANS");
  ASSERT_EQ(answers.rfind("JANE ROE ", 0), 0u) << answers;
  EXPECT_EQ(answers.substr(answers.find("\r\n")),
            "\r\nNAME\r\nJane\r\nLIKE\r\ny\r\nPHONE\r\n(555) 123-4567\r\nMODEM\r\na 2400 baud one\r\n");
  EXPECT_NE(CallersLog(dir).find("SURVEY questionnaire answered"), std::string::npos) << CallersLog(dir);
  // The new caller's level 10, raised by 5.
  const std::string record = UserRecordOf(dir, "JANE ROE");
  ASSERT_EQ(record.size(), 128u);
  EXPECT_EQ(static_cast<unsigned char>(record[46]) | (static_cast<unsigned char>(record[47]) << 8), 15);
}

// The node on a modem line, its console a tmux pane the test presses the sysop's keys in.
class ChatOnALine : public LineBoardTest {
 protected:
  ChatOnALine() {
    SetConfigValuesInFile(dir / "MORV1.DEF", {{263, "\"ATH0\""}});  // the after-call command
    // A caller with a colour terminal, at his own level, where the look-up finds him.
    UserRecord john = KnownCaller();
    UserOptions options = john.Options();
    options.ColorByte = EncodeColorByte(ColorChoice{37, false, 2});
    john.SetOptions(options);
    slot = PlaceInUserFile(dir, john);
  }

  void Keys(const std::string& keys) {
    ASSERT_TRUE(console->Keys(keys));
  }
};

TEST_F(ChatOnALine, TheSysopBreaksInWithBothChats) {
  if (!ConsolePane::Available()) GTEST_SKIP() << "tmux is not installed";
  ASSERT_NO_FATAL_FAILURE(StartOnConsole("chat-line"));
  ASSERT_NO_FATAL_FAILURE(CallAndLogOn(true));

  // F10 at the main prompt: the split screen on both screens.
  std::size_t from = Mark();
  Keys("F10");
  ASSERT_TRUE(CallerSees("Tattlo v1.5", from)) << Since(from);
  ASSERT_TRUE(CallerSees(".  Go Ahead...", from)) << Since(from);
  // Both type: each character goes to its half.
  Type("hello sysop");
  ASSERT_TRUE(CallerSees("\x1b[2;52Hp", from)) << Since(from);
  Keys("'hi there'");
  ASSERT_TRUE(CallerSees("\x1b[4;8He", from)) << Since(from);
  // Both texts on the sysop's screen.
  console->WaitForScreen("hello sysop");
  console->WaitForScreen("hi there");
  const std::string seen = console->Screen();
  const std::string sent = Since(from);
  EXPECT_NE(sent.find(" >>> MORV-PC SAMPLE BOARD <<< "), std::string::npos);
  EXPECT_NE(sent.find("\x1b[2;42Hh"), std::string::npos) << "the caller's text starts on row 2";
  EXPECT_NE(sent.find("\x1b[4;1Hh"), std::string::npos) << "the sysop's text starts on row 4";
  // The sysop's screen: the frame, both texts, and the status line kept on row 25.
  EXPECT_NE(seen.find("Tattlo v1.5"), std::string::npos) << seen;
  EXPECT_NE(seen.find("hi there"), std::string::npos) << seen;
  EXPECT_NE(seen.find("hello sysop"), std::string::npos) << seen;
  std::vector<std::string> rows;
  for (std::size_t at = 0, end; (end = seen.find('\n', at)) != std::string::npos; at = end + 1) {
    rows.push_back(seen.substr(at, end - at));
  }
  ASSERT_GE(rows.size(), 25u);
  EXPECT_NE(rows[24].find("JOHN SMITH"), std::string::npos) << rows[24];

  // Esc ends it.
  from = Mark();
  Keys("Escape");
  ASSERT_TRUE(CallerSees("  Chat over.  BBS resuming", from)) << Since(from);

  // Alt-F10: the line chat.
  from = Mark();
  Keys("M-F10");
  ASSERT_TRUE(CallerSees("Hi JOHN, this is PAT MORGAN.  Sorry to break in to CHAT but..", from))
      << Since(from);
  EXPECT_EQ(modem.ReceivedData().find("Tattlo", from), std::string::npos);
  Type("bye\r");
  ASSERT_TRUE(modem.Command("CARRIER", "OFF"));
  EXPECT_FALSE(WaitEvent("DTRDROP").empty());
}

}  // namespace
}  // namespace morv
