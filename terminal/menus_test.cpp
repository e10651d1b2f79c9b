/*
 * Runs the option menus and the menu interface against a scratch directory that stands for drive
 * C:. The fixture writes small menu files and option files there, among them an option that is
 * listed but has no file and a file that is not listed. Ask queues the typed answers on the port
 * at later times of the fixture's clock, calls FindMenuOption and gathers what it left in the node
 * into an Outcome. The last test drives ShowSectionMenu directly, with its keys queued the same
 * way before the call.
 */
#include "terminal/menus.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// Menu options answered on the caller's line; the board's files in the log's directory
// (drive C:).
struct MenuTest : TerminalFixture, ::testing::Test {
  // The gaps in these files matter to the tests: CHESS is listed in DOORS.MNU without a CHESS.BAT,
  // SURVEY.DEF exists but QUEST.MNU lists just POLL, and GAMES has a menu instead of a batch file.
  // Adding the absent file or listing would turn a refusal into a find.
  MenuTest() : log(node) {
    node.cycle.caller.ExpertMode = true;  // the menus' screens are not what is tested
    log.dir().Write("BULLET1", "first\r\n");
    log.dir().Write("BULLETS.MNU", "1 2 3\r\n");
    log.dir().Write("DOORS.MNU", "HELLO CHESS GAMES\r\n");
    log.dir().Write("HELLO.BAT", "echo hi\r\n");
    log.dir().Write("GAMES.MNU", "TREK\r\n");
    log.dir().Write("TREK.BAT", "trek\r\n");
    log.dir().Write("SURVEY.DEF", "?\r\n");
    log.dir().Write("QUEST.MNU", "POLL\r\n");
    log.dir().Write("POLL.DEF", "?\r\n");
    node.config.BulletinFilePrefix = "C:\\BULLET";
    node.config.QuestionnaireOptionPrefix = "C:\\";
    node.config.UsersFileName = "C:\\USERS";
  }

  // What one call left behind: the return value, the listed flag, CommandWord, the file found and
  // the menu the caller ended in.
  struct Outcome {
    bool found;
    bool listed;
    std::string word;
    std::string file;
    std::string menu;
  };
  // Each answer is typed a second after the one before: a refused option throws away what was
  // typed ahead.
  Outcome Ask(std::string menu, const MenuOptionSettings& settings, const std::string& typed) {
    // The times start from the clock's present value, so Ask can be called several times in one
    // test. An answer keeps its '\r': "games\rtrek\r" becomes "games\r" after 1000 ms and "trek\r"
    // after 2000 ms. The text must end in '\r', since the loop steps from one '\r' to the next.
    int64_t at = clock->MonotonicMillis();
    for (std::size_t from = 0; from < typed.size();) {
      const std::size_t end = typed.find('\r', from);
      port->QueueInputAt(at += 1000, typed.substr(from, end - from + 1));
      from = end + 1;
    }
    Outcome o{};
    o.found = FindMenuOption(node, menu, settings, o.listed);
    o.word = node.cycle.core.CommandWord;
    // WorkFileName names the option's file just when the call returned true; otherwise it could
    // hold a name from earlier work, so the outcome shows an empty one.
    o.file = o.found ? t().WorkFileName : "";
    o.menu = menu;
    return o;
  }

  // Built from the base fixture's node, which exists by then; its directory holds the files and
  // its Lines the callers log.
  ScratchCallersLog log;
};

// Lower-case answers are expected back in upper case. The unlisted "survey" needs a second, empty
// answer: the refusal asks again, and the empty line ends the call with an empty word.
TEST_F(MenuTest, OptionsOfTheFourMenus) {
  struct Case {
    const char* what;
    MenuOptionSettings settings;
    const char* menu;
    const char* typed;
    bool found;
    const char* word;
    const char* file;
  } cases[] = {
      {"bulletin by number", BulletinMenuOptions(node), "C:\\BULLETS.MNU", "1\r", true, "1", "C:\\BULLET1"},
      {"bulletin exit word", BulletinMenuOptions(node), "C:\\BULLETS.MNU", "n\r", false, "N", ""},
      {"nothing typed", BulletinMenuOptions(node), "C:\\BULLETS.MNU", "\r", false, "", ""},
      {"door batch file", DoorMenuOptions(), "C:\\DOORS.MNU", "hello\r", true, "HELLO", "HELLO.BAT"},
      {"questionnaire listed", QuestionnaireMenuOptions(node, "Which?"), "C:\\QUEST.MNU", "poll\r", true, "POLL",
       "C:\\POLL.DEF"},
      {"questionnaire on file but not listed", QuestionnaireMenuOptions(node, "Which?"), "C:\\QUEST.MNU",
       "survey\r\r", false, "", ""},
      {"conference exit word", ConferenceMenuOptions("C:\\"), "C:\\CONF.MNU", "main\r", false, "MAIN", ""},
  };
  for (Case& c : cases) {
    const Outcome o = Ask(c.menu, c.settings, c.typed);
    EXPECT_EQ(o.found, c.found) << c.what;
    EXPECT_EQ(o.word, c.word) << c.what;
    EXPECT_EQ(o.file, c.file) << c.what;
  }
}

