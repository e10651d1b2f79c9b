/*
 * Drives the sysop keys and the automatic page against fake consoles, ports and scratch
 * directories, then checks the node state, the screen and what reached the caller. Key tests take
 * one of two routes: queue a raw key and let HandleSysopKey decode and filter it, or call
 * RunSysopKey with the number and skip that filter. Page tests write a list file, set the caller's
 * name, level or newness, and call CheckSysopNotifyList. The actions change shared node state, so
 * table-driven tests build a fresh fixture for each row.
 */
#include "callers/sysop_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/logoff_menu.h"
#include "core/node.h"
#include "terminal/output.h"
#include "tests/support/board_fixture.h"
#include "tests/support/logoff_fixture.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

std::string Key(int scan) { return FakeConsole::Extended(scan); }

// Two scan codes may share one key number: 141 and 132 both give 18, 145 and 118 both give 19. The
// last two rows, 69 and 71, are extended keys without an action, which must give 0 just as
// ordinary characters do.
TEST(SysopKeys, ScanCodesGiveTheKeyNumbers) {
  const struct {
    int scan;
    int number;
  } rows[] = {{59, 1},   {68, 10},  {117, 11}, {73, 12}, {72, 13}, {80, 14},
              {81, 15},  {75, 16},  {77, 17},  {141, 18}, {132, 18}, {145, 19},
              {118, 19}, {115, 20}, {116, 21}, {79, 22}, {94, 23}, {113, 24},
              {69, 0},   {71, 0}};
  for (const auto& row : rows) EXPECT_EQ(SysopKeyNumber(Key(row.scan)), row.number) << row.scan;
  EXPECT_EQ(SysopKeyNumber("A"), 0);
  EXPECT_EQ(SysopKeyNumber(";"), 0);  // the scan code's byte alone is an ordinary key
}

// While the node waits for a call, a key that works on a caller is still decoded and its number
// returned, but its action is withheld. The level 10 and the 600 seconds are there to show this:
// an Up that acted would make the level 11. F6 concerns the node itself and so still works.
TEST(SysopKeys, WhileWaitingOnlyTheNodeKeysAct) {
  for (int scan : {66, 68, 117, 72, 77, 113}) {  // F8, F10, Ctrl-End, Up, Right, Alt-F10
    TerminalFixture f;
    f.node.cycle.core.WaitingForCall = true;
    f.node.cycle.caller.CallerSecurity = 10;
    f.node.cycle.core.SessionAllowedSeconds = 600;
    f.console->QueueKey(Key(scan));
    // The expected number comes from SysopKeyNumber, so this checks that the key was recognised
    // and consumed, while the lines below check that it did nothing.
    EXPECT_EQ(HandleSysopKey(f.node), SysopKeyNumber(Key(scan)));
    EXPECT_EQ(f.node.cycle.ModeWord, 1);
    EXPECT_EQ(f.node.cycle.caller.CallerSecurity, 10);
    EXPECT_EQ(f.node.cycle.core.SessionAllowedSeconds, 600);
  }
  TerminalFixture f;
  f.node.cycle.core.WaitingForCall = true;
  f.console->QueueKey(Key(64));  // F6 acts
  EXPECT_EQ(HandleSysopKey(f.node), 6);
  EXPECT_TRUE(f.node.cycle.core.SysopAvailable);
}

// The key is swallowed, not passed on: the result is 0 and KeyPressed is empty, so the caller's Up
// neither raises the level nor turns up later as typed input.
TEST(SysopKeys, ALocalCallerWhoIsNotTheSysopHasNoKeys) {
  TerminalFixture f;
  f.node.cycle.core.LocalSession = true;
  f.node.cycle.caller.CallerSecurity = 10;
  f.console->QueueKey(Key(72));
  EXPECT_EQ(HandleSysopKey(f.node), 0);
  EXPECT_EQ(f.t().KeyPressed, "");
  EXPECT_EQ(f.node.cycle.caller.CallerSecurity, 10);
}

