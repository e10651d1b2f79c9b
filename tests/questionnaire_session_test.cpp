// Questionnaires and chat on the sample board with the real node: a new caller answers the
// new-caller questionnaire and then a questionnaire of the A command; on a modem line the
// sysop breaks in with the chat keys.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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
      {"Use TurboKey (Y,[N])?", ""},
      {"Where did you hear of this board?", "from a friend"},
      {"What computer do you use?", "an old PC"},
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

}  // namespace
}  // namespace morv
