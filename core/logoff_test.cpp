/*
 * Tests the way out of a call: the goodbye command or a time limit leads to the end of the
 * session, which saves the caller, and from there to the steps after the call that log the
 * summary, hang up, mark the node idle and start the next cycle or end the program. Each step
 * returns the Entry that comes next, so a test can check a single step or let Run follow the
 * chain. What counts is what remains: the log, the user and message files on disk, the port's
 * output and the state of the line.
 */
#include "core/logoff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "callers/user_file.h"
#include "core/file_helpers.h"
#include "core/logoff_menu.h"
#include "core/node_lock.h"
#include "core/seams.h"
#include "platform/dos_files.h"
#include "tests/support/logoff_fixture.h"
#include "tests/support/message_fixture.h"

namespace morv {
namespace {

bool Has(const std::string& text, const std::string& what) {
  return text.find(what) != std::string::npos;
}

// A node on a board with a modem (node 1 of 4), a caller who logged on with record 3, and
// the units the logoff calls out to that are not built yet recorded in `events`.
struct AfterCallFixture : LogoffFixture {
  std::vector<std::string> events;
  const std::string summary = "JOHN SMITH on at 01-01-26, 12:00 PM from OLDTOWN, 2400 BPS,N,8,1";

  // The order matters at the end: the user file must exist before LogOn takes record 3 from it.
  // TunesOn is set so that LastTunePlayed can show whether the logoff tune was reached.
  AfterCallFixture() {
    node.config.DtrDropSeconds = 2;
    node.config.ModemAfterCallCommand = "ATZ";
    node.config.NodeCount = 4;
    node.config.MessagesFileName = "MESSAGES";
    node.cycle.core.NodeRecordNumber = 2;
    node.cycle.core.MainBoardName = "MAIN";
    node.cycle.messages.MainMessageFileName = "MESSAGES";
    node.cycle.messages.MessageFileName = "MESSAGES";
    // The line is filled with blanks to 128 characters. The text must not be longer than that,
    // since the subtraction is unsigned and would wrap to a huge count.
    node.cycle.core.CallSummaryText = summary + std::string(128 - summary.size(), ' ');
    port->opened = true;
    fixtures::MessageFileFixture messages(4);
    std::string& own = messages.record(2);
    // The node's record starts out as that of a busy node. Each field set here, apart from the
    // name, differs from what the end of a call must leave, so the idle values found later can
    // only come from a write.
    fixtures::PutAt(own, 1, "JOHN SMITH");
    fixtures::PutAt(own, 40, "-1");
    fixtures::PutAt(own, 57, "A");
    fixtures::PutAt(own, 72, "-1");
    fixtures::PutAt(own, 101, "\r\r");
    messages.WriteTo(dir / "MESSAGES");
    node.config.TunesOn = TrueValue;
    WriteUsers("USERS", 8, {{3, CallerRecord("JOHN SMITH", 20)}});
    LogOn(3);
  }

  // This node's record as the message file holds it.
  Record NodeRecordOnDisk() const { return Record(dir.Read("MESSAGES").substr(128, 128)); }
  // Looks for just the first 40 characters, which hold the name and the time of the logon.
  bool SummaryWritten() const { return LogHolds(summary.substr(0, 40)); }
  // Both signs are needed: the DTR line was dropped and the modem got its after-call command. A
  // carrier lost earlier sends the command without the DTR drop.
  bool Hung() const { return port->dtrDrops > 0 && Has(port->output(), "ATZ\r"); }