// A step that would cross a bound is refused whole, not cut down to fit. The steps seen here are
// 60 seconds for key 16 and 300 for keys 20 and 21.
TEST(SysopKeys, TimeKeysStopAtTheirBounds) {
  TerminalFixture f;
  CoreState& core = f.node.cycle.core;
  core.SessionAllowedSeconds = 150;
  core.SessionElapsedSeconds = 0;
  // The first press takes 150 to 90; the next two would lead to 30 and are refused.
  for (int i = 0; i < 3; ++i) RunSysopKey(f.node, 16);
  EXPECT_EQ(core.SessionAllowedSeconds, 90);
  EXPECT_EQ(core.MinutesLeft, 2);  // 1.5 rounds to the even 2
  core.SessionAllowedSeconds = 400;
  // 400 less 300 leaves 100; the second press would go below zero, so it changes nothing.
  RunSysopKey(f.node, 20);
  RunSysopKey(f.node, 20);
  EXPECT_EQ(core.SessionAllowedSeconds, 100);
  core.SessionAllowedSeconds = 86280;
  f.node.cycle.caller.Limits.TimeLockSeconds = 30;
  // Nothing is added at 86280, so the time lock of 30 seconds stays as well. The lock is cleared
  // only when the increase really happens, as the next case shows.
  RunSysopKey(f.node, 17);
  EXPECT_EQ(core.SessionAllowedSeconds, 86280);
  EXPECT_EQ(f.node.cycle.caller.Limits.TimeLockSeconds, 30);
  core.SessionAllowedSeconds = 86039;
  // 86039 plus 300 is 86339, which is still accepted; together with the refusal above this pins
  // the upper bound closely.
  RunSysopKey(f.node, 21);
  EXPECT_EQ(core.SessionAllowedSeconds, 86339);
  EXPECT_EQ(f.node.cycle.caller.Limits.TimeLockSeconds, 0);  // an increase clears the lock
  core.SessionElapsedSeconds = 339;
  RunSysopKey(f.node, 21);
  EXPECT_EQ(core.SessionAllowedSeconds, 86339);
  // A refused step still leaves the minutes correct for the time used: 86339 less 339 is 86000
  // seconds, or 1433.3 minutes, rounded to 1433.
  EXPECT_EQ(core.MinutesLeft, 1433);
}

// Unlike the time keys, the level keys go as far as the 16-bit limit and stop there, so 32765
// becomes 32767 instead of wrapping to a negative level. Outside a conference the logon level and
// the main board's level follow the change.
TEST(SysopKeys, LevelKeysStopAtTheLimitsOfTheLevel) {
  TerminalFixture f;
  CallerState& caller = f.node.cycle.caller;
  caller.CallerSecurity = 32765;
  RunSysopKey(f.node, 18);
  EXPECT_EQ(caller.CallerSecurity, 32767);
  RunSysopKey(f.node, 13);
  EXPECT_EQ(caller.CallerSecurity, 32767);
  EXPECT_EQ(caller.CallerLogonLevel, 32767);
  EXPECT_TRUE(caller.SecurityChanged);
  caller.CallerSecurity = -32766;
  RunSysopKey(f.node, 19);
  EXPECT_EQ(caller.CallerSecurity, -32768);
  RunSysopKey(f.node, 14);
  EXPECT_EQ(caller.CallerSecurity, -32768);
  EXPECT_EQ(caller.MainBoardSecurity, -32768);

  // In a conference the main board's level stays.
  f.node.cycle.messages.MainMessageFileName = "MESSAGES";
  // Two different message file names are what mark the caller as being in a conference here; the
  // InConference flag is not set in this test.
  f.node.cycle.messages.MessageFileName = "SALESM.DEF";
  caller.CallerSecurity = 20;
  RunSysopKey(f.node, 13);
  EXPECT_EQ(caller.CallerSecurity, 21);
  EXPECT_EQ(caller.CallerLogonLevel, 21);
  EXPECT_EQ(caller.MainBoardSecurity, -32768);
}

