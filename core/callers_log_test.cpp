/*
 * Checks the 64-byte record layouts, the six-line statistics text, and the functions that append
 * to a callers log and update the statistics file. The layout tests compare returned strings. The
 * file tests use `LogFixture`, which sets the file names and a fixed clock, so that a test can
 * open the log, write to it and compare the scratch file byte for byte. Tests with two nodes give
 * both the same directory, and the last test forks real processes to put the locks under
 * contention. Writing needs an earlier `OpenCallersLog`; without it nothing reaches the log.
 */
#include "core/callers_log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>

#include "core/error_handler.h"
#include "core/node.h"
#include "platform/clock.h"
#include "platform/dos_names.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_port.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

TEST(CallersLogRecords, EventKinds) {
  // 5 blanks, 10 characters of text, 4 for " at " and 8 for the time make 27 bytes, so 37 blanks
  // fill the record to 64.
  EXPECT_EQ(EventRecord("Logged off", LogKind::TimedIfAllEvents, "01:05 PM"),
            "     Logged off at 01:05 PM" + Blanks(37));
  EXPECT_EQ(EventRecord("Line Speed 2400", LogKind::Untimed, "01:05 PM"),
            "     Line Speed 2400" + Blanks(44));
  EXPECT_EQ(EventRecord("NEWUSER", LogKind::Timed, " 1:05 PM"),
            "     NEWUSER at  1:05 PM" + Blanks(40));
  // 5 blanks + text are cut at 64 bytes; a long timed text loses its time.
  std::string long59(59, 'x');
  EXPECT_EQ(EventRecord(long59 + "yz", LogKind::Untimed, ""), "     " + long59);
  // The longest text that keeps its whole time: 5 + 47 + 4 + 8 is exactly 64.
  EXPECT_EQ(EventRecord(std::string(47, 'x'), LogKind::Timed, "12:30 PM"),
            "     " + std::string(47, 'x') + " at 12:30 PM");
  // One character more makes 65 bytes, and the cut at 64 takes the "M" of the time.
  EXPECT_EQ(EventRecord(std::string(48, 'x'), LogKind::Timed, "12:30 PM"),
            "     " + std::string(48, 'x') + " at 12:30 P");
}

TEST(CallersLogRecords, SummaryHalvesAndFillers) {
  std::string first = "JOHN DOE on at 03-07-26, 01:05 PM from SPRINGFIELD, 2400 BPS";
  // The summary text is split at byte 64, so the first half must be padded to that width for
  // "{1234/ABC}" to start the second half.
  std::string summary = first + Blanks(64 - first.size()) + "{1234/ABC}";
  auto records = CallSummaryRecords(summary, 1, 5, 42);
  // The 10 characters of text and 45 blanks fill 55 bytes; three columns of three bytes, " 1 ", "
  // 5 " and " 42", complete the 64.
  EXPECT_EQ(records[0], "{1234/ABC}" + Blanks(45) + " 1  5  42");
  EXPECT_EQ(records[1], first + Blanks(64 - first.size()));
  EXPECT_EQ(records[2], std::string(64, '\0'));
  EXPECT_EQ(records[3], std::string(64, '\0'));
  for (const std::string& record : records) EXPECT_EQ(record.size(), 64u);
  EXPECT_EQ(SummaryNumberField(5), " 5 ");
  EXPECT_EQ(SummaryNumberField(59), " 59");
  // " 123" is four characters and is cut to three, so the last digit is lost.
  EXPECT_EQ(SummaryNumberField(123), " 12");
}

TEST(StatisticsFile, TextAndTheLastSetWins) {
  Statistics stats{"03-07-26", "13:05", 4, 0, 17, -2};
  std::string text = StatisticsText(stats);
  // A number that is not negative has a leading blank; in a negative one the sign stands in that
  // place.
  EXPECT_EQ(text, "03-07-26\r\n13:05\r\n 4\r\n 0\r\n 17\r\n-2\r\n");
  Statistics back = ParseStatistics(text);
  EXPECT_EQ(back.sinceDate, "03-07-26");
  EXPECT_EQ(back.sinceTime, "13:05");
  EXPECT_EQ(back.uploads, 4);
  EXPECT_EQ(back.calls, 17);
  EXPECT_EQ(back.sysopMessages, -2);

  // Two sets of six lines, the first ended by LF alone and the second by CR LF. What follows the
  // \x1a must not count as the date line of a third set.
  Statistics last = ParseStatistics("01-01-26\n00:00\n1\n2\n3\n4\n02-02-26\r\n10:10\r\n 5\r\n 6.6\r\n 7\r\n 8\r\n\x1a junk");
  EXPECT_EQ(last.sinceDate, "02-02-26");
  EXPECT_EQ(last.newCallers, 7);  // 6.6 rounded
  EXPECT_EQ(last.sysopMessages, 8);

  Statistics empty = ParseStatistics("");
  EXPECT_EQ(empty.sinceDate, "");
  EXPECT_EQ(empty.calls, 0);
}