// The same file and menu as the refused "survey" case above; the sysop flag alone makes the
// difference.
TEST_F(MenuTest, TheSysopTakesAnUnlistedQuestionnaire) {
  node.cycle.caller.SysopFlag = 1;
  const Outcome o = Ask("C:\\QUEST.MNU", QuestionnaireMenuOptions(node, "Which?"), "survey\r");
  EXPECT_TRUE(o.found);
  EXPECT_EQ(o.file, "C:\\SURVEY.DEF");
}

TEST_F(MenuTest, SubMenusAreEnteredAndTheirOptionsFound) {
  // GAMES names a menu of its own; its option TREK is then found beside it.
  const Outcome o = Ask("C:\\DOORS.MNU", DoorMenuOptions(), "games\rtrek\r");
  EXPECT_TRUE(o.found);
  EXPECT_EQ(o.menu, "GAMES.MNU");
  EXPECT_EQ(o.file, "TREK.BAT");
  // A "-" sub-menu: the menu's name, the option and "-"; its options are named the same way.
  log.dir().Write("D.MNU", "X\r\n");
  // The names grow from the menu's own: D with option X and "-" gives DX-, and DX- with option Z
  // gives DXZ-. The "-" moves to the end again instead of staying in the middle.
  log.dir().Write("DX-.MNU", "Z\r\n");
  log.dir().Write("DXZ-.BAT", "zap\r\n");
  const Outcome dash = Ask("C:\\D.MNU", DoorMenuOptions(), "x\rz\r");
  EXPECT_EQ(dash.menu, "C:\\DX-.MNU");
  EXPECT_EQ(t().DashSubMenu, "C:\\DX-.MNU");
  EXPECT_TRUE(dash.found) << port->TakeOutput();
  EXPECT_EQ(dash.file, "C:\\DXZ-.BAT");
}

// The log line is expected to name the option and the menu with its path, so that the sysop can
// find the entry that lacks a file. The empty second answer ends the asking.
TEST_F(MenuTest, AListedDoorWithoutItsFileIsLoggedAndRefused) {
  const Outcome o = Ask("C:\\DOORS.MNU", DoorMenuOptions(), "chess\r\r");
  EXPECT_FALSE(o.found);
  EXPECT_NE(port->TakeOutput().find("No such option "), std::string::npos);
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.Lines().back(), "Option CHESS on menu C:\\DOORS.MNU but not found");
}

// The files exist for SUB\X, CON, HELLO and USERS, so a refusal comes from the form of the name or
// the file it would reach, not from a file that is absent. With the prefix set to "C:\", the
// answer USERS would lead to the configured user file.
TEST_F(MenuTest, OnlyBareNamesAreOptions) {
  log.dir().Write("SUB/X.BAT", "x\r\n");
  log.dir().Write("CON.BAT", "x\r\n");
  log.dir().Write("USERS", "not a bulletin\r\n");
  struct Case {
    MenuOptionSettings settings;
    const char* typed;
  } cases[] = {
      {DoorMenuOptions(), "SUB\\X\r\r"}, {DoorMenuOptions(), "C:HELLO\r\r"}, {DoorMenuOptions(), "../HELLO\r\r"},
      {DoorMenuOptions(), "CON\r\r"},    {DoorMenuOptions(), "HELLO.BAT\r\r"},
      {[this] {
         MenuOptionSettings s = BulletinMenuOptions(node);
         s.prefix = "C:\\";
         return s;
       }(),
       "USERS\r\r"},  // the user file is no bulletin
  };
  for (Case& c : cases) {
    // Drops the output of the case before, so that the search below can match just this case's
    // refusal.
    port->TakeOutput();
    const Outcome o = Ask("C:\\DOORS.MNU", c.settings, c.typed);
    EXPECT_FALSE(o.found) << c.typed;
    EXPECT_NE(port->TakeOutput().find("No such option "), std::string::npos) << c.typed;
  }
  // Refused names are plain typing errors here: they must not count as security violations.
  EXPECT_EQ(node.cycle.caller.SecurityViolationCount, 0);
  EXPECT_EQ(node.cycle.caller.ViolationText, "");
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

TEST_F(MenuTest, TheMenuInterfaceRefusesAKeyItDoesNotHold) {
  // Ten lines, as many as MenuInterfaceLines. In "RQ,RG" the Q of the first group and the G of the
  // second stand at the same place, and the test expects "q" to give "G".
  log.dir().Write("MAIN.PUI", "MAINSCR\r\nYour choice\r\nRQ,RG\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
  t().CurrentMenuFile = "C:\\MAIN.PUI";
  port->QueueInputAt(clock->MonotonicMillis() + 1000, "z\r");
  port->QueueInputAt(clock->MonotonicMillis() + 2000, "q\r");
  ShowSectionMenu(node);
  const std::string out = port->TakeOutput();
  EXPECT_NE(out.find("No such option <Z>"), std::string::npos) << out;
  EXPECT_EQ(t().TypedLine, "G") << "the key stands for its command letter";
  EXPECT_EQ(t().LoadedMenuFile, "C:\\MAIN.PUI");
}

}  // namespace
}  // namespace morv