// F8 is a toggle: the first press raises the level to the configured sysop level and sets
// SysopPrivilegesLent, and the second restores the caller's own 10 and clears the flag.
TEST(SysopKeys, PrivilegesAreLentAndGivenBack) {
  TerminalFixture f;
  CallerState& caller = f.node.cycle.caller;
  f.node.config.SysopSecurity = 100;
  caller.CallerSecurity = caller.CallerLogonLevel = 10;
  RunSysopKey(f.node, 8);
  EXPECT_EQ(caller.CallerSecurity, 100);
  EXPECT_TRUE(caller.SysopPrivilegesLent);
  RunSysopKey(f.node, 8);
  EXPECT_EQ(caller.CallerSecurity, 10);
  EXPECT_FALSE(caller.SysopPrivilegesLent);
}

// Follows a level from the key presses through the logoff save to the user record on disk. The
// caller starts at 20 and F8 lends 100, so a stored 100 would mean the loan had leaked into the
// record. In the third row, 8 then 13 gives 100 plus 1, and that 101 is kept.
TEST(SysopKeys, TheLevelF8LendsIsNeverStored) {
  const struct Row {
    std::vector<int> keys;
    int16_t stored;
  } rows[] = {
      {{13, 8}, 21},     // a level changed, then the privileges left on: the changed level
      {{13, 8, 8}, 21},  // the privileges given back
      {{8, 13}, 101},    // a level key while they are on makes that level the caller's own
      {{8}, 20},         // nothing changed: the record keeps its level
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.keys));
    LogoffFixture f;
    f.node.config.SysopSecurity = 100;
    f.WriteUsers("USERS", 4, {{3, LogoffFixture::CallerRecord("JOHN SMITH", 20)}});
    f.LogOn(3);
    // The logon level must equal the record's 20 before the keys run, so that the rows differ only
    // by the keys pressed.
    f.node.cycle.caller.CallerLogonLevel = f.node.cycle.caller.CallerSecurity;
    for (int key : row.keys) RunSysopKey(f.node, key);
    SaveCallerAtLogoff(f.node, true);
    EXPECT_EQ(f.RecordOf("USERS", 3).UserRecSecurity(), row.stored);
  }
}

// F6 changes a flag kept in the node's record of the message file. In a conference that record
// must not be written, so the sysop gets a status line message and the file stays byte for byte
// the same.
TEST(SysopKeys, InsideAConferenceTheRecordIsLeft) {
  TerminalFixture f;
  f.node.cycle.messages.InConference = true;
  f.console->QueueKey(Key(64));
  EXPECT_EQ(HandleSysopKey(f.node), 6);
  EXPECT_EQ(f.console->statusLine(), "Cannot change status during Conference!");

  BoardFixture b("1 LOCAL");
  ASSERT_EQ(b.Run(Entry::StartUpOnce, Entry::LogonNameEntry), Entry::LogonNameEntry);
  // The snapshot is taken after start-up, so whatever start-up itself wrote is not mistaken for
  // the work of F6.
  const std::string before = b.dir.Read("MESSAGES");
  b.node.cycle.messages.InConference = true;
  RunSysopKey(b.node, 6);
  EXPECT_EQ(b.dir.Read("MESSAGES"), before);
  // Back on the main board the flag goes to node 1's record, the file's second.
  b.node.cycle.messages.InConference = false;
  // F6 toggles the flag, so it is set to off first; the press then turns it on and the record must
  // hold the true value, -1.
  b.node.cycle.core.SysopAvailable = false;
  RunSysopKey(b.node, 6);
  // Records are 128 bytes: offset 128 skips the first, and 31 more reaches the two characters of
  // the flag in the second, at offset 159 of the file.
  EXPECT_EQ(b.dir.Read("MESSAGES").substr(128 + 31, 2), "-1");
}

