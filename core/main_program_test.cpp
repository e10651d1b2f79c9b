/*
 * Checks the call cycle by driving its entries against a board fixture: a run goes from one entry
 * to a chosen later one, the test then changes node state, and a single RunEntry call shows where
 * control goes next. Most start a node with "1 LOCAL", which needs no line and reaches the logon's
 * name entry without waiting for a call. The last two use the same start to check command lookup
 * and security levels.
 */
#include "core/main_program.h"

#include <gtest/gtest.h>

#include "core/command_lookup.h"
#include "core/node.h"
#include "core/node_record.h"
#include "core/section_prompts.h"
#include "tests/support/board_fixture.h"

namespace morv {
namespace {

TEST(CallCycle, LocalNodeGoesFromStartToTheConsoleSession) {
  BoardFixture b("1 LOCAL");
  EXPECT_EQ(b.Run(Entry::StartUpOnce, Entry::LogonNameEntry),
            Entry::LogonNameEntry);
  // LOCAL makes the port COM0, NodeSetup takes that for a local-only node, and StartConsoleSession
  // then sets the speed code of -9. Node 1 has record 2.
  EXPECT_TRUE(b.node.cycle.core.LocalSession);
  EXPECT_TRUE(b.node.cycle.core.LocalOnlyNode);
  EXPECT_EQ(b.node.cycle.core.NodeRecordNumber, 2);
  EXPECT_EQ(b.node.cycle.core.MainBoardName, "MAIN");
  EXPECT_EQ(b.node.cycle.terminal.SpeedCode, -9);
}

TEST(CallCycle, ANewCycleKeepsNothingOfTheLastCall) {
  BoardFixture b("1 LOCAL");
  b.Run(Entry::StartUpOnce, Entry::LogonNameEntry);
  // Planted leftovers, one for each kind of state that StartCycle must clear: caller, terminal,
  // error code and configuration. The 999 must give way to the value read again from the file.
  b.node.cycle.caller.CallerName = "JOHN DOE";
  b.node.cycle.terminal.TypeAhead = "G";
  b.node.cycle.ErrorCode = 53;
  b.node.config.SessionMinutes = 999;
  // The node record is what outlasts a call: the sysop's switch survives.
  UpdateNodeRecord(b.node, [](NodeRecord& r) { r.SetSysopAvailable(-1); });

  EXPECT_EQ(b.Run(Entry::StartCycle, Entry::LogonNameEntry),
            Entry::LogonNameEntry);
  EXPECT_EQ(b.node.cycle.caller.CallerName, "");
  EXPECT_EQ(b.node.cycle.terminal.TypeAhead, "");
  EXPECT_EQ(b.node.cycle.ErrorCode, 0);
  EXPECT_NE(b.node.config.SessionMinutes, 999);
  EXPECT_TRUE(b.node.cycle.core.SysopAvailable);
}

TEST(CallCycle, ScheduledEventAtCycleStart) {
  // With the event at 23:30, the rows cover a time inside the window, one too close to midnight,
  // one where the event already ran that day, and one a second too early.
  struct Case {
    int hour, minute, second;
    bool ranToday;
    bool due;
  } cases[] = {
      {23, 45, 0, false, true},
      {23, 59, 30, false, false},
      {23, 45, 0, true, false},
      {23, 29, 59, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + ":" +
                 std::to_string(c.second) + (c.ranToday ? " ran today" : ""));
    BoardFixture b("1 LOCAL");
    LocalTime now = b.clock->Now();
    now.hour = c.hour;
    now.minute = c.minute;
    now.second = c.second;
    b.clock->SetLocalTime(now);
    ASSERT_EQ(b.Run(Entry::StartUpOnce, Entry::NodeSetup), Entry::NodeSetup);
    if (c.ranToday) {
      UpdateNodeRecord(b.node, [&](NodeRecord& r) {
        r.SetLastEventDate(DosDate{now.year, now.month, now.day});
      });
    }
    Entry next = b.Run(Entry::StartCycle, Entry::NodeSetup);
    ASSERT_EQ(next, Entry::NodeSetup);
    // Set only after StartCycle has run, because that step resets the configuration and would lose
    // the value. NodeSetup is then run directly.
    b.node.config.EventTime = 2330;  // as if the configuration said so
    next = RunEntry(b.node, Entry::NodeSetup);
    // Only the choice of the event counts; when none is due, another next entry is accepted.
    EXPECT_EQ(next == Entry::RunEventAndEnd, c.due) << EntryName(next);
  }
}

TEST(CallCycle, NegativeModesGoWhereTheyBelong) {
  BoardFixture b("1 LOCAL");
  // The rows for -4, -5, -8 and -10 have no case of their own and prove the default. One board
  // serves the whole table, since the dispatch depends on nothing but ModeWord.
  const struct {
    int16_t mode;
    Entry next;
  } table[] = {
      {-1, Entry::EndSession},   {-2, Entry::PageOperatorChat}, {-3, Entry::AnswerAgain},
      {-4, Entry::ProgramEnd},   {-5, Entry::ProgramEnd},       {-6, Entry::ForcedOff},
      {-7, Entry::LogonDenied},  {-8, Entry::ProgramEnd},       {-10, Entry::ProgramEnd},
  };
  for (const auto& row : table) {
    b.node.cycle.ModeWord = row.mode;
    EXPECT_EQ(RunEntry(b.node, Entry::NegativeModeDispatch), row.next) << row.mode;
    EXPECT_EQ(b.node.cycle.core.CommandNumber, -row.mode);
  }
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

TEST(CallCycle, ABadRecordNumberInTheMessagePartKeepsTheMessageBase) {
  BoardFixture b("1 LOCAL");
  ASSERT_EQ(b.Run(Entry::StartUpOnce, Entry::LogonNameEntry), Entry::LogonNameEntry);
  // The whole file is compared afterwards, so a shortened or rewritten message base fails the test
  // even if the next entry is right.
  const std::string before = b.dir.Read("MESSAGES");
  b.node.cycle.LineMarker = 1905;
  b.node.cycle.ErrorCode = 63;
  // The caller goes back to the main board: the node set-up runs again.
  EXPECT_EQ(RunEntry(b.node, Entry::MainErrorBlock), Entry::ReenterNodeSetup);
  EXPECT_EQ(b.dir.Read("MESSAGES"), before);
}

TEST(CallCycle, ASubboardSwitchThatWouldEndTheProgramEndsTheCallInstead) {
  BoardFixture b("1 LOCAL");
  ASSERT_EQ(b.Run(Entry::StartUpOnce, Entry::LogonNameEntry), Entry::LogonNameEntry);
  // The subboard's message file is empty: at a cycle start that ends the program.
#include "core/section_prompts.h"
#include "tests/support/board_fixture.h"
  b.node.config.MessagesFileName = "C:\\SUBBOARD";
  b.node.cycle.core.commandLine.NodeOwnConfigName = b.node.cycle.core.ConfigFileOpenName;
  // NodeSetup itself answers ConfigMissingExit for the empty file; only the ReenterNodeSetup case
  // turns that into EndSession. Running Entry::NodeSetup here would not show the difference.
  EXPECT_EQ(RunEntry(b.node, Entry::ReenterNodeSetup), Entry::EndSession);
}

TEST(CallCycle, ALibraryDriveInTheConfigurationOpensTheLibrarySection) {
  // LIBR's "A" is the library archive only with a library drive; without one it stands for
  // MAIN's questionnaires (free search) or nothing (restricted search).
  for (const bool library : {false, true}) {
    SCOPED_TRACE(library ? "library drive C:" : "no library drive");
    BoardFixture b("1 LOCAL");
    b.SetConfig({{167, library ? "\"C:\"" : "\"\""}});  // position 167: the library drive
    ASSERT_EQ(b.Run(Entry::StartUpOnce, Entry::LogonNameEntry), Entry::LogonNameEntry);
    EXPECT_EQ(b.node.config.LibraryDrive, library ? "C:" : "");
    for (const bool restricted : {false, true}) {
      // -1 stands for true, as in BASIC. The restriction matters only without a library drive: "A"
      // then finds nothing, which is 0, while the free search goes on to MAIN.
      b.node.config.RestrictCommandSearch = restricted ? -1 : 0;
      b.node.cycle.core.SectionNumber = LibrarySection;
      SetSectionPrompts(b.node);
      b.node.cycle.core.CommandWord = "A";
      const int16_t expected = library      ? command::LibraryArchive
                               : restricted ? 0
                                            : command::Questionnaires;
      EXPECT_EQ(LookUpCommand(b.node, b.node.cycle.core.SectionStart), expected)
          << (restricted ? "restricted" : "free");
    }
  }
}

TEST(SampleBoard, SysopCommandsNeedTheSysopLevel) {
  // A new caller must never reach user maintenance or the remote shell.
  BoardFixture b("1 LOCAL");
  ASSERT_EQ(b.Run(Entry::StartUpOnce, Entry::LogonNameEntry), Entry::LogonNameEntry);
  const NodeConfig& c = b.node.config;
  // Without this the equality below would prove little: commands at the sysop level would still be
  // open to new callers if that level were no higher than theirs.
  ASSERT_GT(c.SysopSecurity, c.NewUserSecurity);
  // Walks the command numbers themselves, both ends included, so a command numbered between these
  // two is checked without being listed.
  for (int16_t number = command::ShowComments; number <= command::RemoteDos; ++number) {
    EXPECT_TRUE(IsSysopCommand(b.node, number)) << number;
    EXPECT_EQ(c.CommandSecurity[number], c.SysopSecurity) << "command " << number;
  }
}

}  // namespace
}  // namespace morv
