#include "core/command_lookup.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/node.h"
#include "core/section_prompts.h"
#include "tests/support/command_tables.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

class CommandLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpDefaultCommandTables(node(), 10);
    node().config.CommandSecurity[command::UserMaintenance] = 50;  // sysop letter 5
    node().config.CommandSecurity[command::PageOperator] = 50;     // main letter O
    // Macros in the start directory. Only the look-up's own macro tries count here;
    // answers offered as macro names are the line input's (no macro extension: none is
    // offered), so the macros' files have no extension either.
    node().config.MacroDirectory = "C:\\";
    node().config.MacroExtension.clear();
    node().config.MacroVariableCount = 30;
    node().cycle.core.SmartTextMarker = "{";
    // A macro whose first answer is R; each file below would run as it does, if tried.
    for (const char* name : {"ZAP", "ZIP", "ZAP.TXT", "Z", "BOARD/PWRD.LST", "PWRD"}) {
      f.dir.Write(name, "0\r\nR\r\n");
    }
    f.dir.Write("ZED", "0\r\n");  // ends at once
  }
  Node& node() { return f.node; }
  int16_t LookUp(int16_t section, const std::string& word) {
    node().cycle.core.SectionNumber = section;
    SetSectionPrompts(node());
    node().cycle.core.CommandWord = word;
    return LookUpCommand(node(), node().cycle.core.SectionStart);
  }

  TerminalFixture f;
};

TEST_F(CommandLookupTest, TablesFromTheDefaultLetters) {
  const CoreState& s = node().cycle.core;
  EXPECT_EQ(s.CommandLetters.size(), 56u);
  EXPECT_EQ(s.FileSectionStart, 19);
  EXPECT_EQ(s.UtilitySectionStart, 27);
  EXPECT_EQ(s.LibrarySectionStart, 39);
  EXPECT_EQ(CommandLetterOf(node(), command::Help), 'H');
  EXPECT_EQ(CommandLetterOf(node(), command::RemoteDos), '7');
  EXPECT_EQ(SectionOfCommand(node(), command::Download), FileSection);
  EXPECT_EQ(SectionOfCommand(node(), command::Quit), 0);
  EXPECT_TRUE(IsSysopCommand(node(), command::ShowComments));
  EXPECT_FALSE(IsSysopCommand(node(), command::ExpertToggle));
  EXPECT_TRUE(IsGlobalOrSysopCommand(node(), command::Help));
  EXPECT_FALSE(IsGlobalOrSysopCommand(node(), command::LibraryViewArchive));
}

TEST_F(CommandLookupTest, LookUpTable) {
  struct Case {
    int16_t section;
    const char* word;
    bool restricted;
    int16_t callerSecurity;
    bool library;
    int16_t expected;
  } cases[] = {
      // The file section's "B" reaches the utility section's time bank only when free.
      {FileSection, "B", false, 10, true, command::TimeBank},
      {FileSection, "B", true, 10, true, 0},
      // "R" from the file section on is the utility section's profile.
      {FileSection, "R", false, 10, true, command::Profile},
      {FileSection, "R", true, 10, true, 0},
      // "K" is not found from the file section on; the free search takes MAIN's kill.
      {FileSection, "K", false, 10, true, command::KillMessages},
      {FileSection, "K", true, 10, true, 0},
      {UtilitySection, "W", false, 10, true, command::NodeList},
      // Help in every section, by its letter or a word that begins with it.
      {MainSection, "H", true, 10, true, command::Help},
      {FileSection, "h", true, 10, true, command::Help},
      {UtilitySection, "HELP", false, 10, true, command::Help},
      {LibrarySection, " help ", true, 10, true, command::Help},
      {MainSection, "?", true, 10, true, command::Menu},
      // A sysop letter above the caller: unknown when restricted, found when free (the
      // loop's level test then records the violation); found by a caller at its level.
      {MainSection, "5", true, 10, true, 0},
      {MainSection, "5", false, 10, true, command::UserMaintenance},
      {MainSection, "5", true, 50, true, command::UserMaintenance},
      // A main letter above the caller is found either way: the level is the loop's test.
      {MainSection, "O", true, 10, true, command::PageOperator},
      {MainSection, "O", false, 10, true, command::PageOperator},
      // The library off: LIBR's "A" stands for MAIN's questionnaires when free.
      {LibrarySection, "A", false, 10, false, command::Questionnaires},
      {LibrarySection, "A", true, 10, false, 0},
      {LibrarySection, "A", true, 10, true, command::LibraryArchive},
      {FileSection, "A", false, 10, false, command::Questionnaires},
      // Global scope: the file section's goodbye in MAIN; UTIL has a "G" of its own.
      {MainSection, "G", true, 10, true, command::FileGoodbye},
      {UtilitySection, "G", true, 10, true, command::Graphics},
      {MainSection, "L", false, 10, true, command::ListDirectories},
      {MainSection, "L", true, 10, true, 0},
      {UtilitySection, "R", true, 10, true, command::Profile},
      // An unknown longer word is tried as a macro: ZAP's first answer, R, is looked up.
      {MainSection, "zap", false, 10, true, command::ReadMessages},
      {FileSection, "ZAP", true, 10, true, 0},  // R lies outside FILE
      // Unknown words; one letter is never a macro name.
      {MainSection, "Z", false, 10, true, 0},
      {MainSection, "", false, 10, true, 0},
      {MainSection, "   ", false, 10, true, 0},
  };
  for (const Case& c : cases) {
    node().cycle.terminal.MacroRunning = false;
    node().config.RestrictCommandSearch = c.restricted ? -1 : 0;
    node().cycle.caller.CallerSecurity = c.callerSecurity;
    node().cycle.library.LibraryAvailable = c.library;
    EXPECT_EQ(LookUp(c.section, c.word), c.expected)
        << "section " << c.section << " word '" << c.word << "' restricted " << c.restricted
        << " level " << c.callerSecurity << " library " << c.library;
    EXPECT_EQ(node().cycle.core.CommandNumber, c.expected);
  }
}

