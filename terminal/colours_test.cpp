/*
 * Checks the colour functions against a terminal fixture with a scripted port and console.
 * Readable tokens such as "{E}" stand in for colour sequences, so an expected string shows exactly
 * where each was inserted. The configuration and graphics tests run tables of cases, each on a
 * fresh fixture, because both functions leave state behind in the node.
 */
#include "terminal/colours.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// Sets just the five strings that ExpandHighlightMarkers reads. The braces are not among its
// separators, so the tokens do not split items.
struct ColourFixture : TerminalFixture {
  ColourFixture() {
    t().ColorsOff = false;
    t().EmphasisColor = "{E}";
    t().NormalColor = "{N}";
    t().TextColor[4] = "{T4}";
    t().HighlightColor[4] = "{H4}";
    t().HighlightColor[7] = "{H7}";
  }
  std::string Mark(std::string line) {
    ExpandHighlightMarkers(node, line);
    return line;
  }
};

TEST(Colours, HighlightMarkers) {
  ColourFixture f;
  // The bracket pair is wrapped first, then the option letters of the same line. "es" and "o" stay
  // plain, since the walk back reaches past the text already coloured and the item becomes too
  // long.
  EXPECT_EQ(f.Mark("[Y]es,N)o,C)ont,A)bort"), "{E}[Y]{N}es,{T4}N{N})o,{T4}C{N})ont,{T4}A{N})bort");
  // Q has no delimiter behind it; the end of the line closes it.
  EXPECT_EQ(f.Mark("Y,N,Q"), "{T4}Y{N},{T4}N{N},{T4}Q{N}");
  EXPECT_EQ(f.Mark("ABC)def,Ab)"), "ABC)def,Ab)");  // too long, or lower case
  // The first normal colour closes the pair, the second closes the whole line.
  EXPECT_EQ(f.Mark("Sorry, Unknown command <Z>"), "{H7}Sorry, {H4}Unknown command {T4}<Z>{N}{N}");
  // A line with its own escape is finished after the first bracket pair, so [B] stays plain.
  EXPECT_EQ(f.Mark("\x1b[1m[A] and [B]"), "\x1b[1m{E}[A]{N} and [B]");
  EXPECT_EQ(f.Mark("More [Y]"), "{T4}More{N} {E}[Y]{N}");
  f.t().ColorsOff = true;
  EXPECT_EQ(f.Mark("[Y]es,N)o"), "[Y]es,N)o");
}

TEST(Colours, SearchTextTakesTheLinesOwnColourBack) {
  ColourFixture f;
  // The line's own green must follow the match, not "{N}".
  std::string line = "\x1b[0;32mFILE.ZIP  a zipped file";
  HighlightSearchText(f.node, line, "ZIPPED");
  EXPECT_EQ(line, "\x1b[0;32mFILE.ZIP  a {E}zipped\x1b[0;32m file");
  // Without an escape before the match, the normal colour follows it.
  line = "plain text";
  HighlightSearchText(f.node, line, "TEXT");
  EXPECT_EQ(line, "plain {E}text{N}");
  HighlightSearchText(f.node, line, "");
  EXPECT_EQ(line, "plain {E}text{N}");
}

// In the first case text from "|" on is dropped and lines with nothing else are not counted. That
// leaves 23 lines: four colours, [5m as highlight 0, a to q as 1-17 and [9m as 18. The short file
// sets colours 1 and 2 only; the missing one leaves the configured colour 1.
TEST(Colours, ColourConfigFile) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: missing
    const char* colour1;
    const char* highlight0;
    const char* highlight18;
    const char* screen;
  } cases[] = {
      {"comments", "| colours\r\n[1;32m | one\r\n[2m\r\n[3m\r\n[4m\r\n|x\r\n[5m\r\n"
                   "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\ng\r\nh\r\ni\r\nj\r\nk\r\nl\r\nm\r\nn\r\no\r\np\r\nq\r\n[9m\r\n",
       "\x1b[1;32m", "\x1b[5m", "\x1b[9m", ""},
      {"cut short", "[1m\r\n[2m\r\n", "\x1b[1m", "", "", "Color Configuration file COLORS.DEF improper format"},
      {"missing", nullptr, "CONFIG1", "", "", "Color Configuration file COLORS.DEF missing\r\n"},
  };
  for (const Case& c : cases) {
    TerminalFixture f;
    f.node.config.ColorConfigFileName = "COLORS.DEF";
    f.node.config.ConfiguredColor1 = "CONFIG1";
    f.node.config.ConfiguredColor3 = "CONFIG3";
    if (c.file) f.dir.Write("COLORS.DEF", c.file);
    ReadColourConfig(f.node);
    EXPECT_EQ(f.node.config.ConfiguredColor1, c.colour1) << c.name;
    EXPECT_EQ(f.node.config.ConfiguredHighlight[0], c.highlight0) << c.name;
    EXPECT_EQ(f.node.config.ConfiguredHighlight[18], c.highlight18) << c.name;
    if (std::string(c.name) == "cut short") {
      // The file ended after two lines, so colour 3 keeps its configured value.
      EXPECT_EQ(f.node.config.ConfiguredColor3, "CONFIG3");
    }
    if (*c.screen) {
      EXPECT_NE(f.console->text().find(c.screen), std::string::npos) << c.name;
    }
  }
}

