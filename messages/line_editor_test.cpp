/*
 * Pins down RewrapLines from three sides: exact output for small inputs, prefix survival across a
 * run of quoted lines, and termination within the line limit at very narrow widths. RewrapLines
 * edits its vector in place, so tests build a fresh vector for each call and inspect it
 * afterwards. The fit check is shared, and counts bytes as columns.
 */
#include "messages/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morv {
namespace {

bool AllFit(const std::vector<std::string>& lines, int width) {
  for (const std::string& line : lines) {
    // A line of exactly `width` bytes passes; the cast keeps the comparison signed.
    if (static_cast<int>(line.size()) > width) return false;
  }
  return true;
}

TEST(RewrapLinesTest, Table) {
  const std::string words80 =
      "the quick brown fox jumps over the lazy dog and keeps running into the far field";
  struct Case {
    const char* what;
    int width;
    std::vector<std::string> in;
    std::vector<std::string> out;
  };
  // Width 72: "... into the" takes 70 columns and "far" would end at 74, so "far field" moves
  // down. Width 10: nine letters plus "-" fill the line, leaving seven. Width 8: "JS> " leaves
  // four columns, hence "hel-" and then "lo".
  const Case cases[] = {
      {"width 72: the last word moves to a new line", 72, {words80},
       {"the quick brown fox jumps over the lazy dog and keeps running into the", "far field"}},
      {"the overflow joins a following line of the paragraph", 30,
       {"one two three four five six seven", "eight nine"},
       {"one two three four five six", "seven eight nine"}},
      {"two leading blanks start a new paragraph", 30,
       {"one two three four five six seven", "  indented"},
       {"one two three four five six", "seven", "  indented"}},
      {"another prefix starts a new paragraph", 30,
       {"JS> one two three four five six seven", "AB> eight"},
       {"JS> one two three four five", "JS> six seven", "AB> eight"}},
      {"a word longer than the width is cut with -", 10, {"abcdefghijklmnop"},
       {"abcdefghi-", "jklmnop"}},
      {"a third character > already quoted", 20, {"JS> aaa bbb ccc ddd eee"},
       {"JS> aaa bbb ccc ddd", "JS> eee"}},
      {"a run of > from column 1", 20, {">> aaa bbb ccc ddd eee"},
       {">> aaa bbb ccc ddd", ">> eee"}},
      {"quoted at width 8 ends: the blank of the prefix is no break", 8, {"JS> hello"},
       {"JS> hel-", "JS> lo"}},
      {"width 4: a prefix that leaves no room is not carried", 4, {"JS> hello"},
       {"JS>-", " he-", "llo"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = c.in;
    // The limit of 100 is far above any row's output, so truncation plays no part here.
    RewrapLines(c.width, lines, 100);
    EXPECT_EQ(lines, c.out) << c.what;
    EXPECT_TRUE(AllFit(lines, c.width)) << c.what;
  }
}

TEST(RewrapLinesTest, QuotedLinesOfEightyAtSixtyEightKeepTheirPrefix) {
  std::vector<std::string> lines;
  for (int i = 0; i < 5; ++i) {
    lines.push_back("JS> alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi");
  }
  // Each line is 76 characters; padding lengthens its last word to "xizzzz", making 80. The 12
  // characters past "lambda" then spill into the next line.
  for (std::string& line : lines) line.resize(80, 'z');
  RewrapLines(68, lines, 200);
  ASSERT_TRUE(AllFit(lines, 68));
  for (const std::string& line : lines) EXPECT_EQ(line.substr(0, 4), "JS> ") << line;
}

TEST(RewrapLinesTest, EveryNarrowWidthEndsAndNeverGrowsPastTheLimit) {
  for (int width = 2; width <= 12; ++width) {
    SCOPED_TRACE(width);
    std::vector<std::string> lines = {"JS> hello there, this is a quoted line",
                                      "JS>> deeper quote with words", "plain words here"};
    const RewrapResult result = RewrapLines(width, lines, 40);
    EXPECT_LE(lines.size(), 40u);
    // Fit is only required when nothing was dropped.
    if (!result.truncated) {
      EXPECT_TRUE(AllFit(lines, width));
    }
  }
  // 500 letters cannot fit in 10 lines of 20 columns, so text must be dropped while the count
  // stays at 10.
  std::vector<std::string> full(10, std::string(50, 'a'));
  EXPECT_TRUE(RewrapLines(20, full, 10).truncated);
  EXPECT_EQ(full.size(), 10u);
}

}  // namespace
}  // namespace morv
