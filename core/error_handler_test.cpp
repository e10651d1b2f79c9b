/*
 * Checks the error handler's rule table and the retry loop that drives it, with a fake clock,
 * console and port and a callers log on a scratch drive. One table-driven test puts single
 * failures to the handler and compares the rule number, the decision and the effects left on the
 * node. The tests after it run guarded steps that keep failing, or fail twice and then succeed, to
 * show that retries stop at their bounds and that success clears ErrorCode. The last ones cover
 * the debug trace, the text of the untrapped-error line and the way ProgramExit passes other
 * catches. MakeNode must run before a Seen is read, because it fills the pointers that Seen looks
 * through.
 */
#include "core/error_handler.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/callers_log.h"
#include "core/node.h"
#include "core/program_exit.h"
#include "platform/dos_names.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_port.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// What a node showed: the caller's line, the local screen, the callers log, the printer,
// the status line and the fatal exit's line steps. The printer is a file where a test needs it.
struct Seen {
  ScratchDir dir;  // the node's start directory
  // Port and console belong to the node's platform; these plain pointers are good only while the
  // node from MakeNode lives.
  FakePort* port = nullptr;
  FakeConsole* console = nullptr;
  std::unique_ptr<ScratchCallersLog> callers;
  std::size_t logSeen = 0;
  // The callers log's lines since the last ForgetLog.
  std::vector<std::string> log() const {
    std::vector<std::string> lines = callers->Lines();
    // The min keeps the erase inside the vector: with fewer lines than were already seen, the
    // result is empty instead of an iterator past the end.
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(logSeen, lines.size())));
    return lines;
  }
  void ForgetLog() { logSeen = callers->Lines().size(); }
  // The fatal exit's line steps ran: the port opened again.
  int fatalLine() const { return port->opens; }
  const std::string& sent() const { return port->output(); }
  const std::string& local() const { return console->text(); }
};

// Builds the node on Seen's scratch directory and points Seen at the fakes inside it. The casts
// are unchecked, so FakePlatform has to supply a FakePort and a FakeConsole.
std::unique_ptr<Node> MakeNode(Seen& seen) {
  auto node = std::make_unique<Node>(FakePlatform(seen.dir.path()));
  seen.port = static_cast<FakePort*>(node->platform.port.get());
  seen.console = static_cast<FakeConsole*>(node->platform.console.get());
  // The log is open on the scratch drive; the name the messages quote is another.
  seen.callers = std::make_unique<ScratchCallersLog>(*node);
  node->config.CallersLogName = "C:\\LOGS\\CALLERS";
  node->config.PortName = "COM2";
  return node;
}

FakeClock& ClockOf(Node& node) { return static_cast<FakeClock&>(*node.platform.clock); }

// The handler's decision, with ending the program and the fatal exit caught as main would.
ErrorAction Decide(Node& node, const StepFailure& failure) {
  try {
    return Sub1ErrorHandler(node, failure);
  } catch (const ProgramExit& exit) {
    // Anything other than FatalExit counts as EndProgram, so the two ways of ending stay distinct
    // in the table although both arrive as a ProgramExit.
    return exit.kind == ExitKind::FatalExit ? ErrorAction::FatalExit : ErrorAction::EndProgram;
  }
}

// One row of the table test: setup prepares the node before the failure, check looks at the
// effects after the decision. The rule is the order number that MatchingErrorRule returns.
struct RuleCase {
  const char* what;
  int step;
  int error;
  int rule;
  ErrorAction action;
  std::function<void(Node&)> setup;
  std::function<void(Node&, const Seen&)> check;
  // Last and defaulted, so that a row gives it only when the decision depends on earlier retries,
  // as with rules 8 and 13.
  int retries = 0;
};

// Turns a decision into words, so that a failed comparison prints "retry" and "end" instead of
// bare enum values.
const char* Name(ErrorAction a) {
  switch (a) {
    case ErrorAction::GoOn: return "go on";
    case ErrorAction::Retry: return "retry";
    case ErrorAction::EndProgram: return "end";
    case ErrorAction::FatalExit: return "fatal exit";
  }
  return "?";
}

