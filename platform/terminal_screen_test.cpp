/*
 * Compares the filter's output with the exact bytes a terminal should get, then checks the state
 * that must last between Filter calls: a half-read sequence, the cursor, the saved position and
 * the colour. In the table, dropped sequences are mostly followed by "ok", so that any byte
 * leaking through shows up as a difference.
 */
#include "platform/terminal_screen.h"

#include <gtest/gtest.h>

#include <string>

namespace morv {
namespace {

struct FilterCase {
  const char* name;
  std::string text;
  std::string terminal;
};
// The case shows by its name in test output.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class ScreenFilterTest : public ::testing::TestWithParam<FilterCase> {};

TEST_P(ScreenFilterTest, PassesOnlyCursorEraseAndColour) {
  const FilterCase& c = GetParam();
  ScreenFilter filter;
  // Sets only the cursor model and sends nothing, so the output compared below comes from the
  // case's text alone.
  filter.MoveTo(10, 1);
  EXPECT_EQ(filter.Filter(c.text), c.terminal);
}

// Cursor moves come out as absolute positions: row 30 is held at 24, three up gives 21, and 99 to
// the right stops at column 80. In the tab case "ab" leaves the cursor on column 3, so six blanks
// reach column 9.
INSTANTIATE_TEST_SUITE_P(
    Platform, ScreenFilterTest,
    ::testing::Values(
        FilterCase{"PlainText", "Hi\r\n", "Hi\r\n"},
        FilterCase{"Colour", "\x1b[1;33mY\x1b[0m", "\x1b[1;33mY\x1b[0m"},
        FilterCase{"CursorMovesKeptInTheWindow", "\x1b[30;5H\x1b[3A\x1b[99C",
                   "\x1b[24;5H\x1b[21;5H\x1b[21;80H"},
        FilterCase{"EraseLine", "\x1b[K\x1b[2K", "\x1b[0K\x1b[2K"},
        FilterCase{"TitleChangeDropped", "\x1b]0;evil title\x07ok", "ok"},
        FilterCase{"OscWithStringTerminatorDropped", "\x1b]52;c;ZXZpbA==\x1b\\ok", "ok"},
        FilterCase{"DeviceControlStringDropped", "\x1bP+q544e\x1b\\ok", "ok"},
        FilterCase{"ApcPmSosDropped", "\x1b_a\x1b\\\x1b^b\x1b\\\x1bXc\x1b\\ok", "ok"},
        FilterCase{"QueriesDropped", "\x1b[6n\x1b[c\x1b[>c\x1b[5n\x1b[18tok", "ok"},
        FilterCase{"ModesMarginsAndResetDropped", "\x1b[?25l\x1b[1;25r\x1b" "c\x1b(0\x1b[2Sok", "ok"},
        FilterCase{"PcGlyphs", "\xb3\x01\x9b\x9d", "\xe2\x94\x82\xe2\x98\xba\xc2\xa2\xc2\xa5"},
        FilterCase{"TabIsBlanksToTheNextStop", "ab\tc", "ab      c"},
        FilterCase{"CancelledSequence", "\x1b[12\x18ok", "ok"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(ScreenFilter, SequencesSplitAcrossWrites) {
  ScreenFilter filter;
  EXPECT_EQ(filter.Filter("a\x1b]0;ti"), "a");
  // The title string opened by the first call ends at the BEL here, so only "b" is text. The
  // literal is split because \x07b would be read as one hex escape.
  EXPECT_EQ(filter.Filter("tle\x07" "b\x1b["), "b");
  EXPECT_EQ(filter.Filter("31mc"), "\x1b[31mc");
}

TEST(ScreenFilter, ClearingNeverTouchesTheStatusRow) {
  ScreenFilter filter;
  filter.MoveTo(12, 7);
  std::string out = filter.Filter("\x1b[2J");
  // A plain full clear would wipe row 25 as well, so the filter must erase rows 1 to 24 one by
  // one.
  EXPECT_EQ(out.find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(out.find("\x1b[25;"), std::string::npos);
  EXPECT_NE(out.find("\x1b[24;1H\x1b[2K"), std::string::npos);
  EXPECT_EQ(filter.row(), 1);
  EXPECT_EQ(filter.column(), 1);
  filter.MoveTo(20, 3);
  out = filter.Filter("\x1b[J");
  EXPECT_EQ(out, "\x1b[0K\x1b[21;1H\x1b[2K\x1b[22;1H\x1b[2K\x1b[23;1H\x1b[2K\x1b[24;1H\x1b[2K\x1b[20;3H");
}

TEST(ScreenFilter, CursorModelFollowsTheText) {
  ScreenFilter filter;  // starts on row 24
  // The filter adds the line end itself after column 80; on the last row the window scrolls and
  // the row stays 24.
  EXPECT_EQ(filter.Filter(std::string(80, 'x')), std::string(80, 'x') + "\r\n");
  EXPECT_EQ(filter.row(), 24);
  EXPECT_EQ(filter.column(), 1);
  filter.MoveTo(3, 1);
  // "abc" reaches column 4, two backspaces go back to 2, and the LF moves down without touching
  // the column.
  filter.Filter("abc\b\b\n");
  EXPECT_EQ(filter.row(), 4);
  EXPECT_EQ(filter.column(), 2);
  filter.Filter("\x1b[s\x1b[10;10H");
  EXPECT_EQ(filter.Filter("\x1b[u"), "\x1b[4;2H");
}

TEST(ScreenFilter, ColourIsRememberedForRedrawing) {
  ScreenFilter filter;
  filter.Filter("\x1b[0;31m\x1b[1mx");
  // The 0 in the first sequence empties the store before that sequence is added; the second is
  // appended to it.
  EXPECT_EQ(filter.colour(), "\x1b[0;31m\x1b[1m");
  filter.Filter("\x1b[m");
  EXPECT_EQ(filter.colour(), "\x1b[m");
}

TEST(ScreenFilter, StatusRowTakesColourAndTextToColumnEighty) {
  ScreenFilter status(true);
  std::string out = status.Filter("\x1b[1;36;44mNode 1\r\n\x1b[K\x1b[1;1H" + std::string(90, 'z'));
  // "Node 1" takes six of the 80 columns and the CR, LF and cursor move are dropped, so 74 of the
  // 90 letters fit.
  EXPECT_EQ(out, "\x1b[1;36;44mNode 1\x1b[0K" + std::string(74, 'z'));
}

}  // namespace
}  // namespace morv