// A node whose drive C: is a scratch directory, with the callers log C:\\CALLERS.LOG.
struct LogFixture : TerminalFixture {
  // A node of the board in `board`; "" for a board of its own.
  explicit LogFixture(const std::string& board = "") : TerminalFixture(board) {
    node.config.CallersLogName = "C:\\CALLERS.LOG";
    node.config.StatisticsFileName = "C:\\STATS.DAT";
    // With the clock at 13:05 the log shows " 1:05 PM" and a restarted statistics file holds
    // "13:05".
    clock->SetLocalTime(2026, 3, 7, 13, 5, 0);
  }
  std::string Log() { return dir.Read("CALLERS.LOG"); }
  // Record numbers start at 1, so record 2 begins at byte 64. A log that ends before the record's
  // start makes `substr` throw.
  std::string Record(int number) { return Log().substr((number - 1) * 64, 64); }
};

// The expected form of a record: padded with blanks to 64 bytes, and cut there if the text is
// longer. Blanks matter, because zero bytes at the front would mark a record as free.
std::string Line(std::string_view text) {
  std::string record(text);
  record.resize(64, ' ');
  return record;
}

TEST(CallersLog, EmptyLogGetsRecordOne) {
  LogFixture f;
  OpenCallersLog(f.node);
  EXPECT_EQ(f.node.cycle.core.CallersLogRecords, 0);
  WriteCallersLog(f.node, "Line Speed 2400", LogKind::Untimed);
  EXPECT_EQ(f.Log(), Line("     Line Speed 2400"));
  EXPECT_EQ(f.node.cycle.core.CallersLogRecords, 1);
}

TEST(CallersLog, WritingResumesAtTheFirstOfTheTrailingZeroRecords) {
  LogFixture f;
  std::string zeros(64, '\0');
  std::string spare = std::string(13, '\0') + std::string(51, 'x');  // 13 zero bytes: free too
  // Five records, the last three free. `spare` has text after its 13 zero bytes and still counts
  // as free, so the count goes back from 5 to 2. The write then replaces record 3 alone and leaves
  // the free records behind it as they were, so the file keeps its length.
  f.dir.Write("CALLERS.LOG", Line("first") + Line("second") + zeros + spare + zeros);
  OpenCallersLog(f.node);
  EXPECT_EQ(f.node.cycle.core.CallersLogRecords, 2);
  WriteCallersLog(f.node, "third", LogKind::Untimed);
  EXPECT_EQ(f.Log(), Line("first") + Line("second") + Line("     third") + spare + zeros);
}

TEST(CallersLog, PartialLastRecordCountsToTheNearestRecord) {
  LogFixture f;
  // 130 / 64 is about 2.03, which rounds to 2. The next record starts at byte 128 and so covers
  // the stray "xy".
  f.dir.Write("CALLERS.LOG", Line("first") + Line("second") + "xy");  // 130 bytes: 2 records
  OpenCallersLog(f.node);
  EXPECT_EQ(f.node.cycle.core.CallersLogRecords, 2);
  WriteCallersLog(f.node, "third", LogKind::Untimed);
  EXPECT_EQ(f.Log(), Line("first") + Line("second") + Line("     third"));
}

TEST(CallersLog, TwoNodesOnOneLogWriteBehindEachOther) {
  LogFixture a;
  LogFixture b(a.dir.path());
  OpenCallersLog(a.node);
  OpenCallersLog(b.node);  // both counted an empty log
  WriteCallersLog(a.node, "node 1", LogKind::Untimed);
  // The count of this node is still 0 from its opening, yet its line must go to record 2. That
  // works because the end of the log is looked for again at each write.
  WriteCallersLog(b.node, "node 2", LogKind::Untimed);
  WriteCallersLog(a.node, "node 1 again", LogKind::Untimed);
  EXPECT_EQ(a.Log(), Line("     node 1") + Line("     node 2") + Line("     node 1 again"));
  // The sysop cleared the log meanwhile: counted afresh.
  a.dir.Write("CALLERS.LOG", Line("     kept"));
  // The log has shrunk from three records to one since this node last wrote; going by the old
  // count would leave a gap after "kept".
  WriteCallersLog(b.node, "node 2 again", LogKind::Untimed);
  EXPECT_EQ(a.Log(), Line("     kept") + Line("     node 2 again"));
}

