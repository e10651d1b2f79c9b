/*
 * Drives the logon with scripted callers and checks what it leaves behind: the entry it returns,
 * the text on the caller's screen and the console, the callers log, and the records in USERS and
 * MESSAGES. A test prepares the fixture first, then queues answers by prompt text, and only then
 * starts the logon, because that call runs the whole dialogue before it returns. An answer may
 * carry a function that runs at that prompt, which is how files are changed in the middle of a
 * logon. The returned entry names the next step, and some tests pass it on to LogonDenied or
 * RunEntry to follow the call to its end.
 */
#include "callers/logon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>

#include "callers/logon_checks.h"
#include "callers/security.h"
#include "callers/user_file.h"
#include "core/file_helpers.h"
#include "core/logoff_menu.h"
#include "core/node.h"
#include "core/node_record.h"
#include "core/seams.h"
#include "core/time_accounting.h"
#include "messages/message_file.h"
#include "platform/dos_files.h"
#include "platform/text.h"
#include "tests/support/logon_fixture.h"
#include "tests/support/scripted_caller.h"

namespace morv {
namespace {

// Base of the dialogue tests: the fixture supplies the node, clock, port, console and files, and a
// fresh one is built for each test. Tests that loop over several calls share one fixture and
// separate the rounds with NewCall.
struct LogonDialogueTest : ::testing::Test, LogonFixture {
  // The mail check at the end of the logon runs without its question (its own test asks).
  LogonDialogueTest() { node.config.LogonMailCheckMode = "S"; }
  // Everything a person or a printer could read: the caller's screen, the sysop's screen,
  // the callers log and the printer.
  std::string Readable(ScriptedCaller& caller) {
    return caller.Transcript() + console->text() + LogText() + Printed();
  }
  // Looks for a password in any mix of case: both the text and the secret are turned to upper
  // case, so a secret typed as "plugh" is also found where it leaked as "PLUGH". On failure the
  // secret is printed, so pass only made-up ones.
  void ExpectNowhere(ScriptedCaller& caller, const std::string& secret) {
    const std::string all = UpperCase(Readable(caller));
    EXPECT_EQ(all.find(UpperCase(secret)), std::string::npos) << secret;
  }
  Record OwnNodeRecord() { return NodeRecordOnDisk(1); }
};

// Follows a first call from the name questions to the stored record. The two passwords differ in
// case on purpose ("Xyzzy42", then "xyzzy42"), so the verification has to ignore case.
TEST_F(LogonDialogueTest, NewCallerRegistersAndReachesTheCommandLoop) {
  ScriptedCaller caller(*clock, *port);
  caller.Answer("FIRST name", "jane")
      .Answer("LAST name", "roe")
      .Answer("Are you 'JANE ROE' ([Y],N)", "")
      .Answer("What is your CITY and STATE", "springfield il")
      .Answer("D)isconnect, [R]egister", "")
      .Answer("Enter PASSWORD you'll use to logon again", "")  // nothing: asked again
      .Answer("Enter PASSWORD you'll use to logon again", "Xyzzy42")
      .Answer("Re-Enter password for Verification", "xyzzy42");
  EXPECT_EQ(LogonDialogue(node), Entry::CommandLoopEntry);
  // An empty result proves that each scripted prompt really came up, including the password
  // question that is asked a second time after the blank answer.
  EXPECT_EQ(caller.Unanswered(), "");

  const int number = RecordOf("JANE ROE");
  // RecordOf gives 0 for a name without a record, so the test must stop here rather than read
  // record 0 from the disk.
  ASSERT_GT(number, 0);
  const UserRecord disk = DiskRecord(number);
  // The field is 15 columns wide: 7 characters of password and 8 blanks. A comparison with the
  // bare word would fail.
  EXPECT_EQ(disk.UserRecPassword(), "XYZZY42        ");  // upper case, as every node reads it
  EXPECT_EQ(TrimBlanks(disk.UserRecCity()), "SPRINGFIELD IL");
  EXPECT_EQ(disk.UserRecSecurity(), 10);
  EXPECT_EQ(disk.Options().TimesOn, 1);
  EXPECT_EQ(disk.UserRecLastOn(), "01-01-26 12:00");  // 14 columns
  EXPECT_NE(disk.Options().RegistrationDate, 0);

  const CallerState& state = node.cycle.caller;
  EXPECT_TRUE(state.LogonCompleted);
  EXPECT_TRUE(state.IsNewCaller);
  EXPECT_EQ(state.CallerFirstName, "JANE");
  EXPECT_EQ(state.CallerRecordNumber, number);
  const std::string& summary = node.cycle.core.CallSummaryText;
  EXPECT_EQ(summary.size(), 128u);
  // This line has 69 characters: 39 up to and including "from ", 15 for the city and its comma, 15
  // for the speed part. The key fields therefore begin with a blank at offset 69 and the brace at
  // 70.
  const std::string line = "JANE ROE on at 01-01-26, 12:00 PM from SPRINGFIELD IL, 2400 BPS,N,8,1";
  EXPECT_EQ(summary.rfind(line, 0), 0u) << summary;
  // Longer than 64 characters: the key fields follow after one blank.
  EXPECT_EQ(summary.substr(line.size(), 12), " {JANE ROE/}");
  EXPECT_NE(Printed().find("  " + line), std::string::npos);
  EXPECT_TRUE(Logged("JANE ROE from SPRINGFIELD IL Lvl 10 12:00:00"));
  EXPECT_TRUE(Logged("NEWUSER"));
  // The node record keeps the name in columns 1 to 31, filled with blanks: 8 characters and 23
  // blanks. Other nodes compare this field to find a name in use, so the padding matters.
  EXPECT_EQ(OwnNodeRecord().Text(1, 31), "JANE ROE" + std::string(23, ' '));
  EXPECT_EQ(OwnNodeRecord().Byte(57), 'A');
  EXPECT_EQ(OwnNodeRecord().Text(44, 2), " 4");
  EXPECT_EQ(OwnNodeRecord().Text(93, 24), "SPRINGFIELD IL" + std::string(10, ' '));
  // Both user locks have to be free once the logon is over; one left held would keep other nodes
  // away from the user file for the length of the call.
  EXPECT_FALSE(node.cycle.core.UserBlockLocked);
  EXPECT_FALSE(node.cycle.core.UserFileLocked);
  ExpectNowhere(caller, "xyzzy42");
}

// First name, last name and password arrive in one line, so no further prompt needs an answer. The
// stored count goes from 3 to 4, and the screen shows the last-on date from before this call while
// the record already holds the new one.
TEST_F(LogonDialogueTest, KnownCallerWithTheRightPassword) {
  const int number = AddUser("JOHN SMITH", "PLUGH", 20, 3);
  ScriptedCaller caller(*clock, *port);
  // The whole logon line at once: the password echoes as dots.
  caller.Answer("FIRST name", "john smith plugh");
  EXPECT_EQ(LogonDialogue(node), Entry::CommandLoopEntry);
  const std::string shown = caller.Transcript();
  EXPECT_NE(shown.find("Granted access level 20"), std::string::npos);
  EXPECT_NE(shown.find("Times on:"), std::string::npos);
  EXPECT_NE(shown.find("Last on: 12-20-25 09:15"), std::string::npos);
  const UserRecord disk = DiskRecord(number);
  EXPECT_EQ(disk.Options().TimesOn, 4);
  EXPECT_EQ(disk.UserRecLastOn(), "01-01-26 12:00");  // 14 columns
  EXPECT_EQ(disk.UserRecPassword(), "PLUGH          ");
  EXPECT_TRUE(node.cycle.caller.LogonCompleted);
  EXPECT_EQ(node.cycle.caller.CallerFirstName, "JOHN");
  EXPECT_TRUE(Logged("JOHN SMITH from OLDTOWN Lvl 20 12:00:00"));
  EXPECT_TRUE(Logged("Line Speed 2400"));
  ExpectNowhere(caller, "plugh");
}

// The fifth wrong password ends the tries. The five guesses differ from each other so that each
// can be searched for at the end; the log must tell of each failure without showing what was
// typed.
TEST_F(LogonDialogueTest, FiveWrongPasswordsAreRefusedAndLoggedWithoutTheText) {
  const int number = AddUser("JOHN SMITH", "PLUGH", 20, 3);
  // The raw bytes of the record are kept, not just some fields, so that a change anywhere in its
  // 128 bytes is noticed after the refusal.
  const std::string before = DiskRecord(number).bytes();
  ScriptedCaller caller(*clock, *port);
  caller.Answer("FIRST name", "john").Answer("LAST name", "smith");
  for (int i = 1; i <= 5; ++i) caller.Answer("Enter Password", "guess" + std::to_string(i));
  caller.Answer("Forget password?  Leave comment to SysOp (Y,[N])", "");
  EXPECT_EQ(LogonDialogue(node), Entry::LogonDenied);
  EXPECT_EQ(node.cycle.caller.DenyReason, deny::Password);
  EXPECT_EQ(LogonDenied(node), Entry::AfterCallSummary);
  EXPECT_EQ(caller.Unanswered(), "");
  int fails = 0;
  // A search from offset 0 that must match at 0 means "starts with"; the result counts as 0 or 1,
  // so the sum is the number of failure lines.
  for (const std::string& line : LogLines()) fails += line.rfind("JOHN SMITH PW fail at ", 0) == 0;
  EXPECT_EQ(fails, 5);
  EXPECT_TRUE(Logged("Password Attempt Failed"));
  EXPECT_NE(caller.Transcript().find("Access denied!"), std::string::npos);
  EXPECT_NE(node.cycle.core.CallSummaryText.find("** LOGON DENIED **, "), std::string::npos);
  // Not logged on: nothing was written, and the end-of-call save must not write either.
  EXPECT_FALSE(node.cycle.caller.LogonCompleted);
  EXPECT_EQ(DiskRecord(number).bytes(), before);
  EXPECT_FALSE(node.cycle.core.UserBlockLocked);
  for (int i = 1; i <= 5; ++i) ExpectNowhere(caller, "guess" + std::to_string(i));
}

// A caller who hangs up before the password was checked has only claimed the name. The end-of-call
// save must therefore leave the record of the real owner alone.
TEST_F(LogonDialogueTest, UnfinishedLogonIsNeverSaved) {
  const int number = AddUser("JOHN SMITH", "PLUGH", 20, 3);
  const std::string before = DiskRecord(number).bytes();
  ScriptedCaller caller(*clock, *port);
  caller.Answer("FIRST name", "john smith", [] {});
  // The caller hangs up at the password prompt.
  clock->SetSleepHook([&] {
    // The hook runs while the logon waits, and it drops the line only after the password prompt is
    // on the screen. Dropping earlier would end the call in the name questions and test something
    // else.
    if (caller.Transcript().find("Enter Password") != std::string::npos) port->DropCarrier();
  });
  EXPECT_EQ(LogonDialogue(node), Entry::NegativeModeDispatch);
  EXPECT_FALSE(node.cycle.caller.LogonCompleted);
  // The end of the call saves the caller - but this one never logged on.
  node.cycle.ModeWord = 0;
  // LogonCompleted is false here, and that must be enough to stop the save even when it is called
  // directly with a normal mode word.
  SaveCallerAtLogoff(node, true);
  EXPECT_EQ(DiskRecord(number).bytes(), before);
}

// The drop count is one byte on disk. After 300 drops it has to stop at 255; plain truncation of
// 300 would store 44 and make a bad line look like a good one.
TEST_F(LogonDialogueTest, DroppedCarriersAreStoredAsOneByte) {
  const int number = AddUser("JOHN SMITH", "PLUGH", 20, 3);
  ScriptedCaller caller(*clock, *port);
  caller.Answer("FIRST name", "john smith plugh");
  ASSERT_EQ(LogonDialogue(node), Entry::CommandLoopEntry);
  for (int i = 0; i < 300; ++i) CountDroppedCarrier(node);
  SaveCallerAtLogoff(node, true);
  EXPECT_EQ(DiskRecord(number).UserRecDrops(), 255);
  // The logon itself raised the count from 3 to 4; the save at logoff must not count the same call
  // again.
  EXPECT_EQ(DiskRecord(number).Options().TimesOn, 4);
}

// Checks which node record decides about a name. Node n uses record n + 1 of the message file, as
// record 1 is the checkpoint, and state 'A' leads to a refusal while 'I' does not.
TEST_F(LogonDialogueTest, NameOnAnotherNode) {
  AddUser("AL SMITH", "PLUGH", 20);
  struct Row {
    const char* node2;  // record 3
    char state2;
    const char* node3;  // record 4
    char state3;
    bool refused;
    bool greeted;
  };
  // The first record with exactly this name settles the matter. In the third row node 2 holds it
  // with 'I', so the caller gets in although node 3 has 'A'; in the last row node 2 has no name,
  // so the search goes on to node 3 and refuses.
  for (const Row& row : {Row{"HAL SMITH", 'A', "", 'I', false, false},  // not "AL SMITH"
                         Row{"AL SMITH", 'A', "", 'I', true, false},
                         Row{"AL SMITH", 'I', "AL SMITH", 'A', false, true},  // node 2 decides
                         Row{"", 'I', "AL SMITH", 'A', true, false}}) {
    SCOPED_TRACE(std::string(row.node2) + "/" + row.node3);
    // The rows share one user file and one node, so each needs a new call before its node records
    // are set; the state of a refused call would otherwise reach the next row.
    NewCall();
    SetNodeRecord(2, row.node2, row.state2);
    SetNodeRecord(3, row.node3, row.state3);
    ScriptedCaller caller(*clock, *port);
    caller.Answer("FIRST name", "al smith plugh");
    // The greeting and the statistics fill the page before the mail check.
    if (row.greeted) caller.Answer("More", "");
    const Entry next = LogonDialogue(node);
    const std::string shown = caller.Transcript();
    EXPECT_EQ(next, row.refused ? Entry::LogonDenied : Entry::CommandLoopEntry) << shown;
    if (row.refused) {
      EXPECT_EQ(node.cycle.caller.DenyReason, deny::NameInUse);
      // The name is filled to 25 columns, here 8 characters and 17 blanks, and follows the reason
      // text without a gap.
      EXPECT_EQ(node.cycle.caller.DenyReasonText[6],
                "Name in use on another Node!AL SMITH" + std::string(17, ' '));
      EXPECT_NE(shown.find("The name 'AL SMITH' is in use on another node"), std::string::npos);
    }
    EXPECT_EQ(shown.find("AL, welcome back to TEST BOARD!") != std::string::npos, row.greeted);
  }
}

// A sysop name typed at the first prompt is refused without any further question, so the script
// holds just one answer.
TEST_F(LogonDialogueTest, SysopNamesAreRefusedOnTheLine) {
  struct Row {
    const char* typed;
  };
  // The sysop's logon name of a caller not in the user file, and the sysop's real name.
  for (const char* typed : {"boss hogg", "jane doe", "the sysop"}) {
    SCOPED_TRACE(typed);
    NewCall();
    ScriptedCaller caller(*clock, *port);
    caller.Answer("FIRST name", typed);
    EXPECT_EQ(LogonDialogue(node), Entry::LogonDenied);
    EXPECT_EQ(node.cycle.caller.DenyReason, deny::SysopName);
    // The refusal must come before a slot is taken; a record under one of these names would turn
    // the next such caller into a known one.
    EXPECT_EQ(RecordOf(UpperCase(typed)), 0);
  }
}

// Two nodes may choose the same free record while their callers are still typing. The slot picked
// before the questions is thus only a proposal, to be checked again before the new caller is
// written, or the other registration would be lost.
TEST_F(LogonDialogueTest, RegistrationTakesAnotherSlotWhenOneNodeWasFaster) {
  int slot = 0;
  // Runs inside the dialogue, at the "Are you" answer, when the slot has been chosen but nothing
  // final written. It must return nothing, because a failing ASSERT leaves only this function and
  // the test goes on.
  auto otherNodeRegisters = [&] {
    // While this caller answers "Are you ...", node 2 registers someone in that very slot.
    slot = node.cycle.caller.CallerRecordNumber;
    // A separate file table plays the part of node 2, so the write goes around the handles and
    // buffers of the node under test.
    FileTable other(&NodeNames(node));
    ASSERT_EQ(other.Open(7, "USERS", FileMode::Random, 128), 0);
    UserRecord record;
    record.SetUserRecName("OTHER CALLER");
    record.SetUserRecPassword("THEIRS");
    other.Put(7, slot, record.bytes());
  };
  ScriptedCaller caller(*clock, *port);
  caller.Answer("FIRST name", "jane roe")
      .Answer("Are you 'JANE ROE'", "y", otherNodeRegisters)
      .Answer("What is your CITY", "x city")
      .Answer("[R]egister", "r")
      .Answer("Enter PASSWORD", "secret9")
      .Answer("Re-Enter password", "secret9");
  EXPECT_EQ(LogonDialogue(node), Entry::CommandLoopEntry);
  // A slot above 0 shows that the other node's registration really ran; without this the
  // comparisons below could pass with no race at all.
  ASSERT_GT(slot, 0);
  const int number = RecordOf("JANE ROE");
  EXPECT_GT(number, 0);
  EXPECT_NE(number, slot);
  EXPECT_EQ(TrimBlanks(DiskRecord(slot).UserRecName()), "OTHER CALLER");
  EXPECT_EQ(DiskRecord(slot).UserRecPassword(), "THEIRS         ");
}

// Both ways out of a registration, C for another name and D to leave, must free the record that
// was set aside. Otherwise each abandoned attempt would use up one place in the user file.
TEST_F(LogonDialogueTest, ChangeAndDisconnectGiveTheSlotBack) {
  ScriptedCaller caller(*clock, *port);
  int slot = 0;
  // The slot number is noted while the first caller is at the register question, since it is back
  // to 0 when the dialogue ends.
  caller.Answer("FIRST name", "jane roe")
      .Answer("Are you", "")
      .Answer("What is your CITY", "x city")
      .Answer("[R]egister", "c", [&] { slot = node.cycle.caller.CallerRecordNumber; })
      .Answer("FIRST name", "jean roe")
      .Answer("Are you", "")
      .Answer("What is your CITY", "y city")
      .Answer("[R]egister", "q")  // not one of C, D, R: asked again
      .Answer("[R]egister", "d");
  EXPECT_EQ(LogonDialogue(node), Entry::AfterCall);
  EXPECT_EQ(caller.Unanswered(), "");
  EXPECT_TRUE(Logged("JANE ROE from X CITY changed Name/Address"));
  EXPECT_TRUE(Logged("JEAN ROE from Y CITY didn't register"));
  ASSERT_GT(slot, 0);
  // A free record may be marked reusable or have a blank name; either form is accepted, but not a
  // name left behind by one of the two attempts.
  EXPECT_TRUE(IsReusableKeyField(DiskRecord(slot).UserRecName(), 31) ||
              TrimBlanks(DiskRecord(slot).UserRecName()).empty());  // free
  EXPECT_EQ(node.cycle.caller.CallerRecordNumber, 0);
  EXPECT_FALSE(node.cycle.caller.LogonCompleted);
}

// With registration switched off, R still lets the caller in, but as a guest: no password is
// asked, the record number stays 0 and no name is stored. Code that runs later in the call has to
// cope with record number 0.
TEST_F(LogonDialogueTest, GuestWithoutRegistration) {
  node.config.NewCallersRegister = 0;
  ScriptedCaller caller(*clock, *port);
  caller.Answer("FIRST name", "gus guest")
      .Answer("Are you", "")
      .Answer("What is your CITY", "nowhere")
      .Answer("[R]egister", "");
  EXPECT_EQ(LogonDialogue(node), Entry::CommandLoopEntry);
  EXPECT_NE(caller.Transcript().find("GUEST privileges granted.  Re-register on future calls"),
            std::string::npos);
  EXPECT_EQ(node.cycle.caller.CallerRecordNumber, 0);
  EXPECT_EQ(RecordOf("GUS GUEST"), 0);
  EXPECT_EQ(node.cycle.core.CallSummaryText.rfind("GUS GUEST on at", 0), 0u);
}

TEST_F(LogonDialogueTest, FullUserFile) {
  // The checkpoint says 61 of the 64 records are taken: past 95% of them.
  ReadCheckpointRecord(node);
  // 95% of 64 is 60.8, so 61 is the first whole number past the limit.
  node.cycle.messages.NextUserRecord = 61;
  WriteCheckpointRecord(node);
  {
    // The inner block ends the life of this scripted caller before the next one is attached to the
    // same clock and port.
    ScriptedCaller caller(*clock, *port);
    caller.Answer("FIRST name", "jane roe").Answer("Are you", "");
    EXPECT_EQ(LogonDialogue(node), Entry::AfterCall);
    EXPECT_NE(caller.Transcript().find("No room for new users in MAIN"), std::string::npos);
    EXPECT_TRUE(Logged("No room for new users in MAIN"));
  }
  NewCall();
  // A full file now gives guest access in place of ending the call, but still no record may be
  // written for the caller.
  node.config.GuestsWhenFull = -1;
  ScriptedCaller guest(*clock, *port);
  guest.Answer("FIRST name", "jane roe")
      .Answer("Are you", "")
      .Answer("CITY", "x")
      .Answer("[R]egister", "");
  EXPECT_EQ(LogonDialogue(node), Entry::CommandLoopEntry);
  EXPECT_EQ(node.cycle.caller.CallerRecordNumber, 0);
  EXPECT_EQ(RecordOf("JANE ROE"), 0);
}

// A failed read leaves old bytes in the shared record buffer. If the logon took them for the
// checkpoint and wrote them back, record 1 would be replaced by a node record and the counters in
// it lost.
TEST_F(LogonDialogueTest, AnUnreadableCheckpointIsNotWrittenOver) {
  // Record 1 can be written but not read: file 1's descriptor is one open for writing only.
  const std::string before = dir.Read("MESSAGES");
  const OpenFileInfo* info = node.files->Info(1);
  ASSERT_NE(info, nullptr);
  const int writeOnly = ::open(info->hostPath.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writeOnly, 0);
  // Puts the write-only descriptor under the number the node already uses, so its open file stays
  // in place but each read fails. Unlike a change of file mode this works for root too, and dup3
  // can keep the close-on-exec flag where dup2 would clear it.
  ASSERT_GE(::dup3(writeOnly, info->fd, O_CLOEXEC), 0);
  ::close(writeOnly);
  // A buffer full of N makes stale content easy to recognise: the failed read must report failure
  // and leave these 128 bytes as they are.
  node.cycle.messages.MessageRecordBuffer = Record(std::string(128, 'N'));  // a node record
  EXPECT_FALSE(ReadCheckpointRecord(node));
  EXPECT_NE(node.cycle.ErrorCode, 0);
  EXPECT_EQ(node.cycle.messages.MessageRecordBuffer.bytes(), std::string(128, 'N'));
  // The error from the direct read above is cleared so that the dialogue starts without it and has
  // to meet the failure by itself.
  node.cycle.ErrorCode = 0;

  ScriptedCaller caller(*clock, *port);
  caller.Answer("FIRST name", "jane roe").Answer("Are you", "").Answer("CITY", "x");
  caller.Answer("[R]egister", "d");
  EXPECT_EQ(LogonDialogue(node), Entry::AfterCall);
  // Only the first 128 bytes, record 1, are compared, because the logon may rightly change the
  // node records behind it.
  EXPECT_EQ(dir.Read("MESSAGES").substr(0, 128), before.substr(0, 128));
}

// The caller gets a polite goodbye first, and the program ends only after the call has been
// closed. The order is checked with the console text, which must not mention CONFIG until
// ConfigMissingExit has run.
TEST_F(LogonDialogueTest, AnEmptyUserFileEndsTheCallThenTheProgram) {
  dir.Write("USERS", "");
  ScriptedCaller caller(*clock, *port);
  caller.Answer("FIRST name", "jane roe");
  EXPECT_EQ(LogonDialogue(node), Entry::AfterCall);
  EXPECT_NE(caller.Transcript().find("Please call again later"), std::string::npos);
  EXPECT_EQ(console->text().find("Run CONFIG"), std::string::npos) << "not before the call ends";
  EXPECT_EQ(RunEntry(node, Entry::AfterCall), Entry::ConfigMissingExit);
  // The node must be marked idle and hold no locks before the program ends, as nothing would clear
  // them afterwards and other nodes would go on seeing a busy node.
  EXPECT_EQ(OwnNodeRecord().Byte(57), NodeRecord::kIdle);
  EXPECT_FALSE(node.cycle.core.UserFileLocked);
  EXPECT_FALSE(node.cycle.core.MessageFileLocked);
  EXPECT_EQ(RunEntry(node, Entry::ConfigMissingExit), Entry::ProgramEnd);
  EXPECT_NE(console->text().find("USERS file missing/invalid.  Run CONFIG"), std::string::npos);
}

// A user file that is there but cannot be used ends the call at once, with one line for the
// caller and the file and its trouble in the callers log and on the local screen, and then
// the program. None of these is waited for: waiting cannot mend them.
TEST_F(LogonDialogueTest, AnUnusableUserFileEndsTheCallThenTheProgram) {
  struct Case {
    const char* what;
    std::function<void(ScratchDir&)> spoil;
    const char* said;
    bool asRoot;  // the host refuses it even to root
  };
  const Case cases[] = {
      {"a directory", [](ScratchDir& d) {
         ::unlink((d / "USERS").c_str());
         d.MakeDir("USERS");
       },
       "USERS: Is a directory (error 75)", true},
      {"mode 0000", [](ScratchDir& d) { ::chmod((d / "USERS").c_str(), 0); },
       "USERS: Permission denied (error 75)", false},
      {"read-only", [](ScratchDir& d) { ::chmod((d / "USERS").c_str(), 0444); },
       "USERS: Permission denied", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Permission bits do not stop root, so the two mode cases would find a usable file and fail;
    // the directory case is refused to any user and still runs.
    if (!c.asRoot && ::geteuid() == 0) continue;  // root may open any file
    // Each case ruins its own user file, so it gets a fixture of its own instead of the one the
    // test was built with.
    LogonFixture f;
    f.AddUser("JOHN SMITH", "PLUGH", 20);
    f.node.cycle.core.ShareActive = true;
    c.spoil(f.dir);
    ScriptedCaller caller(*f.clock, *f.port);
    caller.Answer("FIRST name", "john smith");
    EXPECT_EQ(LogonDialogue(f.node), Entry::AfterCall);
    // Time slept is taken from the test clock, so a loop of retries would show up here even though
    // the test itself runs fast.
    EXPECT_LT(f.clock->SleptMillis(), 30000);
    const std::string shown = caller.Transcript();
    const std::string line = "Sorry, the board cannot take callers now.  Please call again later";
    ASSERT_NE(shown.find(line), std::string::npos) << shown;
    // The end of the message must be the last character on the screen apart from line ends, which
    // proves that the caller is told nothing more, not even the file name or the error.
    EXPECT_EQ(shown.find(line) + line.size(), shown.find_last_not_of("\r\n") + 1) << shown;
    EXPECT_TRUE(f.Logged(c.said)) << f.LogText();
    EXPECT_NE(f.console->text().find(c.said), std::string::npos);
    EXPECT_EQ(RunEntry(f.node, Entry::AfterCall), Entry::ConfigMissingExit);
    EXPECT_EQ(RunEntry(f.node, Entry::ConfigMissingExit), Entry::ProgramEnd);
    const std::string screen = f.console->text();
    EXPECT_NE(screen.find("USERS file missing/invalid.  Run CONFIG"), std::string::npos);
    // The search starts at the last "Run CONFIG", so the trouble must be repeated after that final
    // message; the line already shown during the call does not count.
    EXPECT_NE(screen.find(c.said, screen.rfind("Run CONFIG")), std::string::npos) << screen;
    ::chmod((f.dir / "USERS").c_str(), 0600);
  }
}

// The file is good while the name is looked up and is swapped for a directory as the password is
// typed. A renamed file stays usable through an open handle, so the trouble appears only when
// USERS is opened by name again.
TEST_F(LogonDialogueTest, AUserFileSpoiledDuringTheLogonEndsTheCallAtTheWrite) {
  AddUser("JOHN SMITH", "PLUGH", 20);
  ScriptedCaller caller(*clock, *port);
  caller.Answer("FIRST name", "john smith").Answer("Enter Password", "plugh", [&] {
    ASSERT_EQ(::rename((dir / "USERS").c_str(), (dir / "USERS.OLD").c_str()), 0);
    dir.MakeDir("USERS");
  });
  EXPECT_EQ(LogonDialogue(node), Entry::AfterCall);
  EXPECT_NE(caller.Transcript().find("Please call again later"), std::string::npos);
  EXPECT_TRUE(Logged("USERS: Is a directory (error 75)")) << LogText();
  // The password was right, but the logon could not be stored, so the call must not count as a
  // completed logon and no lock may stay behind.
  EXPECT_FALSE(node.cycle.caller.LogonCompleted);
  EXPECT_FALSE(node.cycle.core.UserBlockLocked);
  EXPECT_EQ(RunEntry(node, Entry::AfterCall), Entry::ConfigMissingExit);
}

// Same swap with the message file. Here the dialogue leaves through NegativeModeDispatch, not
// AfterCall, and the caller sees a different line than for a bad user file.
TEST_F(LogonDialogueTest, AMessageFileSpoiledDuringTheLogonEndsTheCall) {
  AddUser("JOHN SMITH", "PLUGH", 20);
  ScriptedCaller caller(*clock, *port);
  caller.Answer("FIRST name", "john smith").Answer("Enter Password", "plugh", [&] {
    ASSERT_EQ(::rename((dir / "MESSAGES").c_str(), (dir / "MESSAGES.OLD").c_str()), 0);
    dir.MakeDir("MESSAGES");
  });
  EXPECT_EQ(LogonDialogue(node), Entry::NegativeModeDispatch);
  EXPECT_NE(caller.Transcript().find("Shared files cannot be used - ending the call"),
            std::string::npos);
  EXPECT_TRUE(Logged("MESSAGES: Is a directory (error 75)")) << LogText();
  EXPECT_NE(console->text().find("MESSAGES: Is a directory (error 75)"), std::string::npos);
  EXPECT_FALSE(node.cycle.core.MessageFileLocked);
}

// Looking for the caller must not create the file. An empty USERS left behind would hide the fact
// that the real one is missing.
TEST_F(LogonDialogueTest, AMissingUserFileIsNotLeftBehindEmpty) {
  ASSERT_EQ(::unlink((dir / "USERS").c_str()), 0);
  ScriptedCaller caller(*clock, *port);
  caller.Answer("FIRST name", "jane roe");
  EXPECT_EQ(LogonDialogue(node), Entry::AfterCall);
  EXPECT_NE(caller.Transcript().find("Please call again later"), std::string::npos);
  EXPECT_FALSE(dir.Exists("USERS"));
  EXPECT_EQ(RunEntry(node, Entry::AfterCall), Entry::ConfigMissingExit);
}

// A word with "!" after the password names a conference to join. It also keeps the logon quiet
// when the caller's level reaches the skip level: 20 against 20 is enough, 20 against 21 is not.
TEST_F(LogonDialogueTest, LogonConferenceWord) {
  AddUser("JOHN SMITH", "PLUGH", 20);
  node.config.SkipLogonFilesSecurity = 20;
  ScriptedCaller caller(*clock, *port);
  caller.Answer("FIRST name", "john smith plugh !sysops");
  EXPECT_EQ(LogonDialogue(node), Entry::CommandLoopEntry);
  EXPECT_EQ(node.cycle.conference.NextLinkedConference, "SYSOPS");
  EXPECT_EQ(caller.Transcript().find("Times on:"), std::string::npos);  // quiet: no displays
  // Below the skip level the "!" joins but does not keep the logon quiet.
  NewCall();
  node.config.SkipLogonFilesSecurity = 21;
  ScriptedCaller again(*clock, *port);
  again.Answer("FIRST name", "john smith plugh !sysops");
  EXPECT_EQ(LogonDialogue(node), Entry::CommandLoopEntry);
  EXPECT_EQ(node.cycle.conference.NextLinkedConference, "SYSOPS");
  EXPECT_NE(again.Transcript().find("Times on:"), std::string::npos);
}

// The "$" follows the same comparison as "!", with equal levels counting as reached, but it
// concerns the logon file and leaves the linked conference empty.
TEST_F(LogonDialogueTest, DollarSkipsTheLogonFileFromTheSkipLevelOn) {
  AddUser("JOHN SMITH", "PLUGH", 20);
  dir.Write("WELCOME", "The logon file\r\n");
  node.config.LogonFileName = "WELCOME";
  for (int16_t skipLevel : {20, 21}) {
    SCOPED_TRACE(skipLevel);
    NewCall();
    SetNodeRecord(1, "SOMEONE ELSE", 'I');  // not this node's last caller
    node.config.SkipLogonFilesSecurity = skipLevel;
    ScriptedCaller caller(*clock, *port);
    caller.Answer("FIRST name", "john smith plugh $");
    EXPECT_EQ(LogonDialogue(node), Entry::CommandLoopEntry);
    // Compares two yes/no values, so both rounds are checked at once: the text must be absent at
    // skip level 20 and present at 21.
    EXPECT_EQ(caller.Transcript().find("The logon file") == std::string::npos, skipLevel == 20);
    EXPECT_EQ(node.cycle.conference.NextLinkedConference, "");
  }
}

// Leaving a comment runs the message code in the middle of a refusal. It must neither let the
// caller in nor replace the reason for the denial.
TEST_F(LogonDialogueTest, CommentAfterAFailedPasswordStillRefuses) {
  AddUser("JOHN SMITH", "PLUGH", 20);
  ScriptedCaller caller(*clock, *port);
  caller.Answer("FIRST name", "john smith");
  for (int i = 0; i < 5; ++i) caller.Answer("Enter Password", "nope");
  caller.Answer("Leave comment to SysOp (Y,[N])", "y");
  caller.Answer("Want a Reply?", "n");
  EXPECT_EQ(LogonDialogue(node), Entry::LogonDenied);
  EXPECT_EQ(node.cycle.core.MessageSubResult, 0);  // the comment to the sysop ran and ended
  EXPECT_EQ(node.cycle.caller.DenyReason, deny::Password);
}

TEST_F(LogonDialogueTest, NewMessagesOfferedByNumber) {
  // Last read 99 of 100: 99 is below 100 as a number, not as a text.
  const int number = AddUser("JOHN SMITH", "PLUGH", 20);
  {
    // The last message read is set straight in the record: read it, change one option, write it
    // back. The rest of the record stays as AddUser made it.
    FileTable users(&NodeNames(node));
    users.Open(9, "USERS", FileMode::Random, 128);
    std::string bytes;
    users.Get(9, number, bytes);
    UserRecord record(bytes);
    UserOptions options = record.Options();
    options.LastMessageRead = 99;
    record.SetOptions(options);
    users.Put(9, number, record.bytes());
  }
  ReadCheckpointRecord(node);
  node.cycle.messages.HighestMessageNumber = 100;
  WriteCheckpointRecord(node);
  ScriptedCaller caller(*clock, *port);
  caller.Answer("FIRST name", "john smith plugh").Answer("Read them now?", "n");
  EXPECT_EQ(LogonDialogue(node), Entry::CommandLoopEntry);
  // The script fails here if "Read them now?" never came up. Compared as text "99" sorts after
  // "100", and the offer would be missed.
  EXPECT_EQ(caller.Unanswered(), "");
}

// Coming back from a door continues the same call, so it must not ask the password, log the caller
// again or raise the count of 6.
TEST_F(LogonDialogueTest, ResumedSessionAfterADoor) {
  const int number = AddUser("JOHN SMITH", "PLUGH", 20, 6);
  // The call left for a door on 12-31-25 at 14:30; the door skips the password on return.
  {
    FileTable messages(&NodeNames(node));
    messages.Open(9, "MESSAGES", FileMode::Random, 128);
    std::string bytes;
    messages.Get(9, 2, bytes);
    Record own(bytes);
    // The node's own record, number 2 for node 1, holds the logon time as ten digits: 1231251430
    // reads as 12-31-25 14:30, which must appear in the user record instead of the present
    // 01-01-26 12:00.
    own.SetText(119, 10, "1231251430");
    messages.Put(9, 2, own.bytes());
  }
  node.cycle.caller.CallerName = "JOHN SMITH";
  node.cycle.caller.CallerFirstName = "JOHN";
  node.cycle.core.ResumingSession = true;
  node.cycle.core.ResumeWithoutPassword = true;
  StartSessionClock(node);  // as the restored session state has it
  ScriptedCaller caller(*clock, *port);
  EXPECT_EQ(ResumeLogon(node), Entry::CommandLoopEntry);
  const std::string shown = caller.Transcript();
  EXPECT_EQ(shown.find("Enter Password"), std::string::npos);
  EXPECT_EQ(shown.find("Logging"), std::string::npos);  // no logon lines again
  EXPECT_FALSE(Logged("JOHN SMITH from OLDTOWN Lvl 20 12:00:00"));
  const UserRecord disk = DiskRecord(number);
  EXPECT_EQ(disk.Options().TimesOn, 6);  // the same call: not counted again
  EXPECT_EQ(disk.UserRecLastOn(), "12-31-25 14:30");  // the interrupted call's logon
  EXPECT_FALSE(node.cycle.core.ResumingSession);
}

// Speed is checked first: 300 is below the minimum of 1200, so the call is refused. LogonDenied is
// then run because it is what brings the reason into the callers log.
TEST_F(LogonDialogueTest, SlowLineRefusedBeforeTheName) {
  node.cycle.terminal.SpeedCode = -1;  // 300 bps
  node.config.MinOldCallerSpeed = 1200;
  ScriptedCaller caller(*clock, *port);
  caller.Answer("FIRST name", "john smith");
  EXPECT_EQ(LogonDialogue(node), Entry::LogonDenied);
  EXPECT_EQ(node.cycle.caller.DenyReasonText[7], "OLD CALLER BAUD RESTRICTION");
  EXPECT_NE(caller.Transcript().find("Sorry, 300 BPS not allowed"), std::string::npos);
  LogonDenied(node);
  EXPECT_TRUE(Logged("OLD CALLER BAUD RESTRICTION"));
}

// At the local console the sysop is logged on without a prompt, and nothing may be sent to the
// port. The session calls itself SYSOP while the record is found under the logon name BOSS HOGG,
// so a save must not carry the session name into the record.
TEST_F(LogonDialogueTest, SysopAutoLogonAtTheConsole) {
  const int number = AddUser("BOSS HOGG", "SECRET", 100, 41);
  node.config.SysopAutoLogon = -1;
  port->SetLocal(true);
  EXPECT_EQ(LocalLogon(node), Entry::CommandLoopEntry);
  EXPECT_EQ(port->output(), "");
  const CallerState& caller = node.cycle.caller;
  EXPECT_EQ(caller.CallerName, "SYSOP");
  EXPECT_EQ(caller.CallerFirstName, "SysOp");
  EXPECT_EQ(caller.CallerSecurity, 100);
  EXPECT_TRUE(caller.SysopSessionFlag);
  EXPECT_TRUE(caller.SysopFlag);
  EXPECT_EQ(node.cycle.terminal.ConnectText, "14400 BPS,N,8,1");
  EXPECT_EQ(DiskRecord(number).Options().TimesOn, 42);
  EXPECT_EQ(TrimBlanks(DiskRecord(number).UserRecName()), "BOSS HOGG");  // the logon name kept
  EXPECT_NE(console->text().find("Logging SYSOP"), std::string::npos);
}

// The last sysop key decides whether a caller who is put off sees the refusal: key 22 is silent,
// key 21 shows it. The silent case goes first since both checks read the output of the same port,
// and the mode word is set afresh for each call.
TEST_F(LogonDialogueTest, ForcedOffBySysopKey) {
  node.cycle.ModeWord = -6;
  node.cycle.terminal.LastSysopKey = 22;
  EXPECT_EQ(ForcedOff(node), Entry::AfterCallSummary);
  EXPECT_EQ(port->output().find("Access denied!"), std::string::npos);
  node.cycle.ModeWord = -6;
  node.cycle.terminal.LastSysopKey = 21;
  EXPECT_EQ(ForcedOff(node), Entry::AfterCallSummary);
  EXPECT_NE(port->output().find("Access denied!"), std::string::npos);
}

// A caller whose level is far too low is shown the level's file and refused before the password
// question, even though the right password came with the name.
TEST_F(LogonDialogueTest, LowLevelCallerSeesTheLevelFile) {
  AddUser("JOHN SMITH", "PLUGH", -32767);  // locked out earlier
  dir.Write("LGMSR.DEF", "Your access is suspended\r\n");
  node.cycle.core.MessageFileDirectory = "C:";
  ScriptedCaller caller(*clock, *port);
  caller.Answer("FIRST name", "john smith plugh");
  EXPECT_EQ(LogonDialogue(node), Entry::LogonDenied);
  EXPECT_EQ(node.cycle.caller.DenyReason, deny::LowLevel);
  EXPECT_NE(caller.Transcript().find("Your access is suspended"), std::string::npos);
  EXPECT_EQ(caller.Transcript().find("Enter Password"), std::string::npos);
}

// The key fields start at offset 64 when the line is shorter, as with these 51 characters followed
// by 13 blanks. A longer line pushes them along: 70 characters, one blank, then the brace at 71.
TEST(LogonPieces, CallSummaryColumns) {
  const std::string shortLine = "A B on at 01-01-26, 12:00 PM from X, 2400 BPS,N,8,1";
  const std::string summary = CallSummaryOf(shortLine, "A B", "");
  EXPECT_EQ(summary.size(), 128u);
  EXPECT_EQ(summary.substr(64, 6), "{A B/}");
  const std::string longLine(70, 'x');
  EXPECT_EQ(CallSummaryOf(longLine, "K", "I").substr(70, 6), " {K/I}");
  Record record(128);
  record.SetText(1, 31, "HAL SMITH");
  // The whole name field must match. "AL SMITH" is the tail of the stored name and "HAL SMIT" its
  // beginning, so a plain text search would wrongly report both as in use.
  EXPECT_FALSE(NodeRecordHoldsName(record, "AL SMITH"));
  EXPECT_FALSE(NodeRecordHoldsName(record, "HAL SMIT"));
  EXPECT_TRUE(NodeRecordHoldsName(record, "HAL SMITH"));
}

}  // namespace
}  // namespace morv
