/*
 * Checks the smart-text codes against a caller, a node and a clock filled with known values. Each
 * test calls Expand and compares the returned text, or the terminal state that the code changed.
 * That state lasts as long as the fixture, so tests build a new one where an earlier code would
 * colour the result, and reuse one where the carry-over is the point.
 */
#include "terminal/smart_text.h"

#include <gtest/gtest.h>

#include <string>

#include "core/time_accounting.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// The values are chosen so that codes can be told apart in the output, with negative and zero
// counts among them.
struct SmartTextFixture : TerminalFixture {
  SmartTextFixture() {
    node.cycle.core.SmartTextMarker = "{";
    // Shown by DT as 03-07-2026 and by TM as " 2:05 PM".
    clock->SetLocalTime(2026, 3, 7, 14, 5, 9);
    CallerState& c = node.cycle.caller;
    c.CallerFirstName = "MARY";
    c.CallerLastName = "O'BRIEN";
    c.CallerSecurity = 10;
    c.DefaultProtocol = "Z";
    c.CallerDownloads = 7;
    c.CallerUploads = -2;
    c.TodayDownloads = 3;
    // Single precision holds multiples of 8 at this size, so the stored number is 123456792, and
    // that is what BD shows.
    c.TodayDownloadBytes = 123456789.0f;
    c.CallerDownloadBytes = 4096;
    c.CallerUploadBytes = 0;
    c.DaysLeft = -5;
    c.DroppedCarrierCount = 2;
    c.Limits.TimeLockSeconds = 300;
    c.UserRecordBuffer.SetUserRecCity("Springfield, IL");
    node.config.SysopFirstName = "JOHN";
    node.config.SysopLastName = "DOE";
    node.config.BoardName = "Test Board";
    node.config.RegistrationDays = 365;
    node.cycle.core.commandLine.NodeId = "3";
    node.cycle.core.TimeBankBalance = 12;
    node.cycle.conference.ConferenceName = "PROGRAMMING";
    t().ConnectSpeed = 2400;
    t().WorkFileName = "BULLET1";
    // Starts at 1 because slot 0 of TextColor is unused. Each colour text names its own slot, so a
    // wrong index shows up in the result.
    for (int i = 1; i <= 4; ++i) t().TextColor[i] = "<T" + std::to_string(i) + ">";
    for (int i = 0; i < 19; ++i) t().HighlightColor[i] = "<H" + std::to_string(i) + ">";
    t().NormalColor = "<N>";
    node.config.SessionMinutes = 60;
    StartSessionClock(node);
    // With no time elapsed, 3600 seconds allowed is the "60" that TR shows.
    node.cycle.core.SessionAllowedSeconds = 3600;
  }
  // Takes the text by value and returns the expanded copy; by default it is a complete line
  // without fixed width.
  std::string Expand(std::string text, bool complete = true, bool fixed = false) {
    ExpandSmartText(node, text, complete, fixed);
    return text;
  }
};

struct CodeCase {
  const char* code;
  const char* shown;
};

