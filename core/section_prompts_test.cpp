/*
 * Checks the section prompts on a node with the default command tables and a caller of level 10.
 * The tests raise a command's level above 10, blank a letter or turn a switch, build again and
 * compare whole strings, so blanks and commas count as well. Rebuild is needed after a level or
 * letter changes; SetSectionPrompts alone is enough when just the section or a prompt switch does.
 */
#include "core/section_prompts.h"

#include <gtest/gtest.h>

#include "core/command_lookup.h"
#include "core/node.h"
#include "tests/support/command_tables.h"
#include "tests/support/fake_platform.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

class SectionPromptsTest : public ::testing::Test {
 protected:
  // This leaves the prompts built as well: the first test reads them without a rebuild.
  void SetUp() override { SetUpDefaultCommandTables(node, 10); }
  CoreState& s() { return node.cycle.core; }
  void Rebuild() { ShowSectionPrompts(node); }

  ScratchDir dir;
  Node node{FakePlatform(dir.path())};
};

TEST_F(SectionPromptsTest, FullAccessShowsGlobalAndMainLettersSortedThenTheSysopLetters) {
  // The G comes from the file section's goodbye, the first command of global scope, and 1 to 7 are
  // the sysop letters, set behind the sorted ones. The 30 letters stay under the limit of 38.
  const std::string mainList =
      " <?,@,A,B,C,D,E,F,G,H,I,J,K,O,P,Q,R,S,T,U,V,W,X,1,2,3,4,5,6,7>";
  EXPECT_EQ(s().MainCommandList, mainList);
  EXPECT_EQ(s().SectionPromptText, "MAIN command" + mainList);
  EXPECT_EQ(s().SectionTag, "MAIN");
  EXPECT_EQ(s().SectionLetter, "M");
  EXPECT_EQ(s().CommandContext, "M ");
  EXPECT_EQ(s().SectionStart, 1);
  EXPECT_EQ(s().UnavailableOptionLetters, "");
  EXPECT_EQ(s().FileCommandList, " <?,D,G,H,L,N,P,Q,S,U,V,X>");
  EXPECT_EQ(s().UtilityCommandList, " <?,B,C,E,F,G,H,L,M,P,Q,R,S,T,U,X>");
  EXPECT_EQ(s().LibraryCommandList, " <?,A,C,D,G,H,L,Q,S,V,X>");

  node.config.SectionNameInPrompt = 0;
  SetSectionPrompts(node);
  EXPECT_EQ(s().SectionPromptText, "Your command" + mainList);

  // Without the letter list the refused letters are still there for the menus.
  node.config.CommandListInPrompt = 0;
  // 20 is above the caller's 10, so the letter O moves from the main list to the refused one,
  // which takes a rebuild.
  node.config.CommandSecurity[command::PageOperator] = 20;
  Rebuild();
  EXPECT_EQ(s().SectionPromptText, "Your command");
  EXPECT_EQ(s().UnavailableOptionLetters, "O");
  node.config.SectionNameInPrompt = -1;
  SetSectionPrompts(node);
  EXPECT_EQ(s().SectionPromptText, "MAIN command");
}

TEST_F(SectionPromptsTest, FormatLetterList) {
  std::string letters = DefaultUtilityCommandLetters;
  FormatLetterList(letters);
  EXPECT_EQ(letters, " <B,C,E,F,G,L,M,P,R,S,T,U>");
  std::string empty;
  FormatLetterList(empty);
  EXPECT_EQ(empty, "");
  std::string many(40, 'A');
  // Index 37 is the 38th letter, the last one kept; index 38 is the first one dropped.
  many[37] = 'Z';
  many[38] = 'Y';
  FormatLetterList(many);
  // 2 for the blank and "<", 38 letters with 37 commas, 1 for ">": 78 in all.
  EXPECT_EQ(many.size(), 2u + 38 * 2 - 1 + 1);
  EXPECT_EQ(many.substr(many.size() - 3), ",Z>") << "letters past the 38th are cut off";
}

TEST_F(SectionPromptsTest, RefusedLettersAreSortedAndABlankLetterCounts) {
  auto& levels = node.config.CommandSecurity;
  levels[command::Upload] = 50;
  levels[command::Download] = 50;
  levels[command::PageOperator] = 50;
  levels[command::UserMaintenance] = 50;   // sysop letter 5
  levels[command::ExpertToggle] = 50;      // global letter X
  node.config.FileCommandLetters[1] = ' ';  // goodbye switched off ...
  levels[command::FileGoodbye] = 50;        // ... and above the caller
  BuildCommandTables(node);
  Rebuild();
  EXPECT_EQ(s().FileRefusedLetters, " DU");
  EXPECT_EQ(s().FileCommandList, " <?,H,L,N,P,Q,S,V>");
  // X and 5 are missing although the caller may not use them: refused global and sysop letters are
  // not kept.
  EXPECT_EQ(s().MainRefusedLetters, "O");
  EXPECT_EQ(s().MainCommandList,
            " <?,@,A,B,C,D,E,F,H,I,J,K,P,Q,R,S,T,U,V,W,1,2,3,4,6,7>")
      << "no G: the first global-scope command is switched off; no X, O or 5";

  std::string allowed, refused;
  node.config.CommandSecurity[command::Comment] = 50;
  // Needs no rebuild, as the levels are read on the spot: raising the comment command moves C to
  // the refused side.
  ListAllowedCommands(node, 1, 5, allowed, refused);
  EXPECT_EQ(allowed, "ABDE");
  EXPECT_EQ(refused, "C");
}