// Section C is not one from which key 23 may end the call, so the caller stays on.
TEST(SysopKeys, ForceOffOnlyFromTheMainUtilityAndFileSections) {
  TerminalFixture f;
  ScratchCallersLog log(f.node);
  f.node.cycle.core.SectionLetter = "C";
  RunSysopKey(f.node, 23);
  EXPECT_FALSE(f.node.gone());
  EXPECT_GE(f.Elapsed(), 1000);  // the message stood for a second
  // The first status write is the refusal itself.
  EXPECT_EQ(f.console->statusWrites, 2);  // then the status line came back
}

// An empty text in a row means that no farewell is looked for. Key 11 is the one of the three that
// must not leave the logoff line in the callers log.
TEST(SysopKeys, ForceOffKeys) {
  struct Row {
    int key;
    const char* sent;
  } rows[] = {{11, "ANN, goodbye and don't call back"},
              {22, "Sorry, ANN, SysOp needs the system"},
              {23, ""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    TerminalFixture f;
    ScratchCallersLog log(f.node);
    f.node.cycle.core.SectionLetter = "M";
    f.node.cycle.caller.CallerFirstName = "ANN";
    // Record number 0 stands for no user record, as WriteUserRecord refuses numbers below 1.
    f.node.cycle.caller.CallerRecordNumber = 0;
    RunSysopKey(f.node, row.key);
    // The action does not end the call by itself: it leaves -6 in ModeWord for the code that
    // called it.
    EXPECT_EQ(f.node.cycle.ModeWord, -6);
    if (*row.sent) {
      EXPECT_NE(f.port->output().find(row.sent), std::string::npos);
    }
    const auto lines = log.Lines();
    // The empty check comes first because back() on an empty list is undefined.
    const bool logged = !lines.empty() && lines.back() == "Logged off by SysOp";
    EXPECT_EQ(logged, row.key != 11);
  }
}

// The console is handed to the shell and taken back exactly once each, and the caller gets one
// notice before and one after.
TEST(SysopKeys, TheShellKeepsTheCallerWaitingAndGivesTheConsoleBack) {
  TerminalFixture f;
  f.node.cycle.core.SessionAllowedSeconds = 600;
  RunSysopKey(f.node, 2);
  EXPECT_EQ(f.port->output(),
            "\r\nSysop exiting to DOS. Please wait...\r\nSysop back from DOS.  Returning control to you.\r\n");
  EXPECT_GE(f.Elapsed(), 3000);  // the caller read the notice first
  EXPECT_EQ(f.console->restores, 1);
  EXPECT_EQ(f.console->resumes, 1);
  EXPECT_EQ(f.t().TypeAhead, "\r");  // the prompt the caller left is asked again

  // A caller who hung up meanwhile hears nothing more.
  TerminalFixture gone;
  gone.port->DropCarrier();
  RunSysopKey(gone.node, 2);
  EXPECT_EQ(gone.port->output(), "");
  EXPECT_EQ(gone.t().TypeAhead, "");
}

// SECRET must appear as six asterisks followed at once by the line end, and nowhere on the screen
// in clear. The port output stays empty because the profile is for the sysop's eyes.
TEST(SysopKeys, ProfileMasksThePassword) {
  TerminalFixture f;
  f.node.cycle.caller.CallerName = "ANN SMITH";
  f.node.cycle.caller.CallerPassword = "SECRET";
  RunSysopKey(f.node, 12);
  const std::string screen = f.console->text();
  EXPECT_NE(screen.find("USER NAME : ANN SMITH"), std::string::npos);
  EXPECT_NE(screen.find("PASSWORD  :******\r\n"), std::string::npos);
  EXPECT_EQ(screen.find("SECRET"), std::string::npos);
  EXPECT_EQ(f.port->output(), "");
}

// A list line holds a name or pattern, a tell flag and a bell count. The first row matches on its
// second line, so a line that fails does not end the scan. NEWUSER goes by the IsNewCaller flag,
// not by the name. A range such as /10/50 includes both ends, so 9 fails while 10 and 50 page; a
// range without an upper number matches no one, not even level 10.
TEST(AutomaticPage, EntriesMatchByNameNewCallerAndLevelRange) {
  struct Row {
    const char* file;
    int level;
    bool newCaller;
    bool page;
  } rows[] = {
      {"BOB,Y,1,\r\nANN SMITH,N,2,\r\n", 10, false, true},
      {"NEWUSER,Y,1,\r\n", 10, true, true},
      {"NEWUSER,Y,1,\r\n", 10, false, false},
      {"/10/50,Y,1,\r\n", 9, false, false},
      {"/10/50,Y,1,\r\n", 10, false, true},
      {"/10/50,Y,1,\r\n", 50, false, true},
      {"/10,Y,1,\r\n", 10, false, false},
      {"/10/,Y,1,\r\n", 10, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    TerminalFixture f;
    ScratchCallersLog log(f.node);
    std::ofstream(log.dir().path() + "/AUTOPAGE.DEF") << row.file;
    f.node.config.AutoPageFileName = "C:\\AUTOPAGE.DEF";
    f.node.cycle.caller.CallerName = "ANN SMITH";
    f.node.cycle.caller.CallerSecurity = int16_t(row.level);
    f.node.cycle.caller.IsNewCaller = row.newCaller;
    // The sysop's display starts switched off to show that the bell still reaches the console and
    // that the switch is put back afterwards.
    f.t().LocalDisplayOn = false;
    CheckSysopNotifyList(f.node);
    EXPECT_EQ(f.node.cycle.core.PageMarker, row.page ? "AP!" : "");
    EXPECT_FALSE(f.t().LocalDisplayOn);
    if (row.page) {
      EXPECT_NE(f.console->text().find('\a'), std::string::npos);
      EXPECT_NE(f.console->statusLine().find("AP!"), std::string::npos);
    }
  }
}

// The link opens, but reading from it fails. The check must then end without a page and leave no
// error behind.
TEST(AutomaticPage, AReadErrorEndsTheScan) {
  TerminalFixture f;
  ScratchCallersLog log(f.node);
  // A file the host fails to read: the process's memory at address 0.
  std::filesystem::create_symlink("/proc/self/mem", log.dir().path() + "/AUTOPAGE.DEF");
  f.node.config.AutoPageFileName = "C:\\AUTOPAGE.DEF";
  f.node.cycle.caller.CallerName = "ANN SMITH";
  CheckSysopNotifyList(f.node);
  EXPECT_EQ(f.node.cycle.core.PageMarker, "");
  EXPECT_EQ(f.node.cycle.ErrorCode, 0);  // the logon goes on
  EXPECT_EQ(f.console->text().find('\a'), std::string::npos);
}

// The N in the second field is what sends the line to the caller.
TEST(AutomaticPage, TellFlagNTellsTheCaller) {
  TerminalFixture f;
  ScratchCallersLog log(f.node);
  std::ofstream(log.dir().path() + "/AUTOPAGE.DEF") << "ANN SMITH,N,3,\r\n";
  f.node.config.AutoPageFileName = "C:\\AUTOPAGE.DEF";
  f.node.cycle.caller.CallerName = "ANN SMITH";
  CheckSysopNotifyList(f.node);
  EXPECT_NE(f.port->output().find("Telling SysOp you're on..."), std::string::npos);
}

// A bell count beyond any whole number rings the most bells, no more (a fuzzing finding:
// its conversion was undefined).
TEST(AutomaticPage, AHugeBellCountRingsTheMost) {
  TerminalFixture f;
  ScratchCallersLog log(f.node);
  // 1E99 is a valid number in exponent form but fits no integer type, so the count must be limited
  // before it is converted.
  std::ofstream(log.dir().path() + "/AUTOPAGE.DEF") << "ANN SMITH,Y,1E99,\r\n";
  f.node.config.AutoPageFileName = "C:\\AUTOPAGE.DEF";
  f.node.cycle.caller.CallerName = "ANN SMITH";
  CheckSysopNotifyList(f.node);
  const std::string local = f.console->text();
  EXPECT_EQ(std::count(local.begin(), local.end(), '\a'), 99);
}

}  // namespace
}  // namespace morv
