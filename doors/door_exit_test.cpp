/*
 * Drives a call out of the node and back again, checking the files and state in between. The
 * fixture's helper turns the expected ProgramExit into a value, and the exit tests then compare
 * the node record, restore file, marked list and script byte for byte. The restore tests swap in
 * an empty CycleState but keep the configuration and directory, so a value that returns came from
 * one of those. Before RestoreSessionAfterDoor they must set the message file names, record number
 * and ResumingSession again and open the log and message file. The remaining tests run a script
 * under /bin/sh, match hand-over strings and end a call whose caller has gone.
 */
#include "doors/door_exit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/callers_log.h"
#include "core/node.h"
#include "messages/message_file.h"
#include "platform/child_process.h"
#include "core/node_record.h"
#include "core/program_exit.h"
#include "tests/support/logoff_fixture.h"
#include "tests/support/message_fixture.h"
#include "tests/support/pty_process.h"

namespace morv {
namespace {

// JOHN SMITH on node 1 of a board with a message file of four node records, on line at
// 2400 bps (speed code -4), leaving for a door.
struct ExitFixture : LogoffFixture {
  fixtures::MessageFileFixture messages{4};

  ExitFixture() {
    // The name has to be in the record before WriteTo puts the file on disk; record 2 is node 1's,
    // the same number NodeRecordNumber gets below.
    fixtures::PutAt(messages.record(2), 1, "JOHN SMITH");  // as the logon left it
    messages.WriteTo(dir / "MESSAGES");
    node.cycle.messages.MainMessageFileName = "MESSAGES";
    node.cycle.messages.MessageFileName = "MESSAGES";
    node.cycle.core.NodeRecordNumber = 2;
    node.config.NodeCount = 4;
    node.config.ExitBatchFileName = "DOOR1.BAT";
    node.config.ExitBatchReturnLine = "exec morv-pc 1";
    node.config.DoorDefinitionFileName = "DOORS.DEF";
    node.config.MainMenuFile = "C:\\MENUS\\MAIN.MNU";
    WriteUsers("USERS", 4, {{2, CallerRecord("JOHN SMITH", 20)}});
    LogOn(2);
    // The exit stamp comes from this time as month, day, year, hour and minute, 1217262105; the
    // nine seconds do not appear in it.
    clock->SetLocalTime(2026, 12, 17, 21, 5, 9);
    node.cycle.caller.CallerLastName = "SMITH";
    TerminalState& t = node.cycle.terminal;
    t.SpeedCode = -4;
    t.EightBitLine = false;
    t.GraphicsMode = 2;
    t.LogonTimeText = "20:41:07";
    t.CurrentMenuFile = "C:\\MENUS\\FILES.MNU";
    t.ErrorCorrectingLink = true;
    node.cycle.core.UncountedSeconds = 150;
    node.cycle.core.SectionNumber = 3;
    // Longer than the eight columns it goes to, and with a blank inside: the record keeps SALES
    // padded to eight, not SALES TE, and the restore gives back SALES.
    node.cycle.conference.ConferenceName = "SALES TEAM";
    node.cycle.library.UsedProtocolCode = "Z";
    node.cycle.library.MarkedFiles = "GAMES.ZIP\rMODEMS.TXT\r";
    node.cycle.doors.CurrentDoorName = "GAME";
  }