// Covers rules 1 to 26, including pairs that differ only by order or state. Step 59652 with error
// 24 takes rule 22 although rule 23's range 52000-59725 holds it too. Step 9400 with error 75
// takes rule 8 only while ShareActive is set, and otherwise falls through to 26.
TEST(Sub1ErrorHandler, EveryRuleOfTheTable) {
  using A = ErrorAction;
  auto none = [](Node&) {};
  auto nothing = [](Node&, const Seen&) {};
  // Makes the check for rule 26: the same text must be in OutputLine, at the caller, on the local
  // screen and in the log. It captures a bare pointer, which holds because the rows pass string
  // literals.
  auto untrapped = [](const char* line) {
    return [line](Node& n, const Seen& s) {
      EXPECT_EQ(n.cycle.OutputLine, line);
      EXPECT_EQ(s.sent(), std::string(line) + "\r\n");
      EXPECT_EQ(s.local(), std::string(line) + "\r\n");
      EXPECT_EQ(s.log(), std::vector<std::string>{std::string("") + line});
    };
  };
  const RuleCase cases[] = {
      {"callers log cannot be made", 108, 75, 1, A::EndProgram, none,
       [](Node&, const Seen& s) {
         // No line end is expected: this goes through LocalText, which writes the text as it is,
         // and nothing of it reaches the caller.
         EXPECT_EQ(s.local(), "Unable to create callers log C:\\LOGS\\CALLERS");
         EXPECT_EQ(s.sent(), "");
       }},
      {"reading back the log", 110, 62, 2, A::GoOn, none, nothing},
      {"configuration value", 117, 62, 3, A::GoOn, none, nothing},
      {"configuration value", 119, 13, 3, A::GoOn, none, nothing},
      {"port does not open", 200, 57, 4, A::EndProgram, none,
       [](Node&, const Seen& s) {
         EXPECT_EQ(s.console->clears, 1);
         EXPECT_EQ(s.local(), "COM2 does not exist/not responding- Error 57");
       }},
      {"port read, device error", 1420, 57, 5, A::GoOn, none,
       [](Node& n, const Seen&) { EXPECT_EQ(n.cycle.ModeWord, 0); }},
      {"port read, overflow", 1420, 69, 6, A::GoOn, none,
       [](Node& n, const Seen&) { EXPECT_EQ(n.cycle.ModeWord, -1); }},
      {"random open", 1487, 70, 7, A::GoOn, none,
       [](Node& n, const Seen&) { EXPECT_EQ(n.cycle.ErrorCode, 70); }},
      {"user file held, SHARE", 9400, 75, 8, A::Retry,
       [](Node& n) { n.cycle.core.ShareActive = true; },
       [](Node& n, const Seen&) { EXPECT_EQ(ClockOf(n).SleptMillis(), 30000); }},
      {"user file held, bound spent", 9400, 75, 8, A::GoOn,
       [](Node& n) { n.cycle.core.ShareActive = true; },
       [](Node& n, const Seen&) {
         EXPECT_EQ(n.cycle.ErrorCode, 75);
         // With retries already at the bound of 10, the rule returns before its wait, so no
         // further 30 seconds pass.
         EXPECT_EQ(ClockOf(n).SleptMillis(), 0);
       },
       kUserFileOpenRetries},
      {"user file 75 without SHARE", 9400, 75, 26, A::GoOn, none,
       untrapped("MORV-SUB1 Untrapped Error 75 in line 9400")},
      {"user search", 12600, 63, 9, A::GoOn, none, nothing},
      {"user search", 12610, 62, 9, A::GoOn, none, nothing},
      {"log record buffer", 13663, 5, 10, A::GoOn, none, nothing},
      {"log disk full", 13672, 61, 11, A::GoOn, none,
       [](Node&, const Seen& s) {
         EXPECT_EQ(s.sent(), "Disk Full\r\n");
         // HaltOnDiskFull is left unset here, so the rule only reports and goes on; the port is
         // not opened again.
         EXPECT_EQ(s.fatalLine(), 0);
       }},
      {"log disk full, halt", 13672, 61, 11, A::FatalExit,
       [](Node& n) { n.config.HaltOnDiskFull = TrueValue; },
       [](Node&, const Seen& s) {
         // Searching backwards from position 0 is a test for a prefix: the message must come
         // first, and the line steps of the fatal exit may send more after it.
         EXPECT_EQ(s.sent().rfind("Disk Full\r\n", 0), 0u);
         EXPECT_EQ(s.fatalLine(), 1) << "port, modem command and FOSSIL before the end";
       }},
      {"log write, other", 13672, 57, 12, A::GoOn,
       [](Node& n) { n.cycle.core.CallersLogRecords = 9; },
       [](Node& n, const Seen&) { EXPECT_EQ(n.cycle.core.CallersLogRecords, 8); }},
      {"printer", 13674, 25, 13, A::Retry,
       [](Node& n) { n.cycle.core.PrinterLogOn = true; },
       [](Node& n, const Seen&) { EXPECT_FALSE(n.cycle.core.PrinterLogOn); }},
      {"printer again", 13674, 25, 13, A::GoOn, none, nothing, 1},
      {"change directory", 20103, 76, 14, A::GoOn,
       [](Node& n) { n.cycle.CheckResult = TrueValue; },
       [](Node& n, const Seen&) { EXPECT_EQ(n.cycle.CheckResult, FalseValue); }},
      {"text check", 20221, 53, 15, A::GoOn, none, nothing},
      {"close, 70 on record locks", 20222, 70, 16, A::GoOn,
       [](Node& n) { n.config.NetworkType = 7; },
       [](Node& n, const Seen&) { EXPECT_EQ(n.cycle.ErrorCode, 0); }},
      {"close, 70 without record locks", 20222, 70, 17, A::GoOn,
       [](Node& n) { n.config.NetworkType = 3; },
       [](Node& n, const Seen&) { EXPECT_EQ(n.cycle.ErrorCode, 70); }},
      {"close, other error: never retried", 20222, 57, 17, A::GoOn,
       [](Node& n) { n.config.NetworkType = 6; },
       [](Node& n, const Seen&) { EXPECT_EQ(n.cycle.ErrorCode, 57); }},
      {"pending input, device error", 20311, 57, 18, A::GoOn, none,
       [](Node& n, const Seen&) { EXPECT_EQ(n.cycle.ModeWord, 0); }},
      {"pending input, overflow", 20311, 69, 19, A::GoOn, none,
       [](Node& n, const Seen&) {
         EXPECT_TRUE(n.cycle.library.UploadAbandoned);
         EXPECT_EQ(n.cycle.ModeWord, -1);
       }},
      {"record lock", 29900, 70, 20, A::GoOn, none, nothing},
      {"record lock", 29920, 70, 20, A::GoOn, none, nothing},
      {"summary disk full", 43055, 61, 21, A::EndProgram, none,
       [](Node& n, const Seen& s) {
         EXPECT_EQ(n.cycle.OutputLine, "* Disk full - terminating *");
         // Searched for instead of compared whole, because this output mode puts line ends around
         // the text.
         EXPECT_NE(s.sent().find("* Disk full - terminating *"), std::string::npos);
         EXPECT_NE(s.local().find("* Disk full - terminating *"), std::string::npos);
         EXPECT_EQ(s.fatalLine(), 0);
       }},
      {"summary disk full, halt", 43050, 61, 21, A::FatalExit,
       [](Node& n) { n.config.HaltOnDiskFull = TrueValue; },
       [](Node&, const Seen& s) { EXPECT_EQ(s.fatalLine(), 1); }},
      {"summary, other error", 43060, 57, 26, A::GoOn, none,
       untrapped("MORV-SUB1 Untrapped Error 57 in line 43060")},
      {"port write, CTS", 59652, 24, 22, A::Retry, none,
       [](Node& n, const Seen& s) {
         EXPECT_TRUE(n.cycle.terminal.CtsTrouble);
         EXPECT_EQ(s.console->statusWrites, 1);
         // The handler stores 24 first and the rule clears it again before asking for the retry;
         // only a line given up as dead keeps the 24.
         EXPECT_EQ(n.cycle.ErrorCode, 0);
         EXPECT_EQ(n.cycle.ModeWord, 0);
       }},
      {"port write, other", 59652, 57, 23, A::GoOn, none,
       [](Node& n, const Seen&) { EXPECT_EQ(n.cycle.ErrorCode, 57); }},
      {"output procedures", 52000, 53, 23, A::GoOn, none, nothing},
      {"output procedures", 59725, 61, 23, A::GoOn, none, nothing},
      {"existence test", 59791, 53, 24, A::GoOn, none, nothing},
      {"existence test, slow device", 59791, 57, 25, A::Retry, none,
       [](Node& n, const Seen& s) {
         EXPECT_EQ(s.log(), std::vector<std::string>{"SLOW I/O ERROR"});
         EXPECT_EQ(n.cycle.core.SlowIoRetries, 1);
         EXPECT_EQ(ClockOf(n).SleptMillis(), 1000);
       }},
      {"existence test, retries spent", 59791, 57, 25, A::GoOn,
       [](Node& n) { n.cycle.core.SlowIoRetries = kSlowIoRetryLimit; },
       [untrapped](Node& n, const Seen& s) {
         // The limit is tested before the wait and the log entry, so a spent count costs no second
         // and adds no "SLOW I/O ERROR" line.
         EXPECT_EQ(ClockOf(n).SleptMillis(), 0) << "at once";
         untrapped("MORV-SUB1 Untrapped Error 57 in line 59791")(n, s);
       }},
      {"any other step", 12345, 5, 26, A::GoOn, none,
       untrapped("MORV-SUB1 Untrapped Error 5 in line 12345")},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": step " + std::to_string(c.step) + ", error " +
                 std::to_string(c.error));
    // Fresh for every row, since the checks compare whole outputs and counters that would
    // otherwise carry over from the row before.
    Seen seen;
    auto node = MakeNode(seen);
    c.setup(*node);
    // Taking the present time as the first failure makes the stuck time 0 for rule 22, well under
    // its bound of 60000, so the CTS row gets a retry.
    StepFailure failure{c.step, c.error, c.retries, ClockOf(*node).MonotonicMillis()};
    // This only looks the rule up and changes nothing, so it can be asked before the handler acts
    // on the same failure.
    EXPECT_EQ(MatchingErrorRule(*node, failure), c.rule);
    EXPECT_STREQ(Name(Decide(*node, failure)), Name(c.action));
    c.check(*node, seen);
  }
}

