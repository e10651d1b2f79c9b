/*
 * Draws the status line through a fake console and compares the exact text, since the layout
 * depends on counted columns. The fixture sets short, known caller data; single tests then switch
 * flags, lengthen fields or change the mode and draw again.
 */
#include "callers/status_line.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/node.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

struct StatusLineTest : ::testing::Test {
  TerminalFixture f;
  StatusLineTest() {
    f.node.cycle.core.commandLine.NodeText = "1";
    f.node.cycle.caller.CallerName = "JOHN DOE";
    f.node.cycle.caller.CityText = "AUSTIN, TX";
    f.node.cycle.caller.CallerSecurity = 10;
    f.node.cycle.core.MinutesLeft = 45;
    f.t().CallerSpeedText = "2400";
    f.node.cycle.ModeWord = 1;
  }
};

TEST_F(StatusLineTest, EachFlagShowsItsWord) {
  struct Row {
    const char* word;
    std::function<void(Node&)> on;
  } rows[] = {
      {"PG! ", [](Node& n) { n.cycle.core.PageMarker = "PG!"; }},
      {"AP! ", [](Node& n) { n.cycle.core.PageMarker = "AP!"; }},
      {"AVL ", [](Node& n) { n.cycle.core.SysopAvailable = true; }},
      {"PAGE ", [](Node& n) { n.cycle.core.PageAlertOn = true; }},
      {"LPT ", [](Node& n) { n.cycle.core.PrinterLogOn = true; }},
      {"SYS ", [](Node& n) { n.cycle.core.SysopNext = true; }},
      {"XOFF ", [](Node& n) { n.cycle.terminal.XoffPending = true; }},
      {"CTS ", [](Node& n) { n.cycle.terminal.CtsTrouble = true; }},
      {"NEW ", [](Node& n) { n.cycle.caller.IsNewCaller = true; }},
  };
  ShowStatusLine(f.node);
  const std::string off = f.console->statusLine();
  // An empty page marker leaves its surrounding blanks, hence three between the node number and
  // the speed: 6 + 3 + 5 characters make 14.
  EXPECT_EQ(off.substr(0, 14), "Node 1   2400 ");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.word);
    EXPECT_EQ(off.find(row.word), std::string::npos);
    // A fresh fixture for each row, so that a flag switched on earlier cannot supply the word
    // looked for now.
    TerminalFixture g;
    g.node.cycle.core.commandLine.NodeText = "1";
    row.on(g.node);
    ShowStatusLine(g.node);
    EXPECT_NE(g.console->statusLine().find(row.word), std::string::npos);
  }
}

TEST_F(StatusLineTest, PadLevelNameCityMinutesAndLockState) {
  ShowStatusLine(f.node);
  const std::string flags = "Node 1   2400 ";
  // The two 3s are the level and the minutes, each with the leading blank of IntegerText; 8 and 10
  // are the name and the city. The sum is 40, so pad is 24.
  const std::size_t pad = 64 - (3 + 3 + 8 + 10 + flags.size() + 2);
  EXPECT_EQ(f.console->statusLine(),
            flags + std::string(pad, ' ') + " 10 JOHN DOE AUSTIN, TX 45  UM UU UB UD");
}

TEST_F(StatusLineTest, LongFieldsGivePadZeroAndTheCutAt66) {
  f.node.cycle.caller.CallerName = std::string(40, 'N');
  f.node.cycle.caller.CityText = "SOMEWHERE VERY FAR AWAY, ST";
  ShowStatusLine(f.node);
  const std::string line = f.console->statusLine();
  // Uncut, the line would have 90 characters. The cut leaves 66, in which only the first 7 of the
  // city survive; the blank and the 11 characters of lock state follow.
  ASSERT_EQ(line.size(), 66u + 1 + 11);
  EXPECT_EQ(line.substr(0, 19), "Node 1   2400  10 N");
  EXPECT_EQ(line.substr(66), " UM UU UB UD");
}

TEST_F(StatusLineTest, AnsiFormAndTheRedrawOnlyForm) {
  // Any value but 0 switches the colours on, so -1 serves.
  f.node.config.LocalScreenAnsi = -1;
  f.t().NormalColor = "\x1b[0;32m";
  ShowStatusLine(f.node);
  const std::string line = f.console->statusLine();
  EXPECT_EQ(line.substr(0, 10), "\x1b[1;36;44m");
  EXPECT_NE(line.find("UD\x1b[K\x1b[00;37;40m\x1b[0;32m"), std::string::npos);
  // Mode 2 redraws the flag part as it was.
  f.node.cycle.core.SysopAvailable = true;
  f.node.cycle.ModeWord = 2;
  ShowStatusLine(f.node);
  EXPECT_EQ(f.console->statusLine().find("AVL"), std::string::npos);
  f.node.cycle.ModeWord = 1;
  ShowStatusLine(f.node);
  EXPECT_NE(f.console->statusLine().find("AVL"), std::string::npos);
}

TEST_F(StatusLineTest, NothingWhileTheDisplayIsOff) {
  f.t().LocalDisplayOn = false;
  ShowStatusLine(f.node);
  EXPECT_EQ(f.console->statusWrites, 0);
}

}  // namespace
}  // namespace morv