TEST(CallersLog, KindsAndAllEvents) {
  LogFixture f;
  OpenCallersLog(f.node);
  // All events not logged: vanishes.
  WriteCallersLog(f.node, "Logged off", LogKind::TimedIfAllEvents);
  WriteCallersLog(f.node, "Line Speed 2400", LogKind::Untimed);
  WriteCallersLog(f.node, "NEWUSER", LogKind::Timed);
  // -1 turns the logging of all events on; the same call that left no record above now adds one.
  f.node.config.LogAllEvents = -1;
  WriteCallersLog(f.node, "Logged off", LogKind::TimedIfAllEvents);
  EXPECT_EQ(f.Log(), Line("     Line Speed 2400") + Line("     NEWUSER at  1:05 PM") +
                         Line("     Logged off at  1:05 PM"));
}

TEST(CallersLog, SummaryHalvesFillersAndTheNextLineOverTheFiller) {
  LogFixture f;
  f.dir.Write("CALLERS.LOG", Line("     earlier"));
  OpenCallersLog(f.node);
  std::string first = "JOHN DOE on at 03-07-26,  1:05 PM from SPRINGFIELD, 2400 BPS";
  f.node.cycle.core.CallSummaryText = Line(first) + "{1234/ABC}";
  f.node.cycle.core.SessionHours = 0;
  f.node.cycle.core.SessionMinutesPart = 12;
  f.node.cycle.core.SessionSecondsPart = 5;
  WriteCallSummary(f.node);
  std::string zeros(64, '\0');
  // The columns for 0, 12 and 5 are " 0 ", " 12" and " 5 ". The second half goes in front of the
  // first, so the record with the caller's name comes second.
  std::string secondHalf = "{1234/ABC}" + std::string(45, ' ') + " 0  12 5 ";
  EXPECT_EQ(f.Log(), Line("     earlier") + secondHalf + Line(first) + zeros + zeros);
  // The next cycle's first line goes over the first filler.
  f.node.cycle = CycleState{};
  // The record count is part of the cycle state that was just replaced, so the log is opened and
  // counted again. The two fillers count as free, which puts the next line on the first of them.
  OpenCallersLog(f.node);
  WriteCallersLog(f.node, "next", LogKind::Untimed);
  EXPECT_EQ(f.Log(), Line("     earlier") + secondHalf + Line(first) + Line("     next") + zeros);
}

// Both flags are needed for this case: the caller is the sysop and the session is local. Event
// lines are then dropped, while the summary is still written.
TEST(CallersLog, SysopAtTheKeyboardGetsOnlyTheSummary) {
  LogFixture f;
  f.node.cycle.caller.SysopFlag = true;
  f.node.cycle.core.LocalSession = true;
  OpenCallersLog(f.node);
  WriteCallersLog(f.node, "Line Speed 2400", LogKind::Untimed);
  EXPECT_EQ(f.Log(), "");
  f.node.cycle.core.CallSummaryText = "SYSOP on at 03-07-26";
  WriteCallSummary(f.node);
  // Record 1 holds the second half, blank here except for the times, because the text is shorter
  // than 64 bytes.
  EXPECT_EQ(f.Record(2), Line("SYSOP on at 03-07-26"));
}

TEST(CallersLog, ConferenceCallIsSummarisedInBothLogs) {
  LogFixture f;
  f.node.cycle.core.NodeCallersLogName = "C:\\CALLERS.LOG";
  f.node.config.CallersLogName = "C:\\CONF.LOG";
  OpenCallersLog(f.node);
  WriteCallersLog(f.node, "in the conference", LogKind::Untimed);
  f.node.cycle.core.CallSummaryText = "JOHN DOE on at 03-07-26";
  WriteCallSummary(f.node);
  // One event and four summary records make 5 in the conference log, with the caller's name in
  // record 3, at byte 128. The node's own log gets the four summary records alone.
  EXPECT_EQ(f.dir.Read("CONF.LOG").size(), 5u * 64);
  EXPECT_EQ(f.dir.Read("CONF.LOG").substr(2 * 64, 64), Line("JOHN DOE on at 03-07-26"));
  EXPECT_EQ(f.Log().size(), 4u * 64);
  EXPECT_EQ(f.Record(2), Line("JOHN DOE on at 03-07-26"));
  // The summary leaves the configuration on the node's own log, so later lines go there.
  EXPECT_EQ(f.node.config.CallersLogName, "C:\\CALLERS.LOG");
}