// Runs rule 22 through the real loop. The elapsed time is measured from the step's first failure,
// and each retry sleeps 10 ms, so the test ends only because sleeping moves the fake clock on.
TEST(Sub1ErrorHandler, CtsTroubleWithABoundTakesTheCallerAsGone) {
  Seen seen;
  auto node = MakeNode(seen);
  int attempts = 0;
  int left = RunGuardedStep(*node, step::SendToCaller, [&] {
    ++attempts;
    return 24;
  });
  EXPECT_EQ(left, 24);
  EXPECT_EQ(node->cycle.ModeWord, -1);
  EXPECT_GE(ClockOf(*node).SleptMillis(), kCtsTroubleBoundMillis);
  // The upper limit shows that the rule gives up soon after the bound, not at some multiple of it.
  EXPECT_LT(ClockOf(*node).SleptMillis(), kCtsTroubleBoundMillis + 1000);
  EXPECT_GT(attempts, 1);

  node->cycle = CycleState{};
  // MarkCallerGone writes -1 only over a value of 0 or more, so -6 must survive a dead line.
  node->cycle.ModeWord = -6;
  RunGuardedStep(*node, step::SendToCaller, [] { return 24; });
  EXPECT_EQ(node->cycle.ModeWord, -6) << "a negative outcome already there stays";

  node->cycle = CycleState{};
  attempts = 0;
  // Fails on attempts 1 and 2 and succeeds on the third. The start of the failing time belongs to
  // one call of RunGuardedStep, so the minute spent above does not count here.
  EXPECT_EQ(RunGuardedStep(*node, step::SendToCaller, [&] { return ++attempts < 3 ? 24 : 0; }),
            0);
  EXPECT_EQ(node->cycle.ErrorCode, 0);
  EXPECT_EQ(node->cycle.ModeWord, 0);
}