// One row for each entry in SmartTextCodes. VY shows three blanks because it turns fixed width on
// before its own value is measured.
TEST(SmartText, EveryCodeGivesItsValue) {
  const CodeCase cases[] = {
      {"CS", ""},          {"PB", ""},          {"NS", ""},         {"FN", "Mary"},
      {"LN", "O'brien"},   {"SL", "10"},        {"DT", "03-07-2026"}, {"TM", " 2:05 PM"},
      {"TR", "60"},        {"TE", "0:00"},      {"TL", "5:00"},     {"RP", "365"},
      {"RR", "-5"},        {"CT", "Springfield, IL"}, {"C1", "<T1>"}, {"C2", "<T2>"},
      {"C3", "<T3>"},      {"C4", "<T4>"},      {"C5", "<H0>"},     {"C6", "<H1>"},
      {"C7", "<H2>"},      {"C8", "<H3>"},      {"C0", "<N>"},      {"DD", "3"},
      {"BD", "123456792"}, {"DB", "4096"},      {"UB", "0"},        {"DL", "7"},
      {"UL", "-2"},        {"FI", "BULLET1"},   {"VY", "   "},         {"VN", ""},
      {"TY", ""},          {"TN", ""},          {"BN", "Test Board"}, {"ND", "3"},
      {"FS", "John"},      {"LS", "Doe"},       {"CN", "PROGRAMMING"}, {"DC", "2"},
      {"C9", "<H4>"},      {"CA", "<H5>"},      {"CB", "<H6>"},     {"CC", "<H7>"},
      {"CD", "<H8>"},      {"CE", "<H9>"},      {"CF", "<H10>"},    {"G0", "<H11>"},
      {"G1", "<H12>"},     {"G2", "<H13>"},     {"G3", "<H14>"},    {"G4", "<H15>"},
      {"G5", "<H16>"},     {"G6", "<H17>"},     {"G7", "<H18>"},    {"FD", ""},
      {"FH", ""},          {"FC", ""},          {"LT", "0:00"},     {"BA", " 2400"},
      {"BT", " 12"},       {"TP", "Z"},
  };
  // Stops the test when the table no longer has one row for each of the 62 codes.
  ASSERT_EQ(std::size(cases), 62u);
  for (const CodeCase& c : cases) {
    // New for each code, since NS, PB, VY and TY leave flags set that would reach the next row.
    SmartTextFixture f;
    // The brackets make empty and blank values visible.
    EXPECT_EQ(f.Expand(std::string("[{") + c.code + "]"), std::string("[") + c.shown + "]") << c.code;
    EXPECT_TRUE(f.t().SmartTextCarry.empty());
  }
}

TEST(SmartText, EffectsOfTheCodes) {
  SmartTextFixture f;
  f.t().LinesOnPage = 9;
  f.Expand("{CS");
  EXPECT_EQ(f.t().LinesOnPage, 0);
  // Has to come before PB, which only sets PendingNonStop when it finds non-stop output on.
  f.Expand("{NS");
  EXPECT_TRUE(f.t().NonStopOutput);
  // PB under non-stop output: the next check pauses, and the pause turns non-stop on again.
  f.t().PageLength = 23;
  f.Expand("{PB");
  EXPECT_EQ(f.t().LinesOnPage, 23);
  EXPECT_FALSE(f.t().NonStopOutput);
  EXPECT_TRUE(f.t().PendingNonStop);
  EXPECT_TRUE(f.t().AnyKeyPrompt);
  f.Expand("{C5");
  EXPECT_EQ(f.t().CurrentColour, "<H0>");
  f.Expand("{C0");
  EXPECT_EQ(f.t().CurrentColour, "");
  // In a sysop session the names come from the configuration, JOHN DOE, and not from the caller's
  // MARY O'BRIEN.
  f.node.cycle.caller.SysopSessionFlag = TrueValue;
  EXPECT_EQ(f.Expand("{FN {LN"), "John Doe");
}

TEST(SmartText, NoCodeStaysAsTyped) {
  SmartTextFixture f;
  // Codes are matched in upper case only.
  EXPECT_EQ(f.Expand("{fn {sl"), "{fn {sl");
  // A blank behind the marker rules out a code, although " F" and " S" do occur in the list
  // between codes.
  EXPECT_EQ(f.Expand("{ FN and { SL"), "{ FN and { SL");
  // The unknown code is left standing and the search goes on right behind its marker.
  EXPECT_EQ(f.Expand("{XX{FN"), "{XXMary");
  EXPECT_EQ(f.Expand("no marker"), "no marker");
  // A value is never expanded again, even when it holds the marker.
  f.node.cycle.caller.CallerFirstName = "{SL";
  EXPECT_EQ(f.Expand("{FN!"), "{sl!");
}

TEST(SmartText, MarkerNearTheEnd) {
  SmartTextFixture f;
  // A complete line keeps it; a cut block carries it into the next text.
  EXPECT_EQ(f.Expand("end {F", true), "end {F");
  EXPECT_TRUE(f.t().SmartTextCarry.empty());
  // The cut marker leaves the returned text and waits in SmartTextCarry, so it is not sent twice.
  EXPECT_EQ(f.Expand("part {F", false), "part ");
  EXPECT_EQ(f.t().SmartTextCarry, "{F");
  EXPECT_EQ(f.Expand("N, welcome", false), "Mary, welcome");
  EXPECT_TRUE(f.t().SmartTextCarry.empty());
  // A marker alone at the end is carried in the same way; the next text supplies both letters and
  // gives "10".
  EXPECT_EQ(f.Expand("cut at {", false), "cut at ");
  EXPECT_EQ(f.Expand("SL.", true), "10.");
}

