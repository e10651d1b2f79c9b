/*
 * Runs the companion screen against a grid that records what lands where, and against string
 * streams for plain mode. Keys are queued before a read starts, and the wait function reports the
 * end as soon as they run out, so no test can hang. The box tests compare whole rows, while the
 * plain test compares the complete output at its end.
 */
#include "companions/companion_screen.h"

#include <gtest/gtest.h>

#include <sstream>

#include "companions/grid_console_for_tests.h"

namespace morv {
namespace {

// No key comes after the queued ones.
CompanionScreen::KeyWait NoMoreKeys() {
  // Returning false turns the first empty key read into the end of input.
  return [] { return false; };
}

TEST(DrawBox, EachStyleDrawsItsCornersAndSides) {
  struct Case {
    int style;
    const char* top;     // top-left, horizontal, top-right
    const char* middle;  // vertical, blank, vertical
    const char* bottom;
  };
  const Case cases[] = {
      {1, "\xDA\xC4\xC4\xBF", "\xB3  \xB3", "\xC0\xC4\xC4\xD9"},
      {2, "\xC9\xCD\xCD\xBB", "\xBA  \xBA", "\xC8\xCD\xCD\xBC"},
      {3, "\xD5\xCD\xCD\xB8", "\xB3  \xB3", "\xD4\xCD\xCD\xBE"},
      {4, "\xD6\xC4\xC4\xB7", "\xBA  \xBA", "\xD3\xC4\xC4\xBD"},
  };
  for (const Case& c : cases) {
    // A new grid for each style keeps one frame from hiding gaps in the next.
    GridConsole console;
    CompanionScreen screen(console, NoMoreKeys());
    // Column 3 puts two blanks before each expected row, and the empty rows 1 and 6 show that
    // nothing is drawn outside the four rows.
    ASSERT_TRUE(DrawBox(screen, 2, 3, 4, 4, c.style));
    EXPECT_EQ(console.grid.Row(1), "") << c.style;
    EXPECT_EQ(console.grid.Row(2), std::string("  ") + c.top) << c.style;
    EXPECT_EQ(console.grid.Row(3), std::string("  ") + c.middle) << c.style;
    EXPECT_EQ(console.grid.Row(4), std::string("  ") + c.middle) << c.style;
    EXPECT_EQ(console.grid.Row(5), std::string("  ") + c.bottom) << c.style;
    EXPECT_EQ(console.grid.Row(6), "") << c.style;
  }
}

TEST(DrawBox, StyleZeroDrawsNothingAndAnUnknownStyleEndsWithItsMessage) {
  GridConsole console;
  CompanionScreen screen(console, NoMoreKeys());
  EXPECT_TRUE(DrawBox(screen, 1, 1, 5, 10, 0));
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(console.grid.Row(r), "");
  // These are the nearest values on either side of the valid range 0 to 4.
  for (int style : {-1, 5}) {
    EXPECT_FALSE(DrawBox(screen, 1, 1, 5, 10, style));
    EXPECT_EQ(console.grid.Row(1), "SYNTAX ERROR IN box FUNCTION: Invalid style");
    EXPECT_EQ(console.grid.Row(2), "");
  }
}

TEST(CompanionScreen, ReadLineEchoesTakesBackAndStopsAtItsLength) {
  GridConsole console;
  CompanionScreen screen(console, NoMoreKeys());
  screen.MoveTo(4, 32);
  // B is taken back, then C, D and E fill the four places, so F and G are dropped before Enter
  // ends the line.
  console.Type("AB\bCDEFG\r");
  // The length is given explicitly because a literal would end at its zero byte and queue nothing.
  console.Type(std::string(1, '\0'));  // the first half of an extended key is no character
  EXPECT_EQ(screen.ReadLine(4), "ACDE");
  EXPECT_EQ(console.grid.Row(4), std::string(31, ' ') + "ACDE");
  // An extended key is left out; the end of the keys ends the line with no answer.
  EXPECT_EQ(screen.ReadLine(10), std::nullopt);
}

TEST(CompanionScreen, PlainLinesWithoutATerminal) {
  std::istringstream in("first\r\n\nsecond");
  std::ostringstream out;
  CompanionScreen screen(in, out);
  EXPECT_TRUE(screen.plain());
  screen.WriteAt(17, 40, "a message");
  screen.Blank(3, 6, 67);
  screen.Write("Question? ");
  // The characters beyond the limit are discarded with their line, so the next read starts at the
  // empty line and not at "st".
  EXPECT_EQ(screen.ReadLine(3), "fir");
  EXPECT_EQ(screen.WaitKey(), "\r");  // an empty line is Enter
  // Only the first character is returned, but the whole line is consumed and written out, as the
  // output below shows.
  EXPECT_EQ(screen.WaitKey(), "s");
  EXPECT_EQ(screen.WaitKey(), std::nullopt);
  // Blank leaves no trace, the question has no line end of its own, and the read that found the
  // end of input wrote nothing.
  EXPECT_EQ(out.str(), "a message\nQuestion? fir\n\nsecond\n");
}

}  // namespace
}  // namespace morv