  // Runs the logoff's entries from `entry` until one that belongs to another unit.
  Entry Run(Entry entry) { return RunLogoffEntries(node, entry); }
};

// Runs the steps after the call with ExitAfterCall off and on. The setting changes only where the
// node goes next; summary, hang-up, idle record and closed files are expected both times.
TEST(AfterCall, SummaryHangUpNodeRecordIdleFilesClosedNextCycle) {
  for (int16_t exitAfterCall : {0, -1}) {
    AfterCallFixture f;
    f.node.config.ExitAfterCall = exitAfterCall;
    // The file must be open at the start, or the check further down that it is closed would prove
    // nothing.
    ASSERT_TRUE(NodeFiles(f.node).IsOpen(UserFileNumber));
    const int64_t before = f.Elapsed();

    EXPECT_EQ(AfterCall(f.node), exitAfterCall ? Entry::ProgramEnd : Entry::StartCycle);

    EXPECT_TRUE(f.SummaryWritten());
    // The colour reset without a line end, then the modem's after-call command.
    EXPECT_EQ(f.port->output(), "\x1b[00;37;40mATZ\r");
    EXPECT_EQ(f.port->dtrDrops, 1);
    EXPECT_FALSE(f.port->opened);
    EXPECT_GE(f.Elapsed() - before, 7000);  // DTR low 2 s, high 2 s, the modem 3 s
    EXPECT_FALSE(NodeFiles(f.node).IsOpen(UserFileNumber));
    const Record own = f.NodeRecordOnDisk();
    // The last caller's name stays in the idle node's record; the status letter and the other
    // fields are what change.
    EXPECT_EQ(own.Text(1, 31), "JOHN SMITH" + std::string(21, ' '));
    EXPECT_EQ(own.Text(40, 2), " 0");
    EXPECT_EQ(own.Text(57, 1), "I");
    EXPECT_EQ(own.Text(72, 2), " 0");
    EXPECT_EQ(own.Text(101, 2), " 0");
  }
}

// The whole-number flags use -1 for true and 0 for false. summary and hangUp are the expected
// results; the fields before them set up the call.
struct SummaryCase {
  const char* name;
  bool fromSummaryStep;  // entered by the refused logon or the forced-off caller
  int16_t sysop;
  bool localSession;
  int16_t localOnlyNode;
  int16_t recordNumber;
  int16_t callersRegister;
  int16_t newCallerLogon;
  bool summaryText;
  bool modemReset;
  bool summary;  // expected
  bool hangUp;   // expected
};
// The case shows by its name in test output.
void PrintTo(const SummaryCase& c, std::ostream* os) { *os << c.name; }

class AfterCallSummaryRules : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(AfterCallSummaryRules, WhoGetsASummaryAndAHangUp) {
  const SummaryCase& c = GetParam();
  AfterCallFixture f;
  CallerState& caller = f.node.cycle.caller;
  caller.SysopFlag = c.sysop;
  // With the logon unfinished no record is saved at all, which keeps the cases to the summary and
  // the hang-up.
  caller.LogonCompleted = false;
  caller.CallerRecordNumber = c.recordNumber;
  caller.NewCallerLogon = c.newCallerLogon;
  f.node.cycle.core.LocalSession = c.localSession;
  f.node.cycle.core.LocalOnlyNode = c.localOnlyNode;
  f.node.config.NewCallersRegister = c.callersRegister;
  f.t().ModemResetAfterDrop = c.modemReset;
  if (!c.summaryText) f.node.cycle.core.CallSummaryText.clear();

  // The two entries differ in their checks: AfterCall first decides whether this caller gets a
  // summary, while AfterCallSummary starts behind that decision.
  c.fromSummaryStep ? AfterCallSummary(f.node) : AfterCall(f.node);

