/*
 * Checks the caller's port against a fake line, a fake console and a fake clock, comparing the
 * exact bytes that come out. A test builds a bench, attaches a line with UseLine or stays local
 * without one, queues input or faults ahead of time, then calls the sender or the wait under test.
 * The waits run on the bench's clock, so a limit of hours passes without real waiting. TakeOutput
 * also empties what it returns, so a later check sees just the bytes sent since.
 */
#include "viewer/viewer_port.h"

#include <gtest/gtest.h>

#include <string>

#include "viewer/viewer_fixture.h"

namespace morv {
namespace {

// The search goes on one character after the last hit, so overlapping hits count: "aa" is found
// twice in "aaa". An empty `what` would match at each position.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A nesting level above 1 adds "Nested", a time limit of 0 drops the minutes, and PromptMode::None
// shows nothing. The Main prompt ends in ">" with a time limit and in ">:" without one.
TEST(ViewerPort, EveryPromptText) {
  struct Case {
    PromptMode mode;
    int level;
    int16_t timeLimit;
    const char* text;
  };
  const Case cases[] = {
      {PromptMode::Dir, 1, 10, "[Dir - 10 min left] <A,C,L,M,N,Q,#,[Enter],?=Help>: "},
      {PromptMode::Dir, 1, 0, "[Dir] <A,C,L,M,N,Q,#,[Enter],?=Help>: "},
      {PromptMode::Main, 1, 10, "[Main - 10 min left] <L,#,?=Help,[Enter]=Exit> "},
      {PromptMode::Main, 1, 0, "[Main] <L,#,?=Help,[Enter]=Exit>: "},
      {PromptMode::List, 1, 10, "[List - 10 min left 25% done] - <A,B,C,M,N,Q,S,T,[Enter],?=Help>: "},
      {PromptMode::List, 1, 0, "[List - 25% done] - <A,B,C,M,N,Q,S,T,[Enter],?=Help>: "},
      {PromptMode::Dir, 2, 10, "[Nested Dir - 10 min left] <A,C,L,M,N,Q,#,[Enter],?=Help>: "},
      {PromptMode::Dir, 3, 0, "[Nested Dir] <A,C,L,M,N,Q,#,[Enter],?=Help>: "},
      {PromptMode::Main, 2, 10, "[Nested Main - 10 min left] <L,#,?=Help,[Enter]=Exit> "},
      {PromptMode::Main, 2, 0, "[Nested Main] <L,#,?=Help,[Enter]=Exit>: "},
      {PromptMode::List, 2, 10, "[Nested List - 10 min left 25% done] - <A,B,C,M,N,Q,S,T,[Enter],?=Help>: "},
      {PromptMode::List, 2, 0, "[Nested List - 25% done] - <A,B,C,M,N,Q,S,T,[Enter],?=Help>: "},
      {PromptMode::None, 1, 0, ""},
  };
  for (const Case& c : cases) {
    ViewerBench bench;
    bench.UseLine();
    Viewer& v = bench.viewer;
    // The start is taken before the clock moves, so 59 seconds count as used and a limit of 10
    // must still read "10 min left".
    v.startMillis = bench.clock.MonotonicMillis();
    bench.clock.Advance(59);  // not yet a whole minute gone
    v.settings.timeLimit = c.timeLimit;
    v.promptMode = c.mode;
    v.nestingLevel = static_cast<int16_t>(c.level);
    v.bytesShown = 30000000;  // past 21 MB: the share still comes out right
    // 30000000 of 120000000 is 25%. Multiplied by 100 first, the count becomes 3000000000, more
    // than the 2147483647 a signed 32-bit number holds.
    v.fileLength = 120000000;
    ShowViewerPrompt(v);
    EXPECT_EQ(bench.Received(), c.text);
  }
}

TEST(ViewerPort, TextGoesToLineAndScreenWithTabsAndLineEnds) {
  ViewerBench bench;
  FakePort& line = bench.UseLine();
  // The tab becomes eight spaces although "ab" already fills two columns; it does not stop at a
  // multiple of eight. Line feed and form feed both go out as "\n\r". The single "e" after the
  // last line end leaves column 2, so columns count from 1.
  EXPECT_EQ(SendViewerText(bench.viewer, "ab\tc\nd\fe"), ViewerSent);
  EXPECT_EQ(line.TakeOutput(), "ab        c\n\rd\n\re");
  EXPECT_EQ(bench.console.TakeText(), "ab        c\n\rd\n\re");
  EXPECT_EQ(bench.viewer.column, 2);
}

TEST(ViewerPort, AnswerKeepsTwentyOneCharactersAndBackspaceOnEmptySendsNothing) {
  ViewerBench bench;
  FakePort& line = bench.UseLine();
  // The literal is split after \x1b because a hex escape takes all hex digits that follow, and
  // "abcdef" would be read as part of it.
  line.QueueInput("\b\x07\x1b" "abcdefghijklmnopqrstuvwxy\b\bZ\r");
  std::string answer;
  EXPECT_EQ(ReadViewerLine(bench.viewer, answer, 20), ViewerRunning);
  // A limit of 20 keeps 21 characters, "a" to "u"; "v" to "y" are dropped without an echo. Two
  // backspaces remove "u" and "t", then "Z" makes the answer 20 long. The leading backspace, bell
  // and escape leave no trace in the answer or the echo.
  EXPECT_EQ(answer, "abcdefghijklmnopqrsZ");
  EXPECT_EQ(line.TakeOutput(), "abcdefghijklmnopqrstu\b \b\b \bZ");
  // Enter alone gives an empty answer; a line feed ends an answer as well.
  line.QueueInput("\rxy\n");
  // The old answer must be cleared even when Enter comes first. This call stops at "\r" and leaves
  // "xy\n" queued for the next one.
  EXPECT_EQ(ReadViewerLine(bench.viewer, answer, 20), ViewerRunning);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(ReadViewerLine(bench.viewer, answer, 20), ViewerRunning);
  EXPECT_EQ(answer, "xy");
  // A local key answers as well as the line.
  bench.console.QueueKey("k");
  bench.console.QueueKey("\r");
  EXPECT_EQ(ReadViewerLine(bench.viewer, answer, 10), ViewerRunning);
  EXPECT_EQ(answer, "k");
}

TEST(ViewerPort, IdleLimitWarnsAtOnceAndEndsAfterItsTime) {
  ViewerBench bench;
  FakePort& line = bench.UseLine();
  Viewer& v = bench.viewer;
  // A limit of 20 seconds is shorter than the 30 seconds of the warning, so the warning is due at
  // the start of the wait. The prompt is shown again after it.
  v.settings.idleLimit = 20;
  v.promptMode = PromptMode::Main;
  const int64_t start = bench.clock.MonotonicMillis();
  EXPECT_EQ(WaitViewerKey(v), 0);
  EXPECT_EQ(v.state, ViewerIdleUp);
  EXPECT_GE(bench.clock.MonotonicMillis() - start, 20000);
  EXPECT_LT(bench.clock.MonotonicMillis() - start, 20500);
  EXPECT_EQ(line.TakeOutput(),
            "\n\rLogging off in 30 seconds!\n\r[Main] <L,#,?=Help,[Enter]=Exit>: \n\rIdle time limit expired!\n\r");

  // A longer limit warns 30 seconds before its end; a key in time keeps the caller on.
  ViewerBench other;
  FakePort& l2 = other.UseLine();
  other.viewer.settings.idleLimit = 60;
  // With a limit of 60 the warning falls at 30 seconds and the end at 60, so a key at 45 comes
  // between the two.
  l2.QueueInputAt(other.clock.MonotonicMillis() + 45000, "x");
  EXPECT_EQ(WaitViewerKey(other.viewer), 'x');
  EXPECT_EQ(other.viewer.state, ViewerRunning);
  EXPECT_EQ(l2.TakeOutput(), "\n\rLogging off in 30 seconds!\n\r");
}

TEST(ViewerPort, TimeLimitCountsDownOnTheStatusLineAndEndsTheRun) {
  ViewerBench bench;
  FakePort& line = bench.UseLine();
  Viewer& v = bench.viewer;
  v.settings.timeLimit = 600;
  v.settings.fileArgument = "FILES\\SAMPLE.ZIP";
  v.startMillis = bench.clock.MonotonicMillis();
  DrawStatusLine(v);
  EXPECT_EQ(bench.console.statusLine(),
            "\x1b[0;30;47m File: FILES\\SAMPLE.ZIP                Port:  1  Remain: 600:00  On-Line:  0:00 ");
  // Long texts within one second draw the line once.
  const int writes = bench.console.statusWrites;
  for (int i = 0; i < 50; ++i) SendViewerText(v, std::string(200, 'x'));
  EXPECT_EQ(bench.console.statusWrites, writes);
  bench.clock.Advance(61);
  DrawStatusLine(v);
  // 600 minutes are 36000 seconds; less 61 that leaves 35939, shown as 598:59.
  EXPECT_NE(bench.console.statusLine().find("Remain: 598:59  On-Line:  1:01 "), std::string::npos);

  line.TakeOutput();
  // Together with the 61 seconds above this makes 35999 seconds, one short of the limit. The key
  // queued five seconds ahead therefore comes too late, and the wait must return 0.
  bench.clock.Advance(600 * 60 - 62);
  line.QueueInputAt(bench.clock.MonotonicMillis() + 5000, "x");
  EXPECT_EQ(WaitViewerKey(v), 0);
  EXPECT_EQ(v.state, ViewerTimeUp);
  EXPECT_EQ(line.TakeOutput(), "\n\rTime limit expired!\n\r");
  EXPECT_LE(bench.clock.MonotonicMillis() - v.startMillis, 600 * 60000 + 1000);

  // Without a time limit the line says so.
  ViewerBench open;
  open.viewer.settings.fileArgument = "A.TXT";
  open.viewer.startMillis = open.clock.MonotonicMillis();
  DrawStatusLine(open.viewer);
  EXPECT_NE(open.console.statusLine().find("Port:  0  Remain:  0:00  On-Line:  0:00 "), std::string::npos);
}

TEST(ViewerPort, CarrierLossWhileSendingAndWaiting) {
  ViewerBench bench;
  FakePort& line = bench.UseLine();
  Viewer& v = bench.viewer;
  line.DropCarrierAt(bench.clock.MonotonicMillis() + 3000);
  EXPECT_EQ(WaitViewerKey(v), 0);
  EXPECT_EQ(v.state, ViewerCarrierLost);
  // The loss found by the wait stays in the state, so later sends and reads give up and no byte
  // reaches the line.
  EXPECT_EQ(SendViewerText(v, "more"), ViewerSendLost);
  EXPECT_EQ(line.TakeOutput(), "");
  std::string answer;
  EXPECT_EQ(ReadViewerLine(v, answer, 20), ViewerCarrierLost);

  // Port 0: the carrier is always there, the local keyboard answers, limits still hold.
  ViewerBench local;
  local.viewer.settings.idleLimit = 5;
  EXPECT_TRUE(CheckViewerCarrier(local.viewer));
  EXPECT_EQ(WaitViewerKey(local.viewer), 0);
  EXPECT_EQ(local.viewer.state, ViewerIdleUp);
}

TEST(ViewerPort, LineRefusingOutputForThirtySecondsIsALostCarrier) {
  ViewerBench bench;
  FakePort& line = bench.UseLine();
  Viewer& v = bench.viewer;
  line.SetAcceptLimit(3);
  // The stall time counts from the last progress, so a line that takes a few bytes at a time does
  // not run into it.
  EXPECT_EQ(SendViewerText(v, "abcdef"), ViewerSent);  // slow but moving: all of it goes
  EXPECT_EQ(line.TakeOutput(), "abcdef");
  line.SetRefuseTransmit(true);
  const int64_t start = bench.clock.MonotonicMillis();
  EXPECT_EQ(SendViewerText(v, "stuck"), ViewerSendLost);
  EXPECT_EQ(v.state, ViewerCarrierLost);
  EXPECT_GE(bench.clock.MonotonicMillis() - start, ViewerSendStallMillis);
  EXPECT_LT(bench.clock.MonotonicMillis() - start, ViewerSendStallMillis + 1000);
  // The line takes bytes again, but the state already says the carrier is lost and must not go
  // back.
  line.SetRefuseTransmit(false);
  EXPECT_EQ(SendViewerText(v, "later"), ViewerSendLost);  // the caller counts as gone
  EXPECT_EQ(WaitViewerKey(v), 0);
  EXPECT_EQ(Count(line.TakeOutput(), "later"), 0);
}

TEST(ViewerPort, OpeningMessages) {
  struct Case {
    int16_t fossil;
    int number;
    bool available;
    bool carrier;
    bool opens;
    const char* message;
  };
  // Number 0 means no line, and succeeds whatever `fossil` says. Without "fossil" only 1 and 2 are
  // allowed, and a line that cannot be had gives the same message as one without carrier.
  const Case cases[] = {
      {0, 0, true, true, true, ""},
      {1, 0, true, true, true, ""},
      {0, 1, true, true, true, ""},
      {1, 3, true, true, true, ""},
      {1, 1, false, true, false, "\nNo FOSSIL driver loaded!\n\n"},
      {0, 3, true, true, false,
       "\nCan only use port 1 or 2 with internal, non-FOSSIL routines.\n\nHint:  Get and use a FOSSIL driver.\n"},
      {0, 2, true, false, false, "\nError:  No carrier on port 2.\n"},
      {0, 1, false, true, false, "\nError:  No carrier on port 1.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ViewerBench bench;
    bench.viewer.settings.fossil = c.fossil;
    bench.lineAvailable = c.available;
    if (!c.carrier) {
      // Replaces the bench's opener with one that hands over a line whose carrier is already down,
      // so opening works and the carrier check fails.
      bench.viewer.openLine = [&bench](int, bool) -> std::unique_ptr<Port> {
        auto line = std::make_unique<FakePort>();
        line->DropCarrier();
        return line;
      };
    }
    EXPECT_EQ(OpenViewerPort(bench.viewer, c.number), c.opens);
    EXPECT_EQ(bench.local.str(), c.message);
    // A failed opening must leave no port behind, even when a line was handed over first.
    EXPECT_EQ(static_cast<bool>(bench.viewer.port), c.opens && c.number != 0);
  }
}

}  // namespace
}  // namespace morv