TEST(SmartText, FixedWidthKeepsColumns) {
  SmartTextFixture f;
  // The two-digit value is padded to the three columns that the marker and code took up.
  EXPECT_EQ(f.Expand("|{SL|", true, true), "|10 |");
  // A six-letter first name overwrites the marker, the code and three characters behind them.
  f.node.cycle.caller.CallerFirstName = "ROBERT";
  EXPECT_EQ(f.Expand("[{FN...X]", true, true), "[RobertX]");
  // Codes that give nothing leave three blanks.
  for (const char* code : {"CS", "PB", "NS", "VY", "TY", "TN"}) {
    SmartTextFixture g;
    EXPECT_EQ(g.Expand(std::string("[{") + code + "]", true, true), "[   ]") << code;
  }
  SmartTextFixture g;
  // Empty colour texts, as when colours are off, still have to fill the code's three columns.
  g.t().HighlightColor.fill("");
  EXPECT_EQ(g.Expand("[{C7]", true, true), "[   ]");
  // VY switches the mode on for what follows; VN vanishes because the mode is off by then.
  SmartTextFixture h;
  EXPECT_EQ(h.Expand("[{VY][{SL][{VN][{SL]"), "[   ][10 ][][10]");
  // With the caller's fixed width VN leaves three blanks too.
  SmartTextFixture k;
  EXPECT_EQ(k.Expand("[{VN]", true, true), "[   ]");
}

TEST(SmartText, TrimRemovesTheSignBlank) {
  SmartTextFixture f;
  EXPECT_EQ(f.Expand("[{BA][{BT]"), "[ 2400][ 12]");
  // Trimming lasts from TY until TN, so only the last BA keeps its leading blank.
  EXPECT_EQ(f.Expand("{TY[{BA][{BT]{TN[{BA]"), "[2400][12][ 2400]");
}

// 119.6 seconds becomes 120 before the split and shows 2:00, while 59.499 goes down to 0:59. The
// last row shows that minutes run on past the hour.
TEST(SmartText, TimeOnLineRoundsTheSecondsFirst) {
  struct Case {
    int64_t millis;
    const char* shown;
  } cases[] = {{61600, "1:02"}, {119600, "2:00"}, {59499, "0:59"}, {3600000, "60:00"}};
  for (const Case& c : cases) {
    SmartTextFixture f;
    // Two hours allowed keeps the 60-minute row inside the session.
    f.node.cycle.core.SessionAllowedSeconds = 7200;
    f.clock->AdvanceMillis(c.millis);
    EXPECT_EQ(f.Expand("{TE"), c.shown) << c.millis;
  }
}

TEST(SmartText, TimeOnLineTodayAddsTheRecordsMinutes) {
  SmartTextFixture f;
  f.clock->AdvanceMillis(61600);
  // Fills ShortDateText, which the next line uses to date the last call to today.
  MakeClockText(f.node);
  f.node.cycle.caller.CallerLastOnText = f.node.cycle.core.ShortDateText + " 10:00";
  f.node.cycle.caller.UserRecordBuffer.SetUserRecTimeUsed(30);
  EXPECT_EQ(f.Expand("{LT"), "1:02");  // the entry does not count the day's minutes
  // With this flag set and the last call dated today, 61.6 seconds rounds to 62, and 1 + 30
  // recorded minutes gives 31:02.
  f.node.cycle.caller.Limits.TimeLockExempt = TrueValue;
  EXPECT_EQ(f.Expand("{LT"), "31:02");
  // Another day's date, so the recorded minutes are left out again even though the flag is still
  // set.
  f.node.cycle.caller.CallerLastOnText = "01-01-26 10:00";
  EXPECT_EQ(f.Expand("{LT"), "1:02");
}

TEST(SmartText, MarkerCodeZero) {
  SmartTextFixture f;
  f.node.cycle.core.SmartTextMarker.clear();
  // The length is passed because a string built from the literal alone would end at the NUL, which
  // is the marker here.
  EXPECT_EQ(f.Expand(std::string("a\0SLb", 5)), "a10b");
  // With the marker setting empty, a brace is ordinary text.
  EXPECT_EQ(f.Expand("{SL"), "{SL");
}

}  // namespace
}  // namespace morv