TEST(Colours, HighlightStringsAndGraphicsLetter) {
  TerminalFixture f;
  f.node.config.ConfiguredColor4 = "<C4>";
  f.node.config.ConfiguredHighlight[3] = "<H3>";
  SetHighlightStrings(f.node, true);  // no emphasis configured: colour stays on
  EXPECT_FALSE(f.t().ColorsOff);
  EXPECT_EQ(f.t().TextColor[4], "<C4>");
  EXPECT_EQ(f.t().HighlightColor[3], "<H3>");
  f.node.config.ConfiguredEmphasis = "<E>";
  SetHighlightStrings(f.node, true);
  EXPECT_TRUE(f.t().ColorsOff);
  EXPECT_EQ(f.t().TextColor[4], "");
  // Mode 3 has no letter, and RIP gives "R" even in mode 0.
  for (auto [mode, rip, letter] : {std::tuple{0, false, ""}, {1, false, "G"}, {2, false, "C"},
                                   {3, false, ""}, {0, true, "R"}}) {
    f.t().RipEnabled = rip;
    SetColourStrings(f.node, static_cast<int16_t>(mode));
    EXPECT_EQ(f.t().GraphicsLetter, letter);
    EXPECT_EQ(f.t().GraphicsMode, mode);
  }
}

TEST(Colours, GraphicsTest) {
  struct Case {
    const char* name;
    int wait;
    const char* reply;      // the caller's answer to the cursor report request
    const char* ripReply;
    const char* said;
    bool detected;
    bool rip;
  } cases[] = {
      {"no test", 0, "\x1b[1;1R", "", "", false, false},
      {"ansi", 2, "\x1b[12;40R", "", "ANSI detected!", true, false},
      {"R at 9", 2, "xx\x1b[12;40R", "", "", false, false},
      {"silent", 2, "", "", "", false, false},
      {"rip", 2, "\x1b[1;1R", "RIPSCRIPv1.54", "RIP detected!", true, true},
  };
  for (const Case& c : cases) {
    TerminalFixture f;
    f.node.config.GraphicsTestWait = static_cast<int16_t>(c.wait);
    // Half a second into the first wait, after the drain that precedes the cursor query.
    if (*c.reply) f.port->QueueInputAt(f.At(500), c.reply);
    // Falls into the second wait. Sent any earlier, it would be read with the cursor answer or
    // drained before the RIP query.
    if (*c.ripReply) f.port->QueueInputAt(f.At(c.wait * 1000 + 500), c.ripReply);
    DetectGraphics(f.node);
    const std::string& out = f.port->output();
    EXPECT_EQ(f.t().GraphicsDetected, c.detected) << c.name;
    EXPECT_EQ(f.t().RipEnabled, c.rip) << c.name;
    EXPECT_EQ(f.t().GraphicsMode, c.detected ? 2 : 0) << c.name;
    EXPECT_EQ(out.find("Testing GRAPHICS") != std::string::npos, c.wait > 0) << c.name;
    if (*c.said) {
      EXPECT_NE(out.find(c.said), std::string::npos) << c.name;
    }
    // Two full waits at most, one for each query, with 200 to spare.
    EXPECT_LE(f.Elapsed(), c.wait * 2000 + 200) << c.name;
  }
}

}  // namespace
}  // namespace morv