  // The exit, which must leave the node.
  ProgramExit Exit(const std::vector<std::string>& lines) {
    try {
      ExitToBatchFile(node, lines);
    } catch (const ProgramExit& exit) {
      return exit;
    }
    // ADD_FAILURE does not stop the test, so an empty ProgramExit is returned and the checks after
    // it still run.
    ADD_FAILURE() << "the exit returned";
    return {};
  }
  // Read from the disk, not from the record buffer, since only what reached the file survives the
  // exit. Records are 128 bytes, so record 2 starts at offset 128.
  std::string NodeRecordBytes() const { return dir.Read("MESSAGES").substr(128, 128); }
};

TEST(DoorExit, NodeRecordColumnsRestoreLinesAndMarkedFiles) {
  ExitFixture f;
  const int64_t before = f.clock->MonotonicMillis();
  const ProgramExit exit = f.Exit({"COMMAND /C run-it", "exec morv-pc 1"});
  EXPECT_EQ(exit.kind, ExitKind::BatchFile);
  EXPECT_EQ(f.clock->MonotonicMillis() - before, 5000);  // 9 + speed code -4
  EXPECT_EQ(exit.batchFile, f.dir / "DOOR1.BAT");

  const std::string record = f.NodeRecordBytes();
  // Takes columns counted from 1 with both ends included, as the record layout is described:
  // columns(40, 47) is substr(39, 8).
  auto columns = [&](int first, int last) { return record.substr(first - 1, last - first + 1); };
  EXPECT_EQ(columns(1, 10), "JOHN SMITH");
  EXPECT_EQ(columns(40, 47), "-1 0 4 0");  // resuming, 7-bit, speed code -4, not upper case
  EXPECT_EQ(columns(52, 56), "0 2 0");
  EXPECT_EQ(columns(65, 67), std::string("\x14\x29\x07", 3));  // 20:41:07
  EXPECT_EQ(columns(72, 75), " 00Z");
  // Only the menu's bare name is kept, padded to eight; its folder and extension are not in these
  // columns, yet the restore must return the full path.
  EXPECT_EQ(columns(91, 104), "-1FILES    0 0");
  EXPECT_EQ(columns(105, 112), "SALES   ");
  // The explicit length keeps the zero byte, which would otherwise end the literal. The minutes
  // are stored low byte first.
  EXPECT_EQ(columns(113, 114), std::string("\x02\x00", 2));  // 150 s: 2.5 min, to even
  EXPECT_EQ(columns(115, 128), "0  3121726" "2105");
  EXPECT_EQ(exit.resume, "1,,121726" "2105");

  EXPECT_EQ(f.dir.Read("DRST1.DEF"),
            " 0\r\n\r\n\r\n" + f.node.cycle.caller.MainLastOnText + "\r\n20:41:07\r\n 2\r\n\r\n 0\r\n\r\n 0\r\n 0\r\n 0\r\n 0\r\n\r\n"
            " 0\r\n .78\r\n\r\n\r\n 0\r\n 0\r\n 0\r\n 0\r\n 0\r\n\r\n 0\r\n 0\r\n 0\r\nGAME\r\n");
  EXPECT_EQ(f.dir.Read("MARK1.LST"), "GAMES.ZIP\rMODEMS.TXT\r\r\n");
  // The parentheses keep the cd and exec in a subshell, so the return line still runs afterwards
  // in the script's own directory. The door reads and writes descriptor 3, the caller's line.
  EXPECT_EQ(f.dir.Read("DOOR1.BAT"),
            "#!/bin/sh\n(cd '" + f.dir.path() + "' && exec /bin/sh -c 'run-it') <&3 >&3\n"
            "exec morv-pc 1\n");
  // The exit's save charged nothing of this call.
  EXPECT_TRUE(f.node.cycle.core.ResumingSession);
}

TEST(DoorExit, SysopLocalSessionAndLongerUncountedTime) {
  ExitFixture f;
  f.node.cycle.caller.SysopSessionFlag = true;
  f.node.cycle.core.LocalSession = true;
  f.node.cycle.terminal.SpeedCode = -9;
  f.node.cycle.core.UncountedSeconds = 210;
  const int64_t before = f.clock->MonotonicMillis();
  const ProgramExit exit = f.Exit({"COMMAND /C run-it", "exec morv-pc 1"});
  EXPECT_EQ(f.clock->MonotonicMillis() - before, 0);  // speed code -9: no wait
  const std::string record = f.NodeRecordBytes();
  // The name field is 31 columns wide and is blanked to its end, so nothing of JOHN SMITH shows
  // behind SYSOP.
  EXPECT_EQ(record.substr(0, 31), "SYSOP" + std::string(26, ' '));
  EXPECT_EQ(record.substr(100, 2), "\r\r");
  // 210 s is 3.5 minutes and becomes 4, while 2.5 became 2 in the test above: together they pin
  // rounding to even, not up or down.
  EXPECT_EQ(record.substr(112, 2), std::string("\x04\x00", 2));
  EXPECT_EQ(exit.resume, "1,,121726" "2105");
  // A local call's programs have the console, not the line.
  EXPECT_EQ(f.dir.Read("DOOR1.BAT"),
            "#!/bin/sh\n(cd '" + f.dir.path() + "' && exec /bin/sh -c 'run-it')\nexec morv-pc 1\n");
}

TEST(DoorExit, TheRestoreTakesTheCallBack) {
  ExitFixture f;
  f.Exit({"COMMAND /C run-it", "exec morv-pc 1"});
  f.dir.Write("DOORS.DEF", "GAME,0,,X,GAME.BAT,Y,GAMERET.TXT,30,100,,S\r\n");

  // The node started again: a fresh cycle, the same board.
  f.node.cycle = CycleState{};
  CycleState& cycle = f.node.cycle;
  cycle.messages.MainMessageFileName = cycle.messages.MessageFileName = "MESSAGES";
  cycle.core.NodeRecordNumber = 2;
  cycle.core.ResumingSession = true;
  OpenCallersLog(f.node);
  OpenMessageFile(f.node);
  RestoreSessionAfterDoor(f.node);

  EXPECT_EQ(cycle.caller.CallerName, "JOHN SMITH");
  EXPECT_EQ(cycle.caller.CallerFirstName, "JOHN");
  EXPECT_EQ(cycle.core.CommandWord, "JOHN");
  EXPECT_EQ(cycle.caller.CallerRecordNumber, 2);
  EXPECT_EQ(cycle.terminal.SpeedCode, -4);
  EXPECT_EQ(cycle.terminal.ConnectSpeed, 2400);
  EXPECT_FALSE(cycle.terminal.EightBitLine);
  EXPECT_EQ(cycle.terminal.LogonTimeText, "20:41:07");
  // Seconds since midnight: 72000 + 2460 + 7 = 74467.
  EXPECT_EQ(cycle.core.SessionStartTimer, 20 * 3600 + 41 * 60 + 7);
  // The record holds whole minutes, so the 150 s that left come back as 2 minutes and the odd 30 s
  // are lost.
  EXPECT_EQ(cycle.core.UncountedSeconds, 120);
  EXPECT_EQ(cycle.core.SectionNumber, 3);
  EXPECT_EQ(cycle.terminal.CurrentMenuFile, "C:\\MENUS\\FILES.MNU");
  EXPECT_TRUE(cycle.terminal.MenuMode);
  EXPECT_EQ(cycle.conference.NextLinkedConference, "SALES");
  EXPECT_EQ(cycle.library.UsedProtocolCode, "Z");
  EXPECT_EQ(cycle.library.MarkedFiles, "GAMES.ZIP\rMODEMS.TXT\r");
  EXPECT_FALSE(f.dir.Exists("MARK1.LST"));
  EXPECT_TRUE(f.dir.Exists("DRST1.DEF"));  // the next exit overwrites it
  EXPECT_EQ(cycle.doors.CurrentDoorName, "GAME");
  EXPECT_TRUE(cycle.core.ResumeWithoutPassword);
  EXPECT_EQ(cycle.doors.DoorReturnFile, "GAMERET.TXT");
  EXPECT_TRUE(cycle.doors.RestoredRecordLoaded);
  // The exit wrote -1 in these columns to mark a call to resume; the restore replaces the mark in
  // the buffer.
  EXPECT_EQ(cycle.messages.MessageRecordBuffer.Text(40, 2), "00");
}

TEST(DoorExit, AShortOrMissingRestoreFileKeepsTheStartValues) {
  ExitFixture f;
  f.Exit({"COMMAND /C run-it", "exec morv-pc 1"});
  struct Case {
    const char* name;
    const char* file;  // nullptr: none
    int record;
    bool loaded;
  };
  // The sixth line decides whether a user record is loaded: 2 loads it, while 0 or no file leaves
  // the caller with a name but no record.
  for (const Case& c : {Case{"missing", nullptr, 0, false},
                        Case{"six lines", " 0\r\nsummary\r\n|x\r\n\r\n20:41:07\r\n 2\r\n", 2, true},
                        Case{"record 0", " 0\r\n\r\n\r\n\r\n\r\n 0\r\n", 0, false}}) {
    SCOPED_TRACE(c.name);
    // The exit, or the case before, left a restore file here; without the removal the missing case
    // would find one.
    std::filesystem::remove(f.dir / "DRST1.DEF");
    if (c.file != nullptr) f.dir.Write("DRST1.DEF", c.file);
    f.node.cycle = CycleState{};
    CycleState& cycle = f.node.cycle;
    cycle.messages.MainMessageFileName = cycle.messages.MessageFileName = "MESSAGES";
    cycle.core.NodeRecordNumber = 2;
    cycle.core.ResumingSession = true;
    OpenCallersLog(f.node);
    OpenMessageFile(f.node);
    RestoreSessionAfterDoor(f.node);
    EXPECT_EQ(cycle.caller.CallerName, "JOHN SMITH");  // from the node record
    EXPECT_EQ(cycle.caller.CallerRecordNumber, c.record);
    EXPECT_EQ(cycle.doors.RestoredRecordLoaded, c.loaded);
    // The short files end long before this value, so it must equal that of a freshly built
    // TransferState.
    EXPECT_EQ(cycle.library.transfer.TransferEfficiency, TransferState{}.TransferEfficiency);
    EXPECT_TRUE(cycle.doors.CurrentDoorName.empty());
    if (c.file != nullptr) {
      EXPECT_EQ(cycle.core.CallSummaryText, std::string(c.record > 0 ? "summary" : ""));
    }
  }
  EXPECT_TRUE(f.LogHolds("No DRST1.DEF"));
  EXPECT_TRUE(f.LogHolds("DRST1.DEF short:  6 of 28 lines"));
}

TEST(DoorExit, ValuesInTheBatchAreQuoted) {
  ExitFixture f;
  f.node.cycle.core.LocalSession = true;  // the script runs here without a line
  // Holds a redirection, a pipe, a command separator, both forms of command substitution and a
  // lone single quote, which would close a plainly quoted word.
  const std::string city = "a>b|touch pwned;`touch pwned2`$(touch pwned3)'";
  const std::string script = ExitBatchScript(
      f.node, {"CLS", "ECHO JOHN SMITH from " + city, "COMMAND /C printf %s " + ShellQuote(city),
               "ECHO OFF", "CTTY COM1", "printf end"});
  f.dir.Write("X.SH", script);
  int code = -1;
  const std::string out = CommandOutput("cd '" + f.dir.path() + "' && /bin/sh X.SH </dev/null", &code);
  EXPECT_EQ(code, 0) << script;
  EXPECT_NE(out.find("JOHN SMITH from " + city + "\n"), std::string::npos) << out;
  // printf adds no newline, so the return line's output follows the city directly; this also shows
  // that ECHO OFF and CTTY print nothing in between.
  EXPECT_NE(out.find(city + "end"), std::string::npos) << out;
  // Each name is a file the shell would have created had it acted on part of the city: b through
  // the redirection, the others through touch.
  for (const char* made : {"b", "pwned", "pwned2", "pwned3"}) EXPECT_FALSE(f.dir.Exists(made)) << made;
}

TEST(DoorExit, HandOverMatchesOnlyItsOwnExit) {
  ExitFixture f;
  f.node.cycle.core.commandLine.NodeText = "1";
  EXPECT_TRUE(HandOverMatches(f.node, "1,,1217262105", "1217262105", true));
  EXPECT_FALSE(HandOverMatches(f.node, "2,,1217262105", "1217262105", true));
  // One minute off in the stamp is enough to refuse, so a variable left from an earlier exit does
  // not match.
  EXPECT_FALSE(HandOverMatches(f.node, "1,,1217262104", "1217262105", true));
  EXPECT_FALSE(HandOverMatches(f.node, "", "1217262105", true));
  // Node and stamp are right, but a console session must come with an empty device field.
  EXPECT_FALSE(HandOverMatches(f.node, "1,/dev/null,1217262105", "1217262105", true));
  // A line call needs the line on descriptor 3.
  EXPECT_FALSE(HandOverMatches(f.node, "1,/dev/ttyS0,1217262105", "1217262105", false));
}

TEST(DoorExit, AResumedCallerGoneAtTheRestartIsChargedAsACall) {
  ExitFixture f;
  f.node.cycle.doors.RestoredRecordLoaded = true;
  EndResumedCallWithoutCaller(f.node);
  EXPECT_FALSE(f.node.cycle.core.ResumingSession);
  EXPECT_TRUE(f.node.cycle.caller.LogonCompleted);
  EXPECT_TRUE(f.LogHolds("Caller gone at the return from GAME"));
  f.node.cycle.doors.RestoredRecordLoaded = false;
  // The first call set this flag, so it is cleared by hand; otherwise the last check could not
  // tell whether the second call set it.
  f.node.cycle.caller.LogonCompleted = false;
  EndResumedCallWithoutCaller(f.node);
  EXPECT_FALSE(f.node.cycle.caller.LogonCompleted);  // no record read: nothing to save
}

}  // namespace
}  // namespace morv