TEST(Sub1ErrorHandler, UserFileHeldByAnotherNodeIsWaitedForWithABound) {
  Seen seen;
  auto node = MakeNode(seen);
  node->cycle.core.ShareActive = true;
  int attempts = 0;
  EXPECT_EQ(RunGuardedStep(*node, step::OpenUserFile, [&] {
              ++attempts;
              return 75;
            }),
            75);
  // The first attempt plus ten retries: failures with retries 0 to 9 wait 30000 ms each, 300000 in
  // all, and the eleventh failure goes on without waiting.
  EXPECT_EQ(attempts, 1 + kUserFileOpenRetries);
  EXPECT_EQ(ClockOf(*node).SleptMillis(), kUserFileOpenRetries * kUserFileOpenWaitMillis);
  EXPECT_EQ(node->cycle.ErrorCode, 75) << "the open reports 75 to its caller";

  attempts = 0;
  EXPECT_EQ(RunGuardedStep(*node, step::OpenUserFile, [&] { return ++attempts < 3 ? 75 : 0; }),
            0);
  // RunGuardedStep clears the 75 itself when a retried step succeeds; rule 8 leaves it set while
  // waiting.
  EXPECT_EQ(node->cycle.ErrorCode, 0);
}

TEST(Sub1ErrorHandler, CloseIsTriedOnceAndPrinterOnceMore) {
  Seen seen;
  auto node = MakeNode(seen);
  int closes = 0;
  EXPECT_EQ(RunGuardedStep(*node, step::OpenTextClose, [&] {
              ++closes;
              return 57;
            }),
            57);
  // Rule 17 answers go on at the first failure, so the close runs once and its error comes back to
  // the caller.
  EXPECT_EQ(closes, 1);

  node->cycle.core.PrinterLogOn = true;
  int prints = 0;
  RunGuardedStep(*node, step::PrintLogLine, [&] {
    ++prints;
    return 25;
  });
  // The first failure switches the printer log off and asks for a retry; the second has retries at
  // 1 and goes on. This stub ignores the switch and fails both times, which shows that the loop
  // still ends.
  EXPECT_EQ(prints, 2);
  EXPECT_FALSE(node->cycle.core.PrinterLogOn);
}

