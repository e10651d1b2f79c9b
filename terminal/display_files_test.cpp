/*
 * Checks how display files are typed to a caller, how the graphics variant of a file is chosen,
 * which bulletins count as new and when a tune is played. The fixture sets the block size to 8
 * bytes, so that short strings already cross a block boundary. Its helper writes a file into the
 * scratch directory, types it and hands back what the fake port received. The table tests build a
 * fresh fixture for each row, so no terminal state carries over to the next.
 */
#include "terminal/display_files.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

struct DisplayFixture : TerminalFixture {
  DisplayFixture() { node.config.DisplayBlockSize = 8; }
  // Output left from before is taken and dropped first, so the result holds this file's text alone
  // even when one fixture shows several files.
  std::string Show(const std::string& name, const std::string& bytes) {
    dir.Write(name, bytes);
    int16_t abort = 0;
    port->TakeOutput();
    TypeTextFile(node, name, abort, false);
    return port->TakeOutput();
  }
};

// The Ctrl-Z rows differ in the block that holds the byte: "ABCDEFGH" fills block 1 and leaves the
// Ctrl-Z to the last block, while in "AB", Ctrl-Z, "DEFGHIJ" it is byte 3 of block 1 and "IJ"
// still follows in block 2.
TEST(DisplayFiles, BlocksLineEndsAndCtrlZ) {
  struct Case {
    const char* name;
    const char* bytes;
    const char* shown;
  } cases[] = {
      // "ABCDEFG\r" then "\nXY": the CR LF split across two blocks is one line end.
      {"split", "ABCDEFG\r\nXY\r\n", "ABCDEFG\r\nXY\r\n"},
      {"bare CR is text", "AB\rCD\r\n", "AB\rCD\r\n"},
      {"Ctrl-Z in the last block ends the text", "ABCDEFGH12\r\n\x1aGO", "ABCDEFGH12\r\n"},
      {"Ctrl-Z in an earlier block is text", "AB\x1a" "DEFGHIJ\r\n", "AB\x1a" "DEFGHIJ\r\n"},
  };
  for (const Case& c : cases) {
    DisplayFixture f;
    EXPECT_EQ(f.Show("T.TXT", c.bytes), c.shown) << c.name;
  }
}

TEST(DisplayFiles, UnavailableOptionsAreStarred) {
  DisplayFixture f;
  f.node.cycle.core.UnavailableOptionLetters = "B";
  f.t().MarkUnavailableOptions = true;
  EXPECT_EQ(f.Show("M.TXT", "[A]bort [B]ank\r\n"), "[A]bort [*]ank\r\n");
  // The list of letters still holds "B" here, so this shows that the list alone stars nothing.
  f.t().MarkUnavailableOptions = false;
  EXPECT_EQ(f.Show("M.TXT", "[A]bort [B]ank\r\n"), "[A]bort [B]ank\r\n");
}

TEST(DisplayFiles, SmartTextCodeSplitAcrossBlocks) {
  DisplayFixture f;
  // 123 is the character code of "{", so both marker settings name the same character.
  f.node.config.SmartTextMarkerCode = 123;
  f.node.cycle.core.SmartTextMarker = "{";
  f.node.cycle.caller.CallerSecurity = 10;
  // Block 1 "Level {S", block 2 "L\r\n".
  EXPECT_EQ(f.Show("S.TXT", "Level {SL\r\n"), "Level 10\r\n");
  // A marker on a last line without line end is shown at the end, not carried on.
  EXPECT_EQ(f.Show("E.TXT", "Level {S"), "Level {S");
  EXPECT_TRUE(f.t().SmartTextCarry.empty());
}

TEST(DisplayFiles, GraphicsVariants) {
  struct Case {
    const char* name;
    int16_t mode;
    const char* letter;
    const char* files;  // which files exist, "|" between
    const char* chosen;
  } cases[] = {
      {"MENU", 2, "R", "MENU|MENUC", "MENUC"},       // RIP with only a colour variant
      {"MENU", 2, "R", "MENU|MENUC|MENUR", "MENUR"},
      {"MENU.TXT", 1, "G", "MENU.TXT|MENUG.TXT", "MENUG.TXT"},
      {"LONGNAME", 2, "C", "LONGNAME|LONGNAMEC", "LONGNAME"},  // 8 characters: no variant
      {"MENU", 0, "", "MENU|MENUC", "MENU"},
      {"NONE", 2, "C", "MENU", "NONE"},
  };
  for (const Case& c : cases) {
    DisplayFixture f;
    std::string files = c.files;
    // Creates each file named between the bars. For "MENU|MENUC" start is 0, then 5, then 11,
    // which is past the size of 10 and ends the loop.
    for (std::size_t start = 0; start <= files.size();) {
      std::size_t end = files.find('|', start);
      if (end == std::string::npos) end = files.size();
      f.dir.Write(files.substr(start, end - start), "x\r\n");
      start = end + 1;
    }
    f.t().GraphicsMode = c.mode;
    f.t().GraphicsLetter = c.letter;
    f.t().LinesOnPage = 5;
    std::string name = c.name;
    ChooseDisplayFile(f.node, name, true);
    EXPECT_EQ(name, c.chosen) << c.name << " " << c.letter;
    EXPECT_EQ(f.node.cycle.CheckResult != 0, std::string(c.name) != "NONE");
    // The conditional takes the whole "&&" as its test: the 5 set above becomes 0 only if a
    // variant was chosen in mode 2. MENU.TXT in mode 1 turns into MENUG.TXT and keeps its 5.
    EXPECT_EQ(f.t().LinesOnPage, name != c.name && c.mode == 2 ? 0 : 5);
  }
}

TEST(DisplayFiles, NewBulletinsSinceTheLastCall) {
  DisplayFixture f;
  f.node.config.BulletinFilePrefix = "BULLET";
  f.node.config.BulletinCount = 3;
  for (const char* name : {"BULLET1", "BULLET2", "BULLET3"}) f.dir.Write(name, "x\r\n");
  // 2026-03-06 00:00 UTC and later; the last call was on 03-06-26.
  f.dir.SetTime("BULLET1", 1772582400);  // 2026-03-04
  f.dir.SetTime("BULLET2", 1772798400);  // 2026-03-06 12:00
  f.dir.SetTime("BULLET3", 1772884800);  // 2026-03-07 12:00
  std::vector<std::string> names;
  // The date of the last call has no time of day, so BULLET2, written at noon of that same day,
  // counts as new along with BULLET3.
  EXPECT_EQ(CheckNewBulletins(f.node, "03-06-26", names), 2);
  EXPECT_EQ(names, (std::vector<std::string>{"2", "3"}));
  EXPECT_NE(f.port->output().find("There Are 2 New bulletin(s) since last call 2 3"), std::string::npos);
  // Once a call for each prefix.
  EXPECT_EQ(CheckNewBulletins(f.node, "03-06-26", names), -1);
}

TEST(DisplayFiles, TunesPlayOnlyWhenSwitchedOn) {
  DisplayFixture f;
  PlayTune(f.node, 2);
  EXPECT_EQ(f.t().LastTunePlayed, 0);
  f.node.config.TunesOn = -1;
  // With tunes on, 8 still leaves the field at 0 and 7 is recorded, so the switch is not the only
  // condition.
  PlayTune(f.node, 8);
  EXPECT_EQ(f.t().LastTunePlayed, 0);
  PlayTune(f.node, 7);
  EXPECT_EQ(f.t().LastTunePlayed, 7);
}

}  // namespace
}  // namespace morv