  EXPECT_EQ(f.SummaryWritten(), c.summary);
  EXPECT_EQ(f.port->dtrDrops, c.hangUp ? 1 : 0);
  // The node must be marked idle in every case, whether or not there was a summary or a hang-up.
  EXPECT_EQ(f.NodeRecordOnDisk().Text(57, 1), "I");
}

// By way of AfterCall there is no summary for a sysop at the console of a modem node, for record 0
// where callers register, or for an unfinished registration. RefusedNewCaller has record 0 and an
// unfinished registration too, but enters at the summary step and gets one. An empty line is not
// logged from either entry. A local session or a modem already reset means no hang-up.
INSTANTIATE_TEST_SUITE_P(
    Table, AfterCallSummaryRules,
    ::testing::Values(
        //          name        step  sysop local only rec reg  new  text  reset sum  hang
        SummaryCase{"Caller", false, 0, false, 0, 3, -1, 0, true, false, true, true},
        SummaryCase{"SysopAtConsoleOfModemNode", false, -1, true, 0, 3, -1, 0, true, false,
                    false, false},
        SummaryCase{"SysopOnLocalOnlyNode", false, -1, true, -1, 3, -1, 0, true, false, true,
                    false},
        SummaryCase{"NoRecordWhereCallersRegister", false, 0, false, 0, 0, -1, 0, true, false,
                    false, true},
        SummaryCase{"GuestWhereCallersDoNotRegister", false, 0, false, 0, 0, 0, 0, true, false,
                    true, true},
        SummaryCase{"RegistrationUnfinished", false, 0, false, 0, 5, -1, -1, true, false, false,
                    true},
        SummaryCase{"NoSummaryLineYet", false, 0, false, 0, 3, -1, 0, false, false, false, true},
        SummaryCase{"CarrierTestResetTheModem", false, 0, false, 0, 3, -1, 0, true, true, true,
                    false},
        SummaryCase{"RefusedNewCaller", true, 0, false, 0, 0, -1, -1, true, false, true, true},
        SummaryCase{"RefusedBeforeAnyLine", true, 0, false, 0, 0, -1, -1, false, false, false,
                    true}),
    [](const auto& param) { return std::string(param.param.name); });

// The worst moment for a lost line: a command still holds the user block. The save must get by
// with the lock already held and leave it released, or other nodes could not reach the user file.
TEST(AfterCall, HangUpInTheMiddleOfACommandSavesTheCallerAndRecyclesTheNode) {
  AfterCallFixture f;
  f.node.config.NetworkType = 2;
  CallerState& caller = f.node.cycle.caller;
  caller.CallerDownloads += 1;
  caller.MainCounters.Downloads += 1;
  f.clock->Advance(600);
  // A command holds the user block when the line drops.
  ASSERT_EQ(NodeLock(f.node, LockAction::LockUserBlock), LockOutcome::Done);
  f.port->DropCarrier();
  f.node.cycle.ModeWord = -1;

  EXPECT_EQ(f.Run(Entry::EndSession), Entry::StartCycle);

  const UserRecord saved = f.RecordOf("USERS", 3);
  EXPECT_EQ(saved.UserRecDownloads(), 1);
  // The drop does not spoil the charge: 600 / 60 = 10 minutes on a record that had none.
  EXPECT_EQ(saved.UserRecTimeUsed(), 10);
  EXPECT_TRUE(caller.FinalSaveDone);
  EXPECT_TRUE(f.StatisticsWritten());
  EXPECT_FALSE(f.node.cycle.core.UserBlockLocked);
  EXPECT_EQ(f.NodeRecordOnDisk().Text(57, 1), "I");  // no stale "A" for the other nodes
  EXPECT_TRUE(f.SummaryWritten());
  // Nobody to say goodbye to; the drop itself sent the modem its after-call command, so
  // no second hang-up by DTR.
  EXPECT_FALSE(Has(f.port->output(), "Thanks for calling"));
  EXPECT_TRUE(f.LogHolds("Carrier dropped"));
  EXPECT_TRUE(f.node.cycle.terminal.ModemResetAfterDrop);
  EXPECT_EQ(f.port->dtrDrops, 0);
}

// This caller comes in at the summary step and so passes by EndSession, where the save normally
// happens. The summary step has to make up for it, without a goodbye.
TEST(AfterCall, ForcedOffOrLockedOutCallerIsSavedOnce) {
  AfterCallFixture f;
  CallerState& caller = f.node.cycle.caller;
  f.clock->Advance(300);
  caller.CallerUploads += 2;
  caller.MainCounters.Uploads += 2;
  // SecurityChanged makes the call's level win over the one in the record, so the lockout reaches
  // the disk as level 0.
  caller.CallerSecurity = 0;  // locked out by the sysop's key
  caller.SecurityChanged = true;
  f.node.cycle.ModeWord = -7;

  EXPECT_EQ(f.Run(Entry::AfterCallSummary), Entry::StartCycle);
  UserRecord saved = f.RecordOf("USERS", 3);
  EXPECT_EQ(saved.UserRecSecurity(), 0);
  EXPECT_EQ(saved.UserRecUploads(), 2);
  EXPECT_EQ(saved.UserRecTimeUsed(), 5);
  EXPECT_TRUE(f.StatisticsWritten());
  EXPECT_FALSE(Has(f.port->output(), "Thanks for calling"));

  // A second pass (a resumed call saved by the refusal first, say) writes nothing more.
  f.PutRecord("USERS", 3, LogoffFixture::CallerRecord("JOHN SMITH", 20));
  ::remove((f.dir / "STATS.TXT").c_str());
  // The old record was put back and the statistics file removed just before, so a second save
  // would show as level 0 or as a new file. FinalSaveDone from the first pass prevents both.
  AfterCallSummary(f.node);
  EXPECT_EQ(f.RecordOf("USERS", 3).UserRecSecurity(), 20);
  EXPECT_FALSE(f.StatisticsWritten());
}

// The changed city would give away a write, so equal bytes mean that the record was left alone.
TEST(AfterCall, RefusedCallerWhoNeverLoggedOnIsNotSaved) {
  AfterCallFixture f;
  f.node.cycle.caller.LogonCompleted = false;
  f.node.cycle.caller.CityText = "ELSEWHERE";
  AfterCallSummary(f.node);
  EXPECT_EQ(f.RecordOf("USERS", 3).bytes(), LogoffFixture::CallerRecord("JOHN SMITH", 20).bytes());
  EXPECT_FALSE(f.StatisticsWritten());
}

// The recycle goes through the hang-up and the idle record as after a call, but its own line is
// the only one in the log.
TEST(AfterCall, NoCallsRecyclesWithoutASummary) {
  AfterCallFixture f;
  EXPECT_EQ(NoCallsRecycle(f.node), Entry::StartCycle);
  EXPECT_EQ(f.LogEvents(), std::vector<std::string>{"No calls.  Recycling."});
  EXPECT_TRUE(f.Hung());
  EXPECT_EQ(f.NodeRecordOnDisk().Text(57, 1), "I");
}

// A sysop at the local console passes through the same chain, but the modem must not notice: no
// output, no DTR drop and the port still open. The tune is played all the same.
TEST(Logoff, ConsoleSessionOnAModemNode) {
  AfterCallFixture f;
  f.node.cycle.core.LocalSession = true;
  f.node.cycle.caller.SysopFlag = true;
  f.node.cycle.core.LogoffChosen = true;
  EXPECT_EQ(LogoffSequence(f.node), Entry::EndSession);
  EXPECT_EQ(f.Run(Entry::EndSession), Entry::StartCycle);
  // No "Logged off" line, no summary for the sysop, the port never touched.
  EXPECT_EQ(f.LogEvents(), std::vector<std::string>{});
  EXPECT_EQ(f.port->output(), "");
  EXPECT_EQ(f.port->dtrDrops, 0);
  EXPECT_TRUE(f.port->opened);
  EXPECT_EQ(f.node.cycle.terminal.LastTunePlayed, 4);
  EXPECT_EQ(f.NodeRecordOnDisk().Text(57, 1), "I");
}

TEST(Logoff, GoodbyeCommandChoices) {
  struct Row {
    const char* typed;
    Entry next;
    bool chosen;
    std::vector<std::string> events;
    bool loggedOff;  // and the tune played
    const char* said;
  };
  // Only G leads out of the call. A goes back to the commands with LogoffChosen off. B opens the
  // bank, Q leaves it and the menu asks again. After C the goodbye command is next once more, with
  // LogoffChosen already on and nothing logged yet.
  const Row rows[] = {
      {"A\r", Entry::CommandLoopTop, false, {}, false, ""},
      // The bank, then the menu again.
      {"B\rQ\rG\r", Entry::EndSession, true, {}, true, " mins left.  D)eposit, W)ithdraw"},
      // The comment (declined at its question); its exit 1 runs the logoff command again.
      {"C\rN\r", Entry::GoodbyeCommand, true, {}, false, ""},
      {"G\r", Entry::EndSession, true, {}, true, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    AfterCallFixture f;
    f.node.config.TimeBankMax = 10;
    f.port->QueueInput(row.typed);
    EXPECT_EQ(GoodbyeCommand(f.node), row.next);
    EXPECT_EQ(f.node.cycle.core.LogoffChosen, row.chosen);
    EXPECT_EQ(f.events, row.events);
    EXPECT_EQ(f.LogEvents(), row.loggedOff ? std::vector<std::string>{"Logged off"}
                                           : std::vector<std::string>{});
    EXPECT_TRUE(Has(f.port->output(), row.said));
    EXPECT_EQ(f.node.cycle.terminal.LastTunePlayed, row.loggedOff ? 4 : 0);
  }
}

// The sequence is entered at its clock step, which skips the choice. The order must be time on,
// logoff text, questionnaire. The caller's level is 20, under the 21 set for the questionnaire,
// and it is asked.
TEST(Logoff, LogoffTextQuestionnaireAndTune) {
  AfterCallFixture f;
  f.node.config.HelpFilePrefix = "C:\\HELP\\";
  f.node.config.LogoffQuestionnaireSecurity = 21;
  f.node.config.LogoffQuestionnaireName = "BYE";
  f.dir.MakeDir("HELP");
  f.dir.Write("HELP/XMSG20.HLP", "Goodbye from the logoff text\r\n");
  f.dir.Write("BYE", "BYE.ANS,0\r\n*The logoff questionnaire\r\n");
  const int64_t before = f.Elapsed();
  EXPECT_EQ(LogoffSequence(f.node, LogoffStep::ShowClock), Entry::EndSession);
  EXPECT_LT(f.port->output().find("Goodbye from the logoff text"),
            f.port->output().find("The logoff questionnaire"));
  EXPECT_EQ(f.node.cycle.terminal.LastTunePlayed, 4);
  EXPECT_LT(f.port->output().find("Time On:"), f.port->output().find("Goodbye from the logoff text"));
  EXPECT_EQ(f.Elapsed() - before, 2000);          // time to read the logoff text
  EXPECT_EQ(f.LogEvents(), std::vector<std::string>{"Logged off"});
}

// 120 seconds have passed of the 60 allowed, so the goodbye command never gets to ask for a
// choice. The waiting transfer results are processed first, then the caller is told the time is
// up, and the normal logoff with its goodbye follows.
TEST(Logoff, TimeRunsOutWithAnExternalTransferToProcess) {
  AfterCallFixture f;
  f.dir.Write("XFER1.DEF", "results\r\n");
  f.node.cycle.core.FileSectionCode = 2;
  f.node.cycle.core.SessionAllowedSeconds = 60;
  f.clock->Advance(120);
  EXPECT_EQ(f.Run(Entry::GoodbyeCommand), Entry::StartCycle);
  const std::string& seen = f.port->output();
  const std::size_t processing = seen.find("Processing files before logging off\r\n");
  const std::size_t noTime = seen.find("You have no time left\r\n");
  const std::size_t thanks = seen.find("Thanks for calling");
  EXPECT_LT(processing, noTime);
  EXPECT_LT(noTime, thanks);
  // A text that is not found gives npos, the largest value there is, so the comparison above would
  // hold without any thanks line. This check rules that out.
  EXPECT_NE(thanks, std::string::npos);
  EXPECT_EQ(f.node.cycle.core.FileSectionCode, 2);
  EXPECT_EQ(f.LogEvents()[0], "Time limit exceeded");
  EXPECT_EQ(f.LogEvents()[1], "Logged off");
  EXPECT_EQ(f.node.cycle.library.FileSubCommand, 4) << "the results processed";
  EXPECT_EQ(f.node.cycle.terminal.LastTunePlayed, 4);
  EXPECT_TRUE(f.Hung());
}

// The results file is there, but it is the time limit that starts the processing. With time left
// the function returns no next entry and the logoff simply goes on.
TEST(Logoff, TimeCheckWithTimeLeftDoesNothing) {
  AfterCallFixture f;
  f.dir.Write("XFER1.DEF", "results\r\n");
  EXPECT_EQ(ProcessTransfersAtLogoff(f.node), std::nullopt);
  EXPECT_FALSE(f.node.gone());
  EXPECT_EQ(f.port->output(), "");
}

struct EndCase {
  const char* name;
  bool carrierLost;
  bool timedOut;
  int16_t logoffChosen;
  const char* conference;
  Entry next;
};
// The case shows by its name in test output.
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndSessionFallBack : public ::testing::TestWithParam<EndCase> {};

// Running out of time in a subboard does not end the call: the caller falls back to the main board
// and can go on. A lost carrier, a silent keyboard or a chosen logoff ends it from the subboard as
// well.
TEST_P(EndSessionFallBack, SubboardTimeOrTheEndOfTheCall) {
  const EndCase& c = GetParam();
  AfterCallFixture f;
  MessageState& messages = f.node.cycle.messages;
  messages.SubboardFlag = true;
  f.node.cycle.conference.ConferenceName = c.conference;
  f.node.cycle.core.LogoffChosen = c.logoffChosen;
  f.t().TimedOut = c.timedOut;
  if (c.carrierLost) f.port->DropCarrier();
  f.clock->Advance(600);

  EXPECT_EQ(EndSession(f.node), c.next);

  // The expected next entry decides all the other checks. On a fall-back the message is sent, the
  // subboard flag is cleared, the main board is set as the next conference and the final save is
  // still to come.
  const bool fallBack = c.next == Entry::CommandLoopTop;
  EXPECT_EQ(Has(f.port->output(), std::string("Time limit exceeded in ") + c.conference + "\r\n"),
            fallBack);
  EXPECT_EQ(messages.SubboardFlag, !fallBack);
  EXPECT_EQ(f.node.cycle.conference.NextLinkedConference, fallBack ? "M" : "");
  // The subboard's record is saved either way; only the end of the call charges the time.
  EXPECT_EQ(f.RecordOf("USERS", 3).UserRecTimeUsed(), fallBack ? 0 : 10);
  EXPECT_EQ(f.node.cycle.caller.FinalSaveDone, !fallBack);
}

// The first row is the only fall-back, and each of the others changes one thing in it. MainBoard
// leaves SubboardFlag on and changes just the conference's name, so the flag by itself is not
// enough to fall back.
INSTANTIATE_TEST_SUITE_P(
    Table, EndSessionFallBack,
    ::testing::Values(
        EndCase{"SubboardTimeUp", false, false, 0, "SUB Subboard", Entry::CommandLoopTop},
        EndCase{"CarrierLostInSubboard", true, false, 0, "SUB Subboard", Entry::AfterCall},
        EndCase{"KeyboardTimeOut", false, true, 0, "SUB Subboard", Entry::AfterCall},
        EndCase{"LogoffChosen", false, false, -1, "SUB Subboard", Entry::AfterCall},
        EndCase{"MainBoard", false, false, 0, "MAIN", Entry::AfterCall}),
    [](const auto& param) { return std::string(param.param.name); });

// The flag has to be cleared before EndSession runs; otherwise a sleeping caller could be sent
// back to the main board instead of being disconnected.
TEST(Logoff, SleepDisconnectLeavesTheSubboard) {
  AfterCallFixture f;
  f.node.cycle.messages.SubboardFlag = true;
  EXPECT_EQ(SleepDisconnect(f.node), Entry::EndSession);
  EXPECT_FALSE(f.node.cycle.messages.SubboardFlag);
  EXPECT_EQ(f.LogEvents(), std::vector<std::string>{"Sleep Disconnect"});
}

TEST(Logoff, MarkedFilesWarning) {
  struct Row {
    const char* typed;
    bool download;
  };
  // An empty line counts as Y, the default shown in brackets. N declines, and so does any other
  // letter tried here, such as q.
  for (const Row& row : {Row{"\r", true}, Row{"y\r", true}, Row{"N\r", false}, Row{"q\r", false}}) {
    SCOPED_TRACE(row.typed);
    AfterCallFixture f;
    f.t().EmphasisColor = "<e>";
    f.t().NormalColor = "<n>";
    TerminalState& t = f.t();
    // Answers stacked after the goodbye command wait behind the warning.
    t.InputWords[1] = "G";
    // Without protection this stacked Y would answer the warning in the caller's place. The
    // question has to wait for a typed line.
    t.InputWords[2] = "Y";
    t.WordIndex = 1;
    t.WordLimit = 1;
    f.port->QueueInput(row.typed);
    MarkedFilesWarning(f.node);
    EXPECT_TRUE(Has(f.port->output(), "<e>You have Files MARKED for Download.<n>"));
    EXPECT_EQ(std::count(f.port->output().begin(), f.port->output().end(), '\a'), 2);
    EXPECT_TRUE(Has(f.port->output(), "Download before exiting [Y],N "));
    // Accepting sets the file section's sub-command to 10; declining leaves it at 0.
    EXPECT_EQ(f.node.cycle.library.FileSubCommand, row.download ? 10 : 0);
    if (row.download) {
      EXPECT_EQ(t.InputWords[2], "Y");  // the stacked answers are back
    }
  }
}

}  // namespace
}  // namespace morv