// The count for rule 25 lives in the cycle's state, not in StepFailure, so it is shared by
// separate runs of the step until the cycle is reset.
TEST(Sub1ErrorHandler, TenSlowDeviceRetriesInACycleThenUntrapped) {
  Seen seen;
  auto node = MakeNode(seen);
  int attempts = 0;
  EXPECT_EQ(RunGuardedStep(*node, step::FileExistsSearch, [&] {
              ++attempts;
              return 57;
            }),
            57);
  // Failures 1 to 10 find the count at 0 to 9 and are retried; the eleventh finds 10 and is
  // reported as untrapped.
  EXPECT_EQ(attempts, 11);
  std::vector<std::string> expected(10, "SLOW I/O ERROR");
  expected.push_back("MORV-SUB1 Untrapped Error 57 in line 59791");
  EXPECT_EQ(seen.log(), expected);
  EXPECT_EQ(ClockOf(*node).SleptMillis(), 10 * kSlowIoWaitMillis);

  // Spent for the cycle: the next slow failure is reported at once.
  attempts = 0;
  seen.ForgetLog();
  RunGuardedStep(*node, step::FileExistsSearch, [&] {
    ++attempts;
    return 57;
  });
  EXPECT_EQ(attempts, 1);
  EXPECT_EQ(seen.log(), std::vector<std::string>{"MORV-SUB1 Untrapped Error 57 in line 59791"});
  node->cycle = CycleState{};
  EXPECT_EQ(node->cycle.core.SlowIoRetries, 0) << "a new cycle has ten again";
}