TEST_F(SectionPromptsTest, SectionChangePromptsForEveryBelowLevelCombination) {
  // With utility and library both out, the long text ends in the comma and blank after [M]ain: the
  // utility cut takes "U)til" but not what stands before it.
  struct Case {
    bool belowFile, belowUtility, belowLibrary;
    const char* longForm;
    const char* expert;
    const char* letters;
  } cases[] = {
      {false, false, false,
       "QUIT C)onference, S)ession or to section F)ile, [M]ain, U)til or @)Library",
       "QUIT C,S, or to F,[M],U,@", "FMUS@C"},
      {false, false, true, "QUIT C)onference, S)ession or to section F)ile, [M]ain, U)til",
       "QUIT C,S, or to F,[M],U", "FMUS C"},
      {false, true, false, "QUIT C)onference, S)ession or to section F)ile, [M]ain, or @)Library",
       "QUIT C,S, or to F,[M],@", "FM S@C"},
      {true, false, false, "QUIT C)onference, S)ession or to section [M]ain, U)til or @)Library",
       "QUIT C,S, or to [M],U,@", " MUS@C"},
      {false, true, true, "QUIT C)onference, S)ession or to section F)ile, [M]ain, ",
       "QUIT C,S, or to F,[M],", "FM S C"},
      {true, false, true, "QUIT C)onference, S)ession or to section [M]ain, U)til",
       "QUIT C,S, or to [M],U", " MUS C"},
      {true, true, false, "QUIT C)onference, S)ession or to section [M]ain, or @)Library",
       "QUIT C,S, or to [M],@", " M S@C"},
      {true, true, true, "QUIT C)onference, S)ession or to section [M]ain, ",
       "QUIT C,S, or to [M],", " M S C"},
  };
  for (const Case& c : cases) {
    auto& levels = node.config.CommandSecurity;
    // All three levels are set in each round, so nothing is left over from the round before.
    levels[command::GoToFile] = c.belowFile ? 50 : 0;
    levels[command::GoToUtility] = c.belowUtility ? 50 : 0;
    levels[command::GoToLibrary] = c.belowLibrary ? 50 : 0;
    Rebuild();
    SCOPED_TRACE(c.letters);
    EXPECT_EQ(s().SectionChangePrompt, c.longForm);
    EXPECT_EQ(s().SectionChangeExpertPrompt, c.expert);
    EXPECT_EQ(s().SectionChangeLetters, c.letters);
  }
}

TEST_F(SectionPromptsTest, DirectoryPromptLeavesOutUploadBelowTheListingLevel) {
  // Equal levels are enough: 10 against 10 keeps the upload, 11 takes it out.
  node.config.LastDownloadPathSecurity = 10;
  Rebuild();
  EXPECT_EQ(s().DirectoryPrompt,
            "What directory(s) (U)pload,A)ll,P)ers,L)ist,E)xtended +/-, [Q]uit)");
  node.config.LastDownloadPathSecurity = 11;
  Rebuild();
  EXPECT_EQ(s().DirectoryPrompt, "What directory(s) (A)ll,P)ers,L)ist,E)xtended +/-, [Q]uit)");
}

TEST_F(SectionPromptsTest, SetSectionPromptsPicksTheSectionAndItsDirectoryPath) {
  node.config.FmsDirectoryName = "C:\\DIRS\\";
  node.config.LibraryDirectoryPrefix = "L:\\LIB\\";
  // MAIN comes right after LIBR, so its path check also proves that the library path is taken
  // back; being last, it is the section the check after the loop relies on.
  struct Case {
    int16_t section;
    const char* tag;
    int16_t start;
    const char* path;
  } cases[] = {{FileSection, "FILE", 19, "C:\\DIRS\\"},
               {UtilitySection, "UTIL", 27, "C:\\DIRS\\"},
               {LibrarySection, "LIBR", 39, "L:\\LIB\\"},
               {MainSection, "MAIN", 1, "C:\\DIRS\\"}};
  for (const Case& c : cases) {
    s().SectionNumber = c.section;
    SetSectionPrompts(node);
    EXPECT_EQ(s().SectionTag, c.tag);
    EXPECT_EQ(s().SectionStart, c.start);
    EXPECT_EQ(s().DirectoryPath, c.path);
    EXPECT_EQ(s().CommandContext, std::string(1, c.tag[0]) + " ");
    EXPECT_EQ(s().SectionPromptText.substr(0, 12), std::string(c.tag) + " command");
  }
  EXPECT_EQ(s().SectionPromptText, "MAIN command" + s().MainCommandList);

  // Any other number changes only the directory path.
  s().SectionNumber = LibrarySection;
  // The library is chosen first because its path differs from the other sections', so a path that
  // was not reset would show.
  SetSectionPrompts(node);
  s().SectionNumber = 5;
  SetSectionPrompts(node);
  EXPECT_EQ(s().DirectoryPath, "C:\\DIRS\\");
  EXPECT_EQ(s().SectionTag, "LIBR");
  EXPECT_EQ(s().SectionStart, 39);
}

TEST_F(SectionPromptsTest, AnEmptyTagStaysEmptyDuringTheLogon) {
  Node fresh(FakePlatform(dir.path()));
  SetUpDefaultCommandTables(fresh, 10);
  // The name in the prompt is switched on here, yet an empty tag falls back to "Your"; the context
  // keeps its two places as blanks.
  fresh.cycle.core.SectionTag.clear();
  SetSectionPrompts(fresh);
  EXPECT_EQ(fresh.cycle.core.SectionTag, "");
  EXPECT_EQ(fresh.cycle.core.SectionLetter, "");
  EXPECT_EQ(fresh.cycle.core.SectionPromptWord, "Your");
  EXPECT_EQ(fresh.cycle.core.CommandContext, "  ");
}

}  // namespace
}  // namespace morv
