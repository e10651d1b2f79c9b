// The screens a caller meets, on the real node program at its local console on a copy of
// the sample board: the section menu before each prompt, the pre-logon files again (I), and
// the help of one command (H R).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/config_values.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

std::string Plain(const std::string& screen) {
  return std::regex_replace(screen, std::regex("\x1b\\[[0-9;]*[A-Za-z]"), "");
}

TEST(ScreensSession, MenusWelcomeAgainAndCommandHelp) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
  const std::vector<std::pair<std::string, std::string>> script = {
      {"What is your FIRST name?", "jane roe"},
      {"Are you 'JANE ROE' ([Y],N)?", ""},
      {"What is your CITY and STATE?", "springfield il"},
      {"[R]egister?", ""},
      {"Enter PASSWORD you'll use to logon again", "Secret1"},
      {"Re-Enter password for Verification", "secret1"},
      {"Use TurboKey (Y,[N])?", ""},
      {"Check mail in MAIN ([Y],N)?", "n"},
      {"Read them now? ([Y],N)", "n"},
      {"MAIN command", "i"},
      {"Press any key to continue", ""},
      {"Press any key to continue", ""},  // a novice's second pause, after the welcome
      {"MAIN command", "h r"},
      {"MAIN command", "g"},
      {"Enter Choice", "g"}};
  std::size_t mark = 0;
  std::vector<std::size_t> marks;
  for (const auto& [prompt, reply] : script) {
    ASSERT_TRUE(node.WaitFor(prompt, 20000, mark)) << "no \"" << prompt << "\":\n" << Plain(node.Output());
    mark = node.Output().size();
    marks.push_back(mark);
    node.Type(reply + "\r");
  }
  EXPECT_EQ(node.WaitExit(20000), 0) << Plain(node.Output());
  const std::string& out = node.Output();
  auto part = [&](std::size_t step) {
    return Plain(out.substr(marks[step - 1], marks[step] - marks[step - 1]));
  };
  // The main menu, its smart-text codes filled in, before the first prompt.
  const std::string first = Plain(out.substr(0, marks[9]));
  EXPECT_NE(first.find("MAIN BOARD"), std::string::npos) << first;
  EXPECT_NE(first.find("[I]nitial welcome"), std::string::npos);
  EXPECT_EQ(first.find("{TR"), std::string::npos) << "codes are replaced";
  // I: the pre-logon file and, after the key, the welcome.
  EXPECT_NE(part(10).find("Type your first and last name at the prompts below."), std::string::npos)
      << part(10);
  EXPECT_NE(part(11).find("Welcome to the MORV-PC sample board."), std::string::npos) << part(11);
  // H R: the help of the read command.
  EXPECT_NE(part(13).find("R 17+     17 and on, R 17- 17 and back"), std::string::npos) << part(13);
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

// With the menu interface named in the configuration, its keys stand for the commands:
// a key it does not hold is refused, a sub-menu is entered and left, 5 says goodbye.
TEST(ScreensSession, TheMenuInterfaceStandsForThePrompt) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  SetConfigValuesInFile(dir / "MORV1.DEF", {{239, "C:\\PUI\\MAIN.PUI"}});
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
  const std::vector<std::pair<std::string, std::string>> script = {
      {"What is your FIRST name?", "jane roe"},
      {"Are you 'JANE ROE' ([Y],N)?", ""},
      {"What is your CITY and STATE?", "springfield il"},
      {"[R]egister?", ""},
      {"Enter PASSWORD you'll use to logon again", "Secret1"},
      {"Re-Enter password for Verification", "secret1"},
      {"Use TurboKey (Y,[N])?", ""},
      {"Check mail in MAIN ([Y],N)?", "n"},
      {"Read them now? ([Y],N)", "n"},
      {"Choose an option (1-5, ? help)", "z"},
      {"Choose an option (1-5, ? help)", "3"},
      {"Files (1-3, 9 back)", "9"},
      {"Choose an option (1-5, ? help)", "5"},
      {"Enter Choice", "g"}};
  std::size_t mark = 0;
  for (const auto& [prompt, reply] : script) {
    ASSERT_TRUE(node.WaitFor(prompt, 20000, mark)) << "no \"" << prompt << "\":\n" << Plain(node.Output());
    mark = node.Output().size();
    node.Type(reply + "\r");
  }
  EXPECT_EQ(node.WaitExit(20000), 0) << Plain(node.Output());
  const std::string screen = Plain(node.Output());
  EXPECT_NE(screen.find("MENU INTERFACE: MAIN"), std::string::npos) << screen;
  EXPECT_NE(screen.find("No such option <Z>"), std::string::npos) << screen;
  EXPECT_NE(screen.find("MENU INTERFACE: FILES"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("MAIN command"), std::string::npos) << "the prompt never shows";
}

}  // namespace
}  // namespace morv
