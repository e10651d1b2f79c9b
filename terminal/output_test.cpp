/*
 * These tests drive the output calls against a fake port, console and clock from TerminalFixture,
 * then compare the bytes the caller got, the flags left behind and the time passed. Input is
 * queued before the call under test, some of it with an arrival time, so that waits meet it while
 * they poll. Two parameterised suites cover the stop and pause keys and the answers to the More
 * prompt; the other tests use small row tables or single scenes. Fixtures are made afresh for
 * separate cases, because output leaves flags and line counts in the node.
 */
#include "terminal/output.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

using Arrivals = std::vector<std::pair<int64_t, std::string>>;

// The lines "Line1".."LineN" that reached the caller, joined by "|".
std::string LinesShown(const std::string& output) {
  std::string shown;
  // The search goes on one character after each hit. Five characters are taken, so line numbers
  // must be single digits.
  for (std::size_t p = output.find("Line"); p != std::string::npos; p = output.find("Line", p + 1)) {
    if (!shown.empty()) shown += "|";
    shown += output.substr(p, 5);
  }
  return shown;
}

// One row holds both the input and the expected end state. The time range proves whether a wait
// took place: 0 to 100 means no pause, 30000 to 30100 means the full XOFF limit, with room for the
// polling sleeps.
struct KeyPollCase {
  const char* name;
  Arrivals caller;        // bytes from the caller and when they arrive (ms after start)
  Arrivals local;         // keys at the local keyboard
  bool strictXon;
  bool unstoppable;
  int lines;              // lines offered, LineEndAfter each
  const char* shown;      // lines the caller received
  bool gone;
  bool stopped;
  const char* typeAhead;
  int64_t minElapsed;
  int64_t maxElapsed;
};
// The case shows by its name in test output.
void PrintTo(const KeyPollCase& c, std::ostream* os) { *os << c.name; }

class KeyPollTest : public ::testing::TestWithParam<KeyPollCase> {};

TEST_P(KeyPollTest, StopAndPauseKeys) {
  const KeyPollCase& c = GetParam();
  TerminalFixture f;
  f.node.config.StrictXon = c.strictXon ? TrueValue : FalseValue;
  f.t().OutputUnstoppable = c.unstoppable;
  // Arrival times count from the start of the test; a key due at 5000 is met only if the code is
  // still waiting then.
  for (const auto& [at, bytes] : c.caller) f.port->QueueInputAt(f.At(at), bytes);
  for (const auto& [at, key] : c.local) f.console->QueueKeyAt(f.At(at), key);
  for (int i = 1; i <= c.lines; ++i) {
    f.node.cycle.OutputLine = "Line" + std::to_string(i);
    EmitOutputLine(f.node, OutputMode::LineEndAfter);
    // EmitOutputLine does not look at OutputStopped itself, so the loop has to end here as a
    // listing would; the next line would otherwise be printed.
    if (f.node.gone() || f.t().OutputStopped) break;
  }
  EXPECT_EQ(LinesShown(f.port->output()), c.shown);
  EXPECT_EQ(f.node.gone(), c.gone);
  EXPECT_EQ(f.t().OutputStopped, c.stopped);
  EXPECT_EQ(f.t().TypeAhead, c.typeAhead);
  EXPECT_GE(f.Elapsed(), c.minElapsed);
  EXPECT_LE(f.Elapsed(), c.maxElapsed);
}