TEST(Sub1ErrorHandler, DebugTraceGoesToPrinterOrScreen) {
  Seen seen;
  auto node = MakeNode(seen);
  node->cycle.core.commandLine.DebugMode = true;
  Sub1ErrorHandler(*node, {step::ReadCallerChar, 57});
  // The blank after each equals sign comes from IntegerText, which puts one before the number.
  EXPECT_EQ(seen.local(), "MORVSUB1 DEBUG Error Trap Entry ERL= 1420 ERR= 57\r\n");
  ScratchDir dir;
  // Maps the printer's device name to a file, so that the printed trace can be read back; the node
  // gets name tables of its own for this directory.
  dir.Write("DRIVES.MAP", "C: .\nPRN: printer.log\n");
  node->platform.names = std::make_unique<DosNames>(dir.path());
  node->cycle.core.PrinterLogOn = true;
  Sub1ErrorHandler(*node, {step::OpenRandomFile, 53});
  EXPECT_EQ(dir.Read("printer.log"), "MORVSUB1 DEBUG Error Trap Entry ERL= 1487 ERR= 53\r\n");
  // Unchanged since the first failure: with the printer log on, the trace goes to the printer
  // instead of the screen, not to both.
  EXPECT_EQ(seen.local(), "MORVSUB1 DEBUG Error Trap Entry ERL= 1420 ERR= 57\r\n");
  EXPECT_EQ(seen.sent(), "") << "the trace is the sysop's";
}

TEST(LogUntrappedError, ExactLine) {
  Seen seen;
  auto node = MakeNode(seen);
  ClockOf(*node).SetLocalTime(2026, 3, 4, 7, 5, 9);
  // Two blanks stand before 57 and 1905, one from the literal text and one from IntegerText. Hour,
  // minute, second, month and day are padded to two digits, so 7:5:9 becomes 07:05:09.
  EXPECT_EQ(LogUntrappedError(*node, 57, 1905),
            "+++ Error  57 line  1905 at 07:05:09 on 03-04-2026");
  // An error number below 1 makes the line take ErrorCode, so the 0 passed next is written as 63.
  node->cycle.ErrorCode = 63;
  ClockOf(*node).SetLocalTime(2026, 12, 31, 23, 59, 59);
  EXPECT_EQ(LogUntrappedError(*node, 0, 4371),
            "+++ Error  63 line  4371 at 23:59:59 on 12-31-2026")
      << "no current error: ErrorCode";
  EXPECT_EQ(seen.log(),
            (std::vector<std::string>{"+++ Error  57 line  1905", "+++ Error  63 line  4371"}));
}

// ProgramExit must not derive from std::exception; otherwise a general catch on the way up would
// swallow it and the program would run on instead of ending in main.
TEST(ProgramExit, PassesEveryCatchButItsOwn) {
  Seen seen;
  auto node = MakeNode(seen);
  bool caughtAsStd = false;
  try {
    try {
      Sub1ErrorHandler(*node, {step::OpenCallerPort, 57});
    } catch (const std::exception&) {
      caughtAsStd = true;
    }
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.kind, ExitKind::End);
  }
  EXPECT_FALSE(caughtAsStd);
}

}  // namespace
}  // namespace morv