TEST_F(CommandLookupTest, FoundCommandSetsTheContext) {
  LookUp(FileSection, "B");
  EXPECT_EQ(node().cycle.core.CommandContext, "FB");
  LookUp(MainSection, "R");
  EXPECT_EQ(node().cycle.core.CommandContext, "MR");
  node().cycle.core.CommandWord = "Z";
  EXPECT_EQ(LookUpCommand(node(), 1), 0);
  EXPECT_EQ(node().cycle.core.CommandContext, "MR") << "an unknown word leaves it";
}

TEST_F(CommandLookupTest, ALongerUnknownWordIsTriedAsAMacroAndItsFirstAnswerLookedUp) {
  EXPECT_EQ(LookUp(MainSection, "ZAP"), command::ReadMessages);
  EXPECT_EQ(node().cycle.core.CommandWord, "R");

  // While a macro runs, an unknown word is not tried again.
  node().cycle.terminal.MacroRunning = true;
  EXPECT_EQ(LookUp(MainSection, "ZIP"), 0);
  node().cycle.terminal.MacroRunning = false;
  EXPECT_EQ(LookUp(MainSection, "zip"), command::ReadMessages);
  EXPECT_EQ(LookUp(MainSection, "zoom"), 0) << "no such macro";
}

TEST_F(CommandLookupTest, AMacroThatEndsAtOnceLeavesTheWordUnknown) {
  EXPECT_EQ(LookUp(MainSection, "ZED"), 0);
  EXPECT_FALSE(node().cycle.terminal.MacroRunning);
}

TEST_F(CommandLookupTest, OnlyABareNameIsTriedAsAMacro) {
  // A typed path once ran any text file as a macro and echoed its words.
  for (const char* word : {"\\BOARD\\PWRD.LST", "Z:PWRD", "..\\PWRD", "ZAP.TXT", "Z*", "ZA?",
                           "/ETC/PASSWD"}) {
    node().cycle.terminal.MacroRunning = false;
    EXPECT_EQ(LookUp(MainSection, word), 0) << word;
    EXPECT_FALSE(node().cycle.terminal.MacroRunning) << word;
  }
}

TEST_F(CommandLookupTest, ADeviceNameIsAnUnknownWord) {
  // "CON" begins like the comment command, "PRN" like personal mail: still no command, no
  // macro, and so never a violation.
  node().config.CommandSecurity[command::Comment] = 50;
  for (const char* word : {"CON", "prn", "NUL.TXT", "COM1", "LPT2:", "AUX"}) {
    for (bool restricted : {false, true}) {
      node().config.RestrictCommandSearch = restricted ? -1 : 0;
      EXPECT_EQ(LookUp(MainSection, word), 0) << word;
    }
  }
  EXPECT_EQ(LookUp(MainSection, "CONF"), command::Comment) << "a word only like a device";
}

TEST_F(CommandLookupTest, ABlockedSysopWordIsNotTriedAsAMacro) {
  node().config.RestrictCommandSearch = -1;
  f.dir.Write("5ZAP", "0\r\nR\r\n");
  EXPECT_EQ(LookUp(MainSection, "5ZAP"), 0);
  EXPECT_FALSE(node().cycle.terminal.MacroRunning);
}

}  // namespace
}  // namespace morv