TEST(CallersLog, OtherUnitsWriteToTheLog) {
  LogFixture f;
  OpenCallersLog(f.node);
  WriteCallersLog(f.node, "Sleep disconnect", LogKind::Untimed);
  // An untrapped error of the error handler lands in the log as a kind-2 line.
  Sub1ErrorHandler(f.node, StepFailure{12345, 57});
  EXPECT_EQ(f.Log(), Line("     Sleep disconnect") + Line("     MORV-SUB1 Untrapped Error 57 in line 12345"));
}

TEST(CallersLog, NoLogNameOrNoOpenLog) {
  LogFixture f;
  // A path without a file-name part means that no log is wanted: opening and writing pass in
  // silence, with no file made and no message to the caller.
  f.node.config.CallersLogName = "C:\\";
  OpenCallersLog(f.node);
  WriteCallersLog(f.node, "nothing", LogKind::Untimed);
  WriteCallSummary(f.node);
  EXPECT_FALSE(f.dir.Exists("CALLERS.LOG"));
  EXPECT_EQ(f.port->output(), "");
  // A named log that was never opened: the caller hears of it, nothing is written.
  f.node.config.CallersLogName = "C:\\CALLERS.LOG";
  WriteCallersLog(f.node, "nothing", LogKind::Untimed);
  EXPECT_NE(f.port->output().find("Caller's file:  error 52"), std::string::npos);
  // The error is dealt with inside the write, so no error code is left behind for the calling
  // code.
  EXPECT_EQ(f.node.cycle.ErrorCode, 0);
}

TEST(CallersLog, PrinterCopyAndAFailingPrinter) {
  LogFixture f;
  // Sends the printer to a scratch file, so the copy can be read back: the whole padded record,
  // then CR LF. The map has to be read again after each change to take effect.
  f.dir.Write("DRIVES.MAP", "C: .\nPRN: printer.log\n");
  f.ReadNameMap();
  f.node.cycle.core.PrinterLogOn = true;
  OpenCallersLog(f.node);
  WriteCallersLog(f.node, "printed", LogKind::Untimed);
  EXPECT_EQ(f.dir.Read("printer.log"), Line("     printed") + "\r\n");
  // A printer that cannot be reached switches the printer log off; the log line is kept.
  f.dir.Write("DRIVES.MAP", "C: .\nPRN: nowhere/printer.log\n");
  f.ReadNameMap();
  f.node.cycle.core.commandLine.DebugMode = true;  // its trace must not go to that printer
  WriteCallersLog(f.node, "not printed", LogKind::Untimed);
  EXPECT_FALSE(f.node.cycle.core.PrinterLogOn);
  EXPECT_EQ(f.Record(2), Line("     not printed"));
  EXPECT_NE(f.console->text().find("MORVSUB1 DEBUG Error Trap Entry ERL= 13674"), std::string::npos);
}

TEST(StatisticsFile, MissingFileThenCountsAddedToWhatTheFileHoldsNow) {
  LogFixture f;
  ReadStatisticsFile(f.node);
  EXPECT_EQ(f.node.cycle.core.StatsCalls, 0);
  EXPECT_EQ(f.node.cycle.core.StatsSinceDate, "");
  f.dir.Write("STATS.DAT", StatisticsText({"03-01-26", "08:00", 1, 2, 3, 4}));
  ReadStatisticsFile(f.node);
  f.node.cycle.core.StatsCalls += 1;
  f.node.cycle.core.StatsUploads += 2;
  // Meanwhile another node wrote its own call.
  f.dir.Write("STATS.DAT", StatisticsText({"03-01-26", "08:00", 1, 2, 4, 5}));
  // What this node added since its read, 2 uploads and 1 call, goes on top of the newer file:
  // uploads 1 + 2 = 3, calls 4 + 1 = 5. Writing the node's own totals would give 4 calls and lose
  // the other node's.
  WriteStatisticsFile(f.node, "JOHN DOE");
  EXPECT_EQ(f.dir.Read("STATS.DAT"), "03-01-26\r\n08:00\r\n 3\r\n 2\r\n 5\r\n 5\r\n");
  // Written once more in the same cycle, nothing is counted twice.
  WriteStatisticsFile(f.node, "JOHN DOE");
  EXPECT_EQ(f.dir.Read("STATS.DAT"), "03-01-26\r\n08:00\r\n 3\r\n 2\r\n 5\r\n 5\r\n");
  // No temporary file may remain once the statistics file has been replaced.
  EXPECT_FALSE(f.dir.Exists("STATS.DAT.tmp"));
}

