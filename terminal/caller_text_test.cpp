/*
 * Feeds escape sequences through the caller text filter and compares what is left, both with
 * cursor moves allowed and with colours only. The tables use a fresh filter for each row, so an
 * open sequence cannot leak into the next. The last two tests cover what depends on kept state: a
 * sequence split between calls, and a string that is never closed.
 */
#include "terminal/caller_text.h"

#include <gtest/gtest.h>

#include <string>

namespace morv {
namespace {

struct Case {
  const char* what;
  std::string in;
  std::string out;
};

TEST(CallerTextFilterTest, DropsWhatActsOnTheTerminalAndKeepsArt) {
  // Most inputs carry plain letters around the sequence, to show that the filter stops dropping at
  // the right byte. In the key remapping row the letters of "DEL" would end the sequence if the
  // quotes were not tracked.
  const Case cases[] = {
      {"plain text and CP437 art", "Hi \xDB\xB2\xB1 there\r\n", "Hi \xDB\xB2\xB1 there\r\n"},
      {"colours", "\x1b[1;31mRED\x1b[0m", "\x1b[1;31mRED\x1b[0m"},
      {"cursor moves and erases", "\x1b[2J\x1b[5;10H\x1b[K\x1b[3A\x1b[s\x1b[u",
       "\x1b[2J\x1b[5;10H\x1b[K\x1b[3A\x1b[s\x1b[u"},
      {"OSC title ended by BEL", "a\x1b]0;owned\x07z", "az"},
      {"OSC ended by ST", "a\x1b]52;c;ZXZpbA==\x1b\\z", "az"},
      {"DCS", "a\x1bP$q\"p\x1b\\z", "az"},
      {"APC, PM, SOS", "a\x1b_x\x1b\\b\x1b^y\x1b\\c\x1bXw\x1b\\d", "abcd"},
      {"8-bit OSC introducer", "a\x9d" "0;t\x07z", "a0;t\x07z"},
      {"8-bit CSI introducer", "a\x9b" "6nz", "a6nz"},
      {"device status query", "a\x1b[6nz", "az"},
      {"device attributes", "a\x1b[cz\x1b[>cq", "azq"},
      {"window ops and title report", "a\x1b[21tz", "az"},
      {"private modes", "a\x1b[?1049hz\x1b[?25l", "az"},
      {"key remapping", "a\x1b[0;68;\"DEL *.*\";13pz", "az"},
      {"reset and keypad", "a\x1b" "cz\x1b=", "az"},
      {"charset selection", "a\x1b(0z", "az"},
      {"overlong parameters", "a\x1b[" + std::string(40, '1') + "mz", "az"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilterCallerText(c.in), c.out) << c.what;
  }
}

TEST(CallerTextFilterTest, ColoursOnlyKeepsColoursAndTabs) {
  const Case cases[] = {
      {"colours and a tab", "\x1b[1;33mA\tB\x1b[0m", "\x1b[1;33mA\tB\x1b[0m"},
      {"cursor moves and erases", "a\x1b[2J\x1b[5;10Hb\x1b[K", "ab"},
      {"control bytes", "a\r\nb\a\bc\x0c", "abc"},
      {"OSC title ended by BEL", "a\x1b]0;owned\x07z", "az"},
      {"8-bit CSI introducer", "a\x9b" "6nz", "a6nz"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilterColourText(c.in), c.out) << c.what;
  }
}

TEST(CallerTextFilterTest, ASequenceSplitAcrossWritesIsStillDropped) {
  // One filter must take all the pieces: a fresh one would pass "]2;tit" as plain text.
  CallerTextFilter filter;
  std::string out = filter.Filter("one\x1b");
  out += filter.Filter("]2;tit");
  out += filter.Filter("le\x07two\x1b[");
  out += filter.Filter("32mgreen");
  EXPECT_EQ(out, "onetwo\x1b[32mgreen");
}

TEST(CallerTextFilterTest, AnUnterminatedStringEndsAtItsBound) {
  std::string text = "\x1b]0;" + std::string(5000, 'x') + "tail";
  std::string out = FilterCallerText(text);
  // The string state gives up on its 4097th byte. "0;" and 4095 of the x's are swallowed, so 905
  // x's and "tail" remain, 909 bytes in all.
  EXPECT_LT(out.size(), 1000u);
  EXPECT_EQ(out.substr(out.size() - 4), "tail");
}

}  // namespace
}  // namespace morv