// One key is handled per line, which explains the counts. In "ab\x18", Line1 takes "a", Line2
// takes "b" and Line3 meets Ctrl-X and is dropped. In "R\r", Line1 takes the R and Enter drops
// Line2. The "a" that ends a plain XOFF is left in the port and lands in TypeAhead with Line2,
// whereas strict mode throws it away and goes on waiting.
INSTANTIATE_TEST_SUITE_P(
    Output, KeyPollTest,
    ::testing::Values(
        KeyPollCase{"XoffXonBurstDoesNotPause", {{0, "\x13\x11"}}, {}, false, false, 2,
                    "Line1|Line2", false, false, "", 0, 100},
        KeyPollCase{"XoffAloneThirtySecondsMeansGone", {{0, "\x13"}}, {}, false, false, 2, "",
                    true, false, "", 30000, 30100},
        KeyPollCase{"XoffEndedByAnyKey", {{0, "\x13"}, {5000, "a"}}, {}, false, false, 2,
                    "Line1|Line2", false, false, "a", 5000, 5100},
        KeyPollCase{"StrictXonIgnoresOtherKeys", {{0, "\x13"}, {5000, "a"}}, {}, true, false, 2,
                    "", true, false, "", 30000, 30100},
        KeyPollCase{"StrictXonResumesOnXon", {{0, "\x13"}, {5000, "a"}, {8000, "\x11"}}, {}, true,
                    false, 2, "Line1|Line2", false, false, "", 8000, 8100},
        KeyPollCase{"CtrlKStops", {{0, "\x0b"}}, {}, false, false, 3, "", false, true, "", 0, 100},
        KeyPollCase{"CtrlXStopsAndDropsTypeAhead", {{0, "ab\x18"}}, {}, false, false, 5,
                    "Line1|Line2", false, true, "", 0, 100},
        KeyPollCase{"StopKeysIgnoredWhileUnstoppable", {{0, "\x0b\x18"}}, {}, false, true, 3,
                    "Line1|Line2|Line3", false, false, "", 0, 100},
        KeyPollCase{"EnterAloneDoesNotStop", {{0, "\r"}}, {}, false, false, 2, "Line1|Line2",
                    false, false, "\r", 0, 100},
        KeyPollCase{"TypedTextAndEnterStops", {{0, "R\r"}}, {}, false, false, 3, "Line1", false,
                    true, "R\r", 0, 100},
        KeyPollCase{"LocalKeysCountAsTyped", {}, {{0, "R"}, {0, "\r"}}, false, false, 3, "Line1",
                    false, true, "R\r", 0, 100}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Output, CarrierDropDuringXoffEndsTheWaitAtOnce) {
  TerminalFixture f;
  // The XOFF is read by EmitOutputLine, and the wait then happens in SendToCaller, where the
  // carrier is tested at each poll.
  f.port->QueueInput("\x13");
  f.port->DropCarrierAt(f.At(2000));
  f.node.cycle.OutputLine = "Line1";
  EmitOutputLine(f.node, OutputMode::LineEndAfter);
  EXPECT_TRUE(f.node.gone());
  // The drop ends the wait; what follows is the after-call modem command's own 3 s.
  EXPECT_LT(f.Elapsed(), 2000 + 3000 + 100);
}

TEST(Output, ModesPutLineEndsAroundTheText) {
  // Each mode by name and by its number in ModeWord (the original form): both print alike,
  // and the named form leaves the number in ModeWord. A number outside 1-7 counts as 1.
  struct Row {
    int16_t number;
    OutputMode mode;
    const char* caller;
  } rows[] = {{1, OutputMode::LineEndsAround, "\r\nX\r\n"},
              {2, OutputMode::AlertLineEndsAround, "\r\nX\r\n"},
              {3, OutputMode::LineEndAfter, "X\r\n"},
              {4, OutputMode::NoLineEnd, "X"},
              {5, OutputMode::NoticeLineEndAfter, "X\r\n"},
              {6, OutputMode::LineEndOnly, "\r\n"},
              {7, OutputMode::WithoutSysopKeys, "X\r\n"},
              {9, OutputMode::LineEndsAround, "\r\nX\r\n"}};
  for (const Row& row : rows) {
    SCOPED_TRACE("mode " + std::to_string(row.number));
    // Both forms get their own fixture, so neither starts with line counts or a ModeWord left by
    // the other.
    TerminalFixture byNumber;
    byNumber.node.cycle.OutputLine = "X";
    byNumber.node.cycle.ModeWord = row.number;
    EmitOutputLine(byNumber.node);
    EXPECT_EQ(byNumber.port->output(), row.caller);
    TerminalFixture byName;
    byName.node.cycle.OutputLine = "X";
    EmitOutputLine(byName.node, row.mode);
    EXPECT_EQ(byName.port->output(), row.caller);
    // The row with 9 is left out: its named mode stores 1, so the numbers differ although the
    // output is the same.
    if (row.number <= 7) {
      EXPECT_EQ(byName.node.cycle.ModeWord, row.number);
    }
  }
}

TEST(Output, UpperCaseOnlyKeepsColourSequencesAndTheLocalScreen) {
  // In the second row, upper-casing would spoil the "m" that ends the colour sequence, so the text
  // is expected in its own case.
  struct Row {
    int16_t graphics;
    const char* caller;
  } rows[] = {{0, "MIXED CASE\r\n"}, {2, "\x1b[1;33mMixed Case\r\n"}};
  for (const Row& row : rows) {
    TerminalFixture f;
    f.t().UpperCaseOnly = true;
    f.t().GraphicsMode = row.graphics;
    // This has to follow the UpperCaseOnly setting. Without it, SendLine takes the direct path and
    // the first row would arrive in mixed case.
    SetKeyCheckedOutput(f.node);
    SendLine(f.node, row.graphics == 2 ? "\x1b[1;33mMixed Case" : "Mixed Case");
    EXPECT_EQ(f.port->output(), row.caller);
    // The local screen shows the text unchanged in both rows.
    EXPECT_NE(f.console->text().find("Mixed Case"), std::string::npos);
  }
}

TEST(Output, LocalLogonSendsNothingToThePort) {
  TerminalFixture f;
  f.node.cycle.core.LocalSession = true;
  // LineEndText depends on LocalSession and is not rebuilt by itself.
  BuildLineEnd(f.node);
  SendLine(f.node, "Hello");
  EXPECT_EQ(f.port->output(), "");
  // The console gets CR LF although LineEndText is a lone LF, because SendLineEnds writes its own
  // fixed line end to the local screen.
  EXPECT_EQ(f.console->text(), "Hello\r\n");
  EXPECT_EQ(f.t().LineEndText, "\n");
}

TEST(Output, LineEndCarriesNullsAndLineFeedByToggle) {
  TerminalFixture f;
  f.t().NullsOn = true;
  f.t().LineFeedsOn = false;
  BuildLineEnd(f.node);
  // The sized constructor is needed; a literal with NULs in it would end at the first one.
  EXPECT_EQ(f.t().LineEndText, std::string("\r") + std::string(5, '\0'));
  SendLineEnds(f.node, 2);
  EXPECT_EQ(f.t().LinesOnPage, 2);
}

// A line that stops taking output must not hold the node: the wait is bounded like XOFF.
TEST(Output, StalledLineCountsTheCallerGone) {
  // The first two rows never make progress and must run into the limit. The third takes one byte
  // per write, so the 11 characters need ten short sleeps and each byte renews the limit.
  struct Row {
    const char* name;
    bool refuse;
    bool ctsLow;
    std::size_t acceptLimit;
    bool gone;
    bool ctsTrouble;
  } rows[] = {{"refused transmit", true, false, 0, true, true},
              {"CTS held low", false, true, 0, true, true},
              {"slow but moving", false, false, 1, false, false}};
  for (const Row& row : rows) {
    TerminalFixture f;
    f.port->SetRefuseTransmit(row.refuse);
    f.port->SetCtsLow(row.ctsLow);
    f.port->SetAcceptLimit(row.acceptLimit);
    SendToCaller(f.node, "Hello there");
    EXPECT_EQ(f.node.gone(), row.gone) << row.name;
    // Only a low CTS sets the flag; a refused transmit ends the same way without it.
    EXPECT_EQ(f.t().CtsTrouble, row.ctsLow) << row.name;
    if (row.gone) {
      EXPECT_GE(f.Elapsed(), OutputStallMillis) << row.name;
      EXPECT_LE(f.Elapsed(), OutputStallMillis + 100) << row.name;
    } else {
      EXPECT_EQ(f.port->output(), "Hello there") << row.name;
    }
    // One status write, despite the many polls in 30 seconds, shows that the redraw happens only
    // when the trouble begins.
    EXPECT_EQ(f.console->statusWrites, row.ctsLow ? 1 : 0) << row.name;
  }
}

TEST(Output, GoneCallerGetsNothingMore) {
  TerminalFixture f;
  f.port->DropCarrier();
  // The first line finds the dropped carrier before any byte is written; the second returns at
  // once because the node is already marked as gone.
  SendLine(f.node, "Hello");
  EXPECT_TRUE(f.node.gone());
  SendLine(f.node, "Again");
  EXPECT_EQ(f.port->output(), "");
}

// One row is one pause: the settings before it, what the caller types, the exact prompt and the
// state afterwards.
struct MoreCase {
  const char* name;
  bool expert;
  bool jumpAllowed;
  const char* lastJump;
  const char* answer;        // what the caller types
  const char* prompt;        // the prompt as the caller sees it
  bool nonStop;
  bool stopped;
  int16_t abortCounter;
  const char* jumpText;      // "" = no jump
  bool askedJumpText;
};
// The case shows by its name in test output.
void PrintTo(const MoreCase& c, std::ostream* os) { *os << c.name; }

class MoreAnswerTest : public ::testing::TestWithParam<MoreCase> {};

TEST_P(MoreAnswerTest, Answers) {
  const MoreCase& c = GetParam();
  TerminalFixture f;
  f.node.cycle.caller.ExpertMode = c.expert;
  f.t().JumpAllowed = c.jumpAllowed;
  f.t().LastJumpText = c.lastJump;
  // The pause below is asked for only when the page is full, so the line count has to reach the
  // page length first.
  f.t().LinesOnPage = 23;
  // This builds the prompt text according to ExpertMode, so it must come after that setting and
  // before the pause.
  AskMoreYesNo(f.node, false);
  f.port->QueueInput(c.answer);
  int16_t counter = 0;
  PauseForMore(f.node, "", false, true, counter, false);
  const std::string out = f.port->output();
  EXPECT_NE(out.find(c.prompt), std::string::npos) << out;
  EXPECT_EQ(f.t().NonStopOutput, c.nonStop);
  EXPECT_EQ(f.t().OutputStopped, c.stopped);
  EXPECT_EQ(counter, c.abortCounter);
  // A jump is pending exactly when a jump text is expected; "J" followed by a bare Enter must
  // leave both unset.
  EXPECT_EQ(f.t().JumpPending, std::string(c.jumpText) != "");
  EXPECT_EQ(f.t().JumpText, c.jumpText);
  if (*c.jumpText) {
    EXPECT_EQ(f.t().LastJumpText, c.jumpText);
  }
  // The second question may appear only when no text was stacked behind the J.
  EXPECT_EQ(out.find("Jump to what text ([ENTER] quits)? ") != std::string::npos, c.askedJumpText);
  EXPECT_FALSE(f.node.gone());
}

// The answers are typed in both cases to show that case does not matter. "J foo" brings its own
// text, so the jump is set to "FOO" without a question, while "J" and then "bar" goes through the
// question to "BAR". R takes the remembered "OLD". A gives both the stop flag and 32000, whereas N
// gives only the stop flag.
INSTANTIATE_TEST_SUITE_P(
    Output, MoreAnswerTest,
    ::testing::Values(
        MoreCase{"NoviceContinuous", false, false, "", "C\r", "More [Y]es,N)o,C)ont,A)bort? ",
                 true, false, 0, "", false},
        MoreCase{"ExpertContinuous", true, false, "", "c\r", "More ([Y],N,C,A)? ", true, false, 0,
                 "", false},
        MoreCase{"NoviceAbort", false, false, "", "A\r", "More [Y]es,N)o,C)ont,A)bort? ", false,
                 true, 32000, "", false},
        MoreCase{"ExpertNo", true, false, "", "N\r", "More ([Y],N,C,A)? ", false, true, 0, "",
                 false},
        MoreCase{"YesGoesOn", false, false, "", "\r", "More [Y]es,N)o,C)ont,A)bort? ", false,
                 false, 0, "", false},
        MoreCase{"NoviceJumpWithStackedText", false, true, "", "J foo\r",
                 "More [Y]es,N)o,C)ont,A)bort,J)ump? ", false, false, 0, "FOO", false},
        MoreCase{"ExpertJumpAsksForText", true, true, "", "J\rbar\r", "More ([Y],N,C,A,J)? ",
                 false, false, 0, "BAR", true},
        MoreCase{"JumpWithNothingTyped", false, true, "", "J\r\r",
                 "More [Y]es,N)o,C)ont,A)bort,J)ump? ", false, false, 0, "", true},
        MoreCase{"NoviceRejump", false, true, "OLD", "R\r",
                 "More [Y]es,N)o,C)ont,A)bort,J)ump,R)ejump=OLD? ", false, false, 0, "OLD", false},
        MoreCase{"ExpertRejump", true, true, "OLD", "r\r", "More ([Y],N,C,A,J,R=OLD)? ", false,
                 false, 0, "OLD", false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Output, PauseOnlyWhenThePageIsFull) {
  // A page length of 0 never pauses, even after 50 lines; with 23, the pause comes at exactly 23
  // lines and not at 22.
  struct Row {
    int16_t pageLength;
    int16_t lines;
    bool pauses;
  } rows[] = {{0, 50, false}, {23, 22, false}, {23, 23, true}};
  for (const Row& row : rows) {
    TerminalFixture f;
    f.t().PageLength = row.pageLength;
    f.t().LinesOnPage = row.lines;
    f.port->QueueInput("\r");
    PauseForMore(f.node, "", false, true, false);
    EXPECT_EQ(f.port->output().find("More") != std::string::npos, row.pauses) << row.lines;
  }
}

TEST(Output, NonStopPausesOnlyWhenSomeoneTyped) {
  TerminalFixture f;
  f.t().NonStopOutput = true;
  // With nothing typed, the call returns without a prompt and non-stop stays on.
  PauseForMore(f.node, "", false, false, false);
  EXPECT_EQ(f.port->output(), "");
  EXPECT_TRUE(f.t().NonStopOutput);
  // The waiting N does two jobs: its presence ends non-stop output and brings up the prompt, and
  // then it is read as the answer and stops the listing.
  f.port->QueueInput("N\r");
  PauseForMore(f.node, "", false, false, false);
  EXPECT_NE(f.port->output().find("More"), std::string::npos);
  EXPECT_FALSE(f.t().NonStopOutput);
  EXPECT_TRUE(f.t().OutputStopped);
}

TEST(Output, AnyKeyPauseTakesOneKeyAndNeverStops) {
  TerminalFixture f;
  f.t().EmphasisColor = "\x1b[1m";
  // An "n" would mean No at a More prompt, so it shows that the any-key form clears the stop
  // again. No Enter is queued: one key must be enough.
  f.port->QueueInput("n");
  PauseForMore(f.node, "", false, false, true);
  // The two blanks after the text are the columns that the pause adds to the width it later
  // erases.
  EXPECT_NE(f.port->output().find("\x1b[1mPress any key to continue  "), std::string::npos);
  EXPECT_FALSE(f.t().OutputStopped);
  EXPECT_FALSE(f.node.gone());
}

TEST(Output, StackedMoreAnswerIsTakenWithoutAPrompt) {
  TerminalFixture f;
  f.t().InputWords[1] = "L";
  f.t().InputWords[2] = "C";
  // Word 1 counts as used and word 2 is still waiting, so "C" answers the pause from the stack.
  f.t().WordIndex = 1;
  f.t().WordLimit = 2;
  f.t().MaxWords = 2;
  PauseForMore(f.node, "", true, false, false);
  // Nothing was shown, so nothing may be erased either; a stray row of blanks would appear here.
  EXPECT_EQ(f.port->output(), "");
  EXPECT_TRUE(f.t().NonStopOutput);
  // The pause was called with keepLine true, but a stacked answer has no prompt line to keep, so
  // the flag must be off.
  EXPECT_FALSE(f.t().KeepPromptLine);
}

TEST(Output, InputStateSurvivesANestedDialogue) {
  TerminalFixture f;
  f.t().InputWordCount = 3;
  f.t().TypedLine = "R;1;2";
  f.t().NonStopOutput = true;
  f.node.cycle.messages.MessageLineCount = 7;
  // KillAnswer is set before the save and expected to be false at the end, because the restore
  // clears it instead of bringing it back.
  f.t().KillAnswer = true;
  SaveInputState(f.node);
  f.t().InputWordCount = 0;
  f.t().TypedLine = "other";
  f.t().NonStopOutput = false;
  f.node.cycle.messages.MessageLineCount = 0;
  RestoreInputState(f.node);
  EXPECT_EQ(f.t().InputWordCount, 3);
  EXPECT_EQ(f.t().TypedLine, "R;1;2");
  EXPECT_TRUE(f.t().NonStopOutput);
  EXPECT_EQ(f.node.cycle.messages.MessageLineCount, 7);
  EXPECT_FALSE(f.t().KillAnswer);
}

TEST(Output, MorePromptWithMarkedFiles) {
  TerminalFixture f;
  // Visible marks in place of colour sequences show exactly where the colour starts and ends in
  // the built text.
  f.t().HighlightColor[5] = "<H5>";
  f.t().NormalColor = "<N>";
  AskMoreYesNo(f.node, true, 12);
  EXPECT_EQ(f.t().MorePromptText, "<H5>-12 Marked-<N> More [Y]es,N)o,C)ont,A)bort");
  EXPECT_EQ(f.t().QuitHint, " (Press [ENTER] to quit)");
  f.node.cycle.caller.ExpertMode = true;
  // The second call must replace the text and drop the marked count, not add to what the first
  // call built.
  AskMoreYesNo(f.node, false);
  EXPECT_EQ(f.t().MorePromptText, "More ([Y],N,C,A");
  EXPECT_EQ(f.t().QuitHint, " ([ENTER] quits)");
}

TEST(Output, ContinuePrompt) {
  TerminalFixture f;
  f.t().LinesOnPage = 9;
  f.t().CallerTurboKey = true;
  ShowContinuePrompt(f.node);
  // A turbo caller's prompt ends in ": ", where others would see "? ".
  EXPECT_EQ(f.port->output(), "More : ");
  EXPECT_TRUE(f.t().AnyKeyPrompt);
  EXPECT_TRUE(f.t().KeepPromptLine);
  EXPECT_EQ(f.t().LinesOnPage, 0);
}

TEST(Output, EraseCallerLine) {
  // Width 79 is the last one erased with blanks and 80 the first to get a line end. The rows with
  // nullptr have their expected bytes built below, since they need 79 blanks or embedded NULs.
  struct Row {
    int width;
    bool nulls;
    const char* caller;
  } rows[] = {{5, false, "\r     \r"}, {80, false, "\r\n"}, {79, false, nullptr}, {5, true, nullptr}};
  for (const Row& row : rows) {
    TerminalFixture f;
    f.t().NullsOn = row.nulls;
    // The row with nulls needs the line end rebuilt, as the erase falls back to it.
    BuildLineEnd(f.node);
    EraseCallerLine(f.node, row.width);
    if (row.caller) {
      EXPECT_EQ(f.port->output(), row.caller);
    } else if (row.nulls) {
      EXPECT_EQ(f.port->output(), f.t().LineEndText);
    } else {
      EXPECT_EQ(f.port->output(), "\r" + std::string(79, ' ') + "\r");
    }
  }
}

TEST(Output, SpinnerStepsOnlyWhenItsIntervalHasPassed) {
  TerminalFixture f;
  f.node.config.SpinnerCharacters = "|/";
  int16_t state = 0;
  // The first step is taken at once and starts with two blanks. The steps after it use the
  // characters in turn, so three steps show "|", "/" and "|" again.
  ShowSpinner(f.node, state);
  ShowSpinner(f.node, state);  // too soon
  f.clock->AdvanceMillis(500);
  ShowSpinner(f.node, state);
  f.clock->AdvanceMillis(500);
  ShowSpinner(f.node, state);
  EXPECT_EQ(f.port->output(), "  \b \b \b \b|\b \b \b \b/\b \b \b \b|");

  TerminalFixture dots;
  state = 0;
  // Each round steps once at its start, and the call 999 ms later must do nothing. Nine steps give
  // four dots, four erasures and one new dot.
  for (int i = 0; i < 9; ++i) {
    ShowSpinner(dots.node, state);
    dots.clock->AdvanceMillis(999);  // a dot a second: 999 ms is not enough every other time
    ShowSpinner(dots.node, state);
    dots.clock->AdvanceMillis(1);
  }
  EXPECT_EQ(dots.port->output(), "....\b \b\b \b\b \b\b \b.");
}

TEST(Output, WrapOutputLineCarriesTheRest) {
  TerminalFixture f;
  f.node.config.DescriptionWidth = 10;  // directory width 43, 37 for an entry line
  // The last blank within 37 columns is the one before "eeee", so the line keeps 34 characters.
  // The rest goes in front of "old" with one blank between them.
  f.node.cycle.OutputLine = "FILE.ZIP  1234 aaaa bbbb cccc dddd eeee ffff gggg";
  std::string carry = "old";
  WrapOutputLine(f.node, carry);
  EXPECT_EQ(f.node.cycle.OutputLine, "FILE.ZIP  1234 aaaa bbbb cccc dddd");
  EXPECT_EQ(carry, "eeee ffff gggg old");
  // The only blank is the indent, so the line is cut by force at 43 - 6 = 37 characters: the blank
  // and 36 of the 60 x's, leaving 24.
  f.node.cycle.OutputLine = " " + std::string(60, 'x');
  carry.clear();
  WrapOutputLine(f.node, carry);
  EXPECT_EQ(f.node.cycle.OutputLine, " " + std::string(36, 'x'));
  EXPECT_EQ(carry, std::string(24, 'x'));

  // A cut without a blank never splits a colour sequence: a finished one stays whole on the
  // line (it takes no column), an unfinished one goes on with the rest.
  const std::string colour = "\x1b[" + std::string(40, '3') + "m";
  f.node.cycle.OutputLine = " " + std::string(30, 'x') + colour + std::string(30, 'y');
  carry.clear();
  WrapOutputLine(f.node, carry);
  // The kept line has 74 characters, well over the width, which also proves that the loop does not
  // cut it again.
  EXPECT_EQ(f.node.cycle.OutputLine, " " + std::string(30, 'x') + colour);
  EXPECT_EQ(carry, std::string(30, 'y'));
  f.node.cycle.OutputLine = " " + std::string(30, 'x') + "\x1b[" + std::string(40, '3');
  carry.clear();
  WrapOutputLine(f.node, carry);
  // Without a closing "m" the cut moves back to the escape character, so the line has 31
  // characters and the whole sequence is carried.
  EXPECT_EQ(f.node.cycle.OutputLine, " " + std::string(30, 'x'));
  EXPECT_EQ(carry, "\x1b[" + std::string(40, '3'));
}

TEST(Output, MultiLineTextBreaksOnlyAtCrLf) {
  TerminalFixture f;
  // The lone CR stays inside the second piece. Only the two CR LF pairs count as lines, and the
  // last piece gets no line end.
  EmitMultiLineText(f.node, "one\r\ntwo\rstill\r\nthree");
  EXPECT_EQ(f.port->output(), "one\r\ntwo\rstill\r\nthree");
  EXPECT_EQ(f.t().LinesOnPage, 2);

  TerminalFixture stopped;
  stopped.port->QueueInput("\x0b");
  EmitMultiLineText(stopped.node, "one\r\ntwo\r\n");
  EXPECT_EQ(stopped.port->output(), "\r\n");  // the stopped piece is not shown, its line ends
}

TEST(Output, AlertLineRingsTheCallerOrTheLocalSpeaker) {
  TerminalFixture f;
  f.t().EmphasisColor = "<E>";
  f.node.cycle.OutputLine = "Wake up";
  SendAlertLine(f.node);
  // The order matters: bell, line end, coloured text, line end, bell. The console must hold no
  // bell, as it rings only in a local logon.
  EXPECT_EQ(f.port->output(), "\a\r\n<E>Wake up\r\n\a");
  EXPECT_EQ(f.console->text().find('\a'), std::string::npos);

  TerminalFixture local;
  local.node.cycle.core.LocalSession = true;
  local.node.cycle.OutputLine = "Wake up";
  SendAlertLine(local.node);
  EXPECT_EQ(local.port->output(), "");
  EXPECT_EQ(std::count(local.console->text().begin(), local.console->text().end(), '\a'), 2);
}

TEST(Output, SysopKeyHandlerCanEndTheOutput) {
  TerminalFixture f;
  f.node.cycle.core.SectionLetter = "M";
  f.console->QueueKey(FakeConsole::Extended(94));  // Ctrl-F1: the unwanted caller goes
  f.node.cycle.OutputLine = "Line1";
  EmitOutputLine(f.node, OutputMode::LineEndAfter);
  // The key handler leaves -6, and PollSysopKeys must not put the old mode back over it. The empty
  // port output shows that the line was given up before printing.
  EXPECT_EQ(f.node.cycle.ModeWord, -6);
  EXPECT_EQ(f.port->output(), "");
}

}  // namespace
}  // namespace morv