TEST(StatisticsFile, SysopLogoffRestartsTheCounters) {
  LogFixture f;
  f.node.config.SysopLogonFirstName = "THE";
  f.node.config.SysopLogonLastName = "SYSOP";
  f.dir.Write("STATS.DAT", StatisticsText({"03-01-26", "08:00", 1, 2, 3, 4}));
  ReadStatisticsFile(f.node);
  f.node.cycle.core.StatsCalls += 1;
  f.node.cycle.OutputLine = "something";
  // The name equals the configured first and last name joined by a blank, which selects the
  // restart. The call counted just above is dropped with the old totals, and the date and time
  // come from the clock.
  WriteStatisticsFile(f.node, "THE SYSOP");
  EXPECT_EQ(f.dir.Read("STATS.DAT"), "03-07-26\r\n13:05\r\n 0\r\n 0\r\n 0\r\n 0\r\n");
  EXPECT_EQ(f.node.cycle.OutputLine, "");
}

// Real node processes writing one log and one statistics file at the same moment: no line
// lands on another's record and no count is lost.
TEST(SharedFiles, ConcurrentNodesLoseNoLineAndNoCount) {
  ScratchDir dir;
  constexpr int kNodes = 6;
  constexpr int kCalls = 25;
  std::vector<pid_t> children;
  for (int n = 1; n <= kNodes; ++n) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      {
        // Real time: the nodes wait for each other's locks.
        Node node(Platform(std::make_unique<SystemClock>(), std::make_unique<FakeConsole>(),
                           std::make_unique<FakePort>(), std::make_unique<DosNames>(dir.path())));
        node.config.CallersLogName = "C:\\CALLERS.LOG";
        node.config.StatisticsFileName = "C:\\STATS.DAT";
        node.cycle.core.LocalSession = false;
        OpenCallersLog(node);
        for (int call = 1; call <= kCalls; ++call) {
          WriteCallersLog(node, "node " + std::to_string(n) + " call " + std::to_string(call),
                          LogKind::Untimed);
          node.cycle.core.CallSummaryText = "summary " + std::to_string(n) + " " + std::to_string(call);
          WriteCallSummary(node);
          ReadStatisticsFile(node);
          node.cycle.core.StatsCalls += 1;
          // Adding the node number makes each node's share of the uploads different.
          node.cycle.core.StatsUploads += n;
          WriteStatisticsFile(node, "CALLER " + std::to_string(n));
          if (node.cycle.ErrorCode != 0) status = 1;
        }
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  std::string log = dir.Read("CALLERS.LOG");
  ASSERT_EQ(log.size() % 64, 0u);
  std::map<std::string, int> lines;
  int fillers = 0;
  for (std::size_t at = 0; at < log.size(); at += 64) {
    std::string record = log.substr(at, 64);
    if (record == std::string(64, '\0')) {
      ++fillers;
      continue;
    }
    lines[record] += 1;
  }
  // Each node's line and its summary's first half; the last summary keeps its fillers.
  for (int n = 1; n <= kNodes; ++n) {
    for (int call = 1; call <= kCalls; ++call) {
      // A missing line reads as 0 and a line written twice as 2, so both fail.
      EXPECT_EQ(lines[Line("     node " + std::to_string(n) + " call " + std::to_string(call))], 1);
      EXPECT_EQ(lines[Line("summary " + std::to_string(n) + " " + std::to_string(call))], 1);
    }
  }
  // Each call leaves three records in use: the event and the two summary halves, 450 in all. The
  // second halves carry no node or call number, so this total is what covers them.
  EXPECT_EQ(log.size() / 64, static_cast<std::size_t>(kNodes * kCalls * 3 + fillers));
  Statistics stats = ParseStatistics(dir.Read("STATS.DAT"));
  EXPECT_EQ(stats.calls, kNodes * kCalls);
  // 25 calls times 1 + 2 + ... + 6 = 21 gives 525.
  EXPECT_EQ(stats.uploads, kCalls * kNodes * (kNodes + 1) / 2);
}

}  // namespace
}  // namespace morv
