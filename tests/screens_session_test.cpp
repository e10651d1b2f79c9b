// The screens a caller meets, on the real node program at its local console on a copy of
// the sample board: the section menu before each prompt, the pre-logon files again (I), the
// help of one command (H R), an expert's menu on "?", and the menu interface in place of the prompt.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/config_values.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

TEST(ScreensSession, MenusWelcomeAgainAndCommandHelp) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
  SessionScript script = NewCallerLogon();
  const std::size_t firstPrompt = script.size();
  script.insert(script.end(), {{"MAIN command", "i"},
                               {"Press any key to continue", ""},
                               {"Press any key to continue", ""},  // a novice's second pause
                               {"MAIN command", "h r"},
                               {"MAIN command", "x"},  // expert: no menu before the prompt
                               {"MAIN command", "?"},
                               {"MAIN command", "g"},
                               {"Enter Choice", "g"}});
  std::string missed;
  std::vector<std::size_t> marks;
  ASSERT_TRUE(PlaySession(node, script, missed, &marks)) << "no \"" << missed << "\":\n"
                                                         << PlainScreen(node.Output());
  EXPECT_EQ(node.WaitExit(20000), 0) << PlainScreen(node.Output());
  const std::string& out = node.Output();
  auto part = [&](std::size_t step) {
    return PlainScreen(out.substr(marks[step - 1], marks[step] - marks[step - 1]));
  };
  // The main menu, its smart-text codes filled in, before the first prompt.
  const std::string first = PlainScreen(out.substr(0, marks[firstPrompt]));
  EXPECT_NE(first.find("MAIN BOARD"), std::string::npos) << first;
  EXPECT_NE(first.find("[I]nitial welcome"), std::string::npos);
  EXPECT_EQ(first.find("{TR"), std::string::npos) << "codes are replaced";
  // I: the pre-logon file and, after the key, the welcome.
  EXPECT_NE(part(firstPrompt + 1).find("Type your first and last name at the prompts below."), std::string::npos)
      << part(firstPrompt + 1);
  EXPECT_NE(part(firstPrompt + 2).find("Welcome to the MORV-PC sample board."), std::string::npos)
      << part(firstPrompt + 2);
  // H R: the help of the read command.
  EXPECT_NE(part(firstPrompt + 4).find("R 17+     17 and on, R 17- 17 and back"), std::string::npos)
      << part(firstPrompt + 4);
  // X: an expert gets the prompt alone; "?" shows him the menu.
  EXPECT_NE(part(firstPrompt + 5).find("Expert"), std::string::npos) << part(firstPrompt + 5);
  EXPECT_EQ(part(firstPrompt + 5).find("MAIN BOARD"), std::string::npos) << part(firstPrompt + 5);
  EXPECT_NE(part(firstPrompt + 6).find("MAIN BOARD"), std::string::npos) << part(firstPrompt + 6);
}

// With the menu interface named in the configuration, its keys stand for the commands:
// a key it does not hold is refused, a sub-menu is entered and left, 5 says goodbye.
TEST(ScreensSession, TheMenuInterfaceStandsForThePrompt) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  SetConfigValuesInFile(dir / "MORV1.DEF", {{239, "C:\\PUI\\MAIN.PUI"}});
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
  SessionScript script = NewCallerLogon();
  script.insert(script.end(), {{"Choose an option (1-5, ? help)", "z"},
                               {"Choose an option (1-5, ? help)", "3"},
                               {"Files (1-3, 9 back)", "9"},
                               {"Choose an option (1-5, ? help)", "5"},
                               {"Enter Choice", "g"}});
  std::string missed;
  ASSERT_TRUE(PlaySession(node, script, missed)) << "no \"" << missed << "\":\n" << PlainScreen(node.Output());
  EXPECT_EQ(node.WaitExit(20000), 0) << PlainScreen(node.Output());
  const std::string screen = PlainScreen(node.Output());
  EXPECT_NE(screen.find("MENU INTERFACE: MAIN"), std::string::npos) << screen;
  EXPECT_NE(screen.find("No such option <Z>"), std::string::npos) << screen;
  EXPECT_NE(screen.find("MENU INTERFACE: FILES"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("MAIN command"), std::string::npos) << "the prompt never shows";
}

}  // namespace
}  // namespace morv
