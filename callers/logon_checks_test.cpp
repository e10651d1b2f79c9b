/*
 * Each test puts a node into a known state, runs one of the logon checks and then compares the
 * node's fields, the screen output, the log and the files on disk with exact values. Time comes
 * from a clock the tests set, and the caller is a script of prompts and answers, so an empty
 * Unanswered() proves that no scripted question was skipped. Password-file tests share one small
 * file and read the limits from both node.config and the caller's state, because a match writes to
 * both. Log, disk records and node state last through a test, so later steps in a body often
 * depend on what earlier ones left.
 */
#include "callers/logon_checks.h"

#include <gtest/gtest.h>

#include "callers/user_file.h"
#include "core/node.h"
#include "platform/text_input.h"
#include "tests/support/fake_platform.h"
#include "tests/support/logon_fixture.h"
#include "tests/support/scripted_caller.h"

namespace morv {
namespace {

// Joins the test framework's base with the fixture that supplies the node, clock, port, console
// and scratch directory used by name in the bodies. A new object is built for each test, so
// nothing set on the node carries over to the next one.
struct LogonTest : ::testing::Test, LogonFixture {};

// A password file: a comment, the entries of levels 10 and 30 and a temporary password.
// Values: password, level, minutes per call, per day, registration days, expired level,
// window start, end, ratio mode, ratio limit, upload credit, time lock, bank maximum,
// change interval, drop limit, drop penalty, scan flag, withdrawals off, auto-logoff,
// value 20, time-lock exemption.
constexpr char kPasswordFile[] =
    "| limits by level\r\n"
    "\"\",10,30,90,365,5,2200,600,1,2.5,1.5,120,300,10,4,1,1,-1,25,0,-1\r\n"
    "\"\",10,45,90,365,5,0,0,0,0,0,60,20,0,0,0,0,0,20,0,0\r\n"
    "\"\",30,99,200,0,9,0,0,3,9,9,999,99,7,9,9,9,-1,99,-1,-1\r\n"
    "\"AB,CD\",50,120,240,0,5,0,0,0,0,0,0,0,0,0,0,0,0,20,0,0\r\n";

// Writes the password file and names it in the configuration before the body runs. A test may
// replace either one without disturbing the others.
struct PasswordFileTest : LogonTest {
  PasswordFileTest() {
    dir.Write("PWRDS", kPasswordFile);
    node.config.PasswordFileName = "PWRDS";
  }
};

// Level 10 has two entries, and the one with the window stands first in the file. At 23:30 both
// fit and the first wins with 30 minutes; at 12:00 the window fails and the search goes on to the
// second, with 45. The end minute still belongs to the window: 600 is inside, 601 is not.
TEST_F(PasswordFileTest, TimeWindowOverMidnight) {
  struct Row {
    int hour, minute;
    bool window;  // the 2200-0600 entry applies (30 minutes); else the one without a window
  };
  for (const Row& row : {Row{23, 30, true}, Row{5, 59, true}, Row{6, 0, true}, Row{6, 1, false},
                         Row{12, 0, false}, Row{21, 59, false}}) {
    SCOPED_TRACE(row.hour * 100 + row.minute);
    clock->SetLocalTime(2026, 1, 1, row.hour, row.minute, 0);
    // Set back on each pass because a match overwrites it. Without this, the 30 or 45 of the pass
    // before could be mistaken for a fresh result.
    node.config.SessionMinutes = 60;
    node.cycle.caller.CallerSecurity = 10;
    EXPECT_TRUE(ApplyPasswordFileLimits(node));
    EXPECT_EQ(node.config.SessionMinutes, row.window ? 30 : 45);
    EXPECT_EQ(node.cycle.caller.Limits.TimeLockSeconds, row.window ? 120 : 60);
  }
  // A start of 0 is no window at all.
  for (int now : {0, 600, 1200, 2359}) EXPECT_TRUE(InTimeWindow(0, 0, now)) << now;
  // A window within one day, where the start is below the end: 1200 lies between 800 and 1700, and
  // 1701 is one minute past the end.
  EXPECT_TRUE(InTimeWindow(800, 1700, 1200));
  EXPECT_FALSE(InTimeWindow(800, 1700, 1701));
}

// At 23:00 the windowed entry of level 10 applies. Its values mostly differ from the defaults, so
// a field that was not taken over shows up. The flags are stored as -1 in the file and read as
// true.
TEST_F(PasswordFileTest, EntryValuesComeFromTheMatchOnly) {
  clock->SetLocalTime(2026, 1, 1, 23, 0, 0);
  CallerState& caller = node.cycle.caller;
  caller.CallerSecurity = 10;
  ASSERT_TRUE(ApplyPasswordFileLimits(node));
  EXPECT_EQ(node.config.DailyMinutesLimit, 90);
  EXPECT_EQ(node.config.RegistrationDays, 365);
  EXPECT_EQ(node.config.TimeBankMax, 255);  // 300 is held to 255
  EXPECT_EQ(caller.ExpiredLevel, 5);
  EXPECT_EQ(caller.Limits.RatioMode, 1);
  EXPECT_FLOAT_EQ(caller.Limits.RatioLimit, 2.5f);
  EXPECT_EQ(caller.Limits.PasswordChangeInterval, 10);
  EXPECT_EQ(caller.Limits.DropLimit, 4);
  EXPECT_TRUE(caller.Limits.TimeBankWithdrawalsOff);
  EXPECT_FLOAT_EQ(node.cycle.terminal.AutoLogoffSeconds, 25);
  EXPECT_TRUE(caller.Limits.TimeLockExempt);

  // Level 20 has no entry: the configured values stand and the entry values fall back to
  // their defaults - nothing of the level-30 entry read last during the search leaks in.
  node.config = NodeConfig();
  // The fresh configuration has lost the file name along with the 90, 365 and 255 that the match
  // wrote there, so the name has to be set again before the next search.
  node.config.PasswordFileName = "PWRDS";
  node.config.SessionMinutes = 60;
  node.config.DailyMinutesLimit = 0;
  // The fallback for ExpiredLevel when no entry matches: the 5 taken from the level 10 entry must
  // give way to this 7.
  node.config.ExpiredSecurity = 7;
  caller.CallerSecurity = 20;
  EXPECT_FALSE(ApplyPasswordFileLimits(node));
  EXPECT_EQ(node.config.SessionMinutes, 60);
  EXPECT_EQ(node.config.DailyMinutesLimit, 0);
  EXPECT_EQ(caller.ExpiredLevel, 7);
  PasswordLimits expected;
  expected.TimeLockSeconds = 120;  // the download time lock is left as it was
  EXPECT_EQ(caller.Limits, expected);
  EXPECT_FLOAT_EQ(node.cycle.terminal.AutoLogoffSeconds, 20);
  // A level without an entry is an ordinary result, not an error, so the search returns false and
  // logs nothing.
  EXPECT_TRUE(LogLines().empty()) << LogText();
}

// The search alone leaves SessionMinutes as it finds it, which after a match is the old entry's
// value. TakeLevelLimits also restores the configured minutes, so a caller who moves from level 30
// to 20 goes from 99 back to 60 instead of keeping the 99.
TEST_F(PasswordFileTest, LevelWithoutEntryGetsTheConfiguredMinutesBack) {
  // Through the time accounting, as the logon takes a level's limits.
  CallerState& caller = node.cycle.caller;
  caller.CallerSecurity = 30;
  TakeLevelLimits(node);
  EXPECT_EQ(node.config.SessionMinutes, 99);
  EXPECT_EQ(node.config.DailyMinutesLimit, 200);
  EXPECT_EQ(caller.Limits.RatioMode, 3);
  caller.CallerSecurity = 20;  // a level change: no entry for 20
  TakeLevelLimits(node);
  EXPECT_EQ(node.config.SessionMinutes, 60);
  EXPECT_EQ(node.config.DailyMinutesLimit, 0);
  EXPECT_EQ(caller.Limits.RatioMode, 0);
  EXPECT_EQ(caller.Limits.PasswordChangeInterval, 0);
  EXPECT_EQ(caller.ExpiredLevel, 7);
}

TEST_F(PasswordFileTest, QuotedCommaBelongsToThePassword) {
  // The quotes keep "AB,CD" as one value and everything from the bar on is cut off, which leaves
  // three: the password, 50 and 120.
  EXPECT_EQ(CountEntryValues("\"AB,CD\",50,120 | the temporary one"), 3);
  EXPECT_EQ(CountEntryValues(R"("",10,30,90,365,5,2200,600,1,2.5,1.5,120,300,10)"), 14);
  // Level 10 is just high enough for temporary passwords in this set-up, as the same search at
  // level 9 fails below. The caller's own level only opens the search; the level found is the
  // entry's 50.
  node.cycle.caller.CallerSecurity = 10;
  PasswordEntry entry;
  ASSERT_TRUE(FindPasswordEntry(node, "AB,CD", entry));
  EXPECT_EQ(entry.Password, "AB,CD");
  EXPECT_EQ(entry.Level, 50);
  EXPECT_EQ(entry.MinutesPerCall, 120);
  // Below the temporary-password level the same text is no temporary password.
  node.cycle.caller.CallerSecurity = 9;
  EXPECT_FALSE(FindPasswordEntry(node, "AB,CD", entry));
}

TEST_F(PasswordFileTest, BadFilesLeaveOneLogLine) {
  node.config.PasswordFileName = "MISSING";
  node.cycle.caller.CallerSecurity = 10;
  EXPECT_FALSE(ApplyPasswordFileLimits(node));
  EXPECT_EQ(LogText(), "Err 53 opening MISSING\n");
  // Four values, below the 13 an entry needs. The file opens but its entry is refused, which gives
  // a different log line from the missing file.
  dir.Write("SHORT", "\"\",10,30,90\r\n");
  node.config.PasswordFileName = "SHORT";
  EXPECT_FALSE(ApplyPasswordFileLimits(node));
  // The log keeps growing through the test, so the first line is expected again in front of the
  // new one.
  EXPECT_EQ(LogText(), "Err 53 opening MISSING\nSHORT bad format!\n");
}

TEST(NameRules, TypedNames) {
  struct Row {
    const char* first;
    const char* last;
    bool pass;
  };
  // The limit of 30 counts the letters of both names without the blank: 15 + 15 passes, 16 + 15 is
  // 31 and fails. JO LI is the shortest pair allowed.
  for (const Row& row : {Row{"JO", "", false}, Row{"J", "SMITH", false}, Row{"JO", "LI", true},
                         Row{"MARYANN", "SMITH-JONES", true},
                         Row{"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO", true},  // 31 with the blank
                         Row{"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO", false}}) {
    EXPECT_EQ(NameRulesPass(row.first, row.last), row.pass) << row.first << " " << row.last;
  }
  EXPECT_EQ(JoinCallerName("ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO").size(), 31u);
  // 19 + 1 + 17 makes 37 characters, cut to 31. The names above need no cut, since 15 + 1 + 15 is
  // exactly 31.
  EXPECT_EQ(JoinCallerName("ABCDEFGHIJKLMNOPQRS", "ABCDEFGHIJKLMNOPQ").size(), 31u);
  // Upper case has to come before the removal of bytes outside 32-90, because lower-case letters
  // lie above 90 and would be dropped. The tilde (126) and the control byte (1) go, and the
  // apostrophe (39) stays.
  EXPECT_EQ(CleanNameWord("  o'brien~\x01 "), "O'BRIEN");
  std::string name = "AL & BO";
  // One character outside the set, here the ampersand, empties the whole name rather than being
  // taken out of it.
  CheckNameCharacters(name);
  EXPECT_EQ(name, "");
  name = "MARY-ANN O'NEIL JR.";
  CheckNameCharacters(name);
  EXPECT_EQ(name, "MARY-ANN O'NEIL JR.");
}

TEST(NameRules, SysopNames) {
  NodeConfig config;
  // Mixed case on purpose: typed names arrive in upper case, so the comparison must ignore the
  // case of the configured names.
  config.SysopFirstName = "Jane";
  config.SysopLastName = "Doe";
  EXPECT_TRUE(IsSysopNameAttempt(config, "THE SYSOP"));
  EXPECT_TRUE(IsSysopNameAttempt(config, "JANE DOE"));
  EXPECT_TRUE(IsSysopNameAttempt(config, "JANE DOER"));  // it holds the sysop's name
  EXPECT_FALSE(IsSysopNameAttempt(config, "JANE DOWN"));
}

TEST_F(LogonTest, SeventhNameTryIsRefused) {
  ScriptedCaller caller(*clock, *port);
  // An empty first name, a one-letter name, an empty last name, 31 letters together, a
  // two-letter first name and nothing at all: six failed tries.
  caller.Answer("FIRST name", "")
      .Answer("FIRST name", "J SMITH")
      .Answer("FIRST name", "JO")
      .Answer("LAST name", "")
      .Answer("FIRST name", "ABCDEFGHIJKLMNOP ABCDEFGHIJKLMNO")
      .Answer("FIRST name", "X")
      .Answer("LAST name", "Y")
      .Answer("FIRST name", "");
  // Eight answers make only six tries, because JO and X each lead on to the last-name question
  // within the same try. A first and last name typed on one line need no second question.
  EXPECT_EQ(AskCallerName(node), NameEntryResult::TriesUsedUp);
  EXPECT_EQ(node.cycle.caller.DenyReason, deny::NameRules);
  // The count stays at six: the seventh round is refused before it is counted or a prompt is
  // shown.
  EXPECT_EQ(node.cycle.caller.LogonNameTries, 6);
  EXPECT_EQ(caller.Unanswered(), "");
}

TEST_F(LogonTest, NameEntrySetsAllThreeNames) {
  ScriptedCaller caller(*clock, *port);
  // The second word of the line answers the last-name question, so no LAST name prompt is
  // scripted.
  caller.Answer("FIRST name", "maryann smith-jones");
  ASSERT_EQ(AskCallerName(node), NameEntryResult::Accepted);
  EXPECT_EQ(node.cycle.caller.CallerName, "MARYANN SMITH-JONES");
  EXPECT_EQ(node.cycle.caller.CallerFirstName, "MARYANN");
  EXPECT_EQ(node.cycle.caller.CallerLastName, "SMITH-JONES");
}

TEST_F(LogonTest, TextAnswerLengthsAndConfirmation) {
  ScriptedCaller caller(*clock, *port);
  caller.Answer("What is your PHONE", "555-1234-5678-9")  // 15 characters: too long
      .Answer("What is your PHONE", "5")                  // too short
      .Answer("What is your PHONE", "555-1234")
      .Answer("555-1234, right ([Y],N)", "n")
      .Answer("What is your PHONE", "555-9876")
      .Answer("555-9876, right ([Y],N)", "");
  // An answer of the wrong length is asked again without a confirmation. A no to the confirmation
  // also returns to the question, and an empty line takes the default yes.
  EXPECT_EQ(AskTextAnswer(node, "What is your PHONE", 3, 12), "555-9876");
  const std::string shown = caller.Transcript();
  EXPECT_NE(shown.find(" 12 chars max"), std::string::npos);
  EXPECT_NE(shown.find(" 3 chars min"), std::string::npos);
  EXPECT_EQ(caller.Unanswered(), "");
  // With the line gone the function still returns text, so its result alone does not tell a caller
  // who left from one who typed that word.
  port->DropCarrier();
  EXPECT_EQ(AskTextAnswer(node, "What is your PHONE", 3, 12), "GUEST");
}

TEST_F(LogonTest, BanItemsHoldWholeNames) {
  dir.Write("CONF.BAN", "someone else,ABCDEFGHIJKLMNO ABCDEFGHIJKLMNO\r\n");
  node.cycle.caller.CallerName = "ABCDEFGHIJKLMNO ABCDEFGHIJKLMNO";  // 31 characters
  // CONFU loses its last character and gives CONF.BAN. The item is compared at its full 31
  // characters, so the name one letter shorter below is not banned. Case does not matter: the
  // file's lower-case item bans SOMEONE ELSE.
  EXPECT_EQ(CheckBanFile(node, "CONFU", 0), 1);
  node.cycle.caller.CallerName = "ABCDEFGHIJKLMNO ABCDEFGHIJKLMN";
  EXPECT_EQ(CheckBanFile(node, "CONFU", 0), 0);
  node.cycle.caller.CallerName = "SOMEONE ELSE";
  EXPECT_EQ(CheckBanFile(node, "CONFU", 0), 1);
  EXPECT_EQ(CheckBanFile(node, "NOBANU", 5), 5);  // no ban file: unchanged
}

TEST_F(LogonTest, InvalidNamesFile) {
  node.config.InvalidNamesFileName = "TRASHCAN";
  EXPECT_FALSE(IsInvalidName(node, "JOHN", "DOE", "JOHN DOE"));  // no file: all allowed
  dir.Write("TRASHCAN", "ADMIN,\"ROOT USER\"\r\nGOD\r\n");
  // ADMIN matches as a first name, ROOT USER only as the full name with its quotes removed, and
  // GOD as a last name from the second line. GODFREY passes because items are compared whole, not
  // as beginnings.
  EXPECT_TRUE(IsInvalidName(node, "ADMIN", "SMITH", "ADMIN SMITH"));
  EXPECT_TRUE(IsInvalidName(node, "ROOT", "USER", "ROOT USER"));
  EXPECT_TRUE(IsInvalidName(node, "JOHN", "GOD", "JOHN GOD"));
  EXPECT_FALSE(IsInvalidName(node, "GODFREY", "SMITH", "GODFREY SMITH"));
}

// The password prompt at logon: the stored password is upper case, 15 characters.
struct PasswordPromptTest : LogonTest {
  PasswordPromptTest() {
    CallerState& caller = node.cycle.caller;
    caller.CallerName = "JOHN SMITH";
    caller.CallerPassword = "PLUGH          ";
    // The number of prompts is one more than this value: 4 allows five prompts, and the 1 set in a
    // later test allows two.
    caller.PasswordTries = 4;
  }
};

TEST_F(PasswordPromptTest, FifthPromptStillTakesTheRightPassword) {
  ScriptedCaller caller(*clock, *port);
  caller.Answer("Enter Password", "xyzzy1")
      .Answer("Enter Password", "xyzzy2")
      .Answer("Enter Password", "PLUGHPLUGHPLUGHP")  // 16 characters: wrong unread
      .Answer("Enter Password", "")
      .Answer("Enter Password", "plugh");
  // Step 4 goes straight to the prompt, without first comparing the record's password or resetting
  // the count.
  EXPECT_TRUE(AskPassword(node, 4));
  EXPECT_FALSE(node.cycle.caller.PasswordFailed);
  // Four wrong answers give four lines; the overlong answer and the empty one count as failures
  // like the others. The right answer at the fifth prompt adds none.
  ASSERT_EQ(LogLines().size(), 4u);
  for (const std::string& line : LogLines()) EXPECT_EQ(line.rfind("JOHN SMITH PW fail at ", 0), 0u);
  const std::string& shown = caller.Transcript();
  EXPECT_EQ(shown.find("xyzzy"), std::string::npos);
  EXPECT_EQ(shown.find("plugh"), std::string::npos);
  EXPECT_EQ(console->text().find("xyzzy"), std::string::npos);
}

TEST_F(PasswordPromptTest, FiveWrongPasswordsFail) {
  ScriptedCaller caller(*clock, *port);
  for (int i = 0; i < 5; ++i) caller.Answer("Enter Password", "wrong" + std::to_string(i));
  EXPECT_FALSE(AskPassword(node, 4));
  EXPECT_TRUE(node.cycle.caller.PasswordFailed);
  EXPECT_EQ(LogLines().size(), 5u);
  EXPECT_EQ(caller.Unanswered(), "");
  EXPECT_EQ(LogText().find("wrong"), std::string::npos);
  // A quiet check (a message's password) writes no line.
  node.cycle.caller.NoPasswordFailLog = true;
  node.cycle.caller.PasswordTries = 1;
  caller.Answer("Enter Password", "nope").Answer("Enter Password", "nope");
  // Entry at step 2 clears the count left by the five failures above, so this check gets its own
  // two prompts.
  EXPECT_FALSE(AskPassword(node, 2));
  EXPECT_EQ(LogLines().size(), 5u);
}

TEST_F(LogonTest, ForcedChangeAtEveryTenthLogon) {
  const int number = AddUser("JOHN SMITH", "PLUGH", 10, 9);
  CallerState& caller = node.cycle.caller;
  // With an interval of 10 the change is due when TimesOn divides evenly by it: 10 and 20 are due,
  // 9, 11 and 19 are not.
  for (int16_t timesOn : {9, 10, 11, 19, 20}) {
    SCOPED_TRACE(timesOn);
    caller.CallerRecordNumber = static_cast<int16_t>(number);
    caller.CallerName = "JOHN SMITH";
    // The old password is compared with this text, ignoring case, and not with the record. At 20
    // the record already holds N3W10, yet Plugh is still refused.
    caller.LogonPasswordText = "plugh";
    caller.Limits.PasswordChangeInterval = 10;
    caller.TimesOn = timesOn;
    // The log runs on through the passes, so this pass's two lines are found by counting from
    // here.
    const std::size_t mark = LogLines().size();
    ScriptedCaller dialogue(*clock, *port);
    const bool due = timesOn % 10 == 0;
    if (due) {
      // Nothing typed asks again; the old password is refused; a mismatch asks again.
      dialogue.Answer("Enter a New Password", "")
          .Answer("Enter a New Password", "Plugh")
          .Answer("Enter a New Password", "n3w" + std::to_string(timesOn))
          .Answer("Re-enter your New Password", "other")
          .Answer("Enter a New Password", "n3w" + std::to_string(timesOn))
          .Answer("Re-enter your New Password", "N3W" + std::to_string(timesOn));
    }
    ForceExpiredPasswordChange(node);
    EXPECT_EQ(dialogue.Unanswered(), "");
    const std::string shown = dialogue.Transcript();
    EXPECT_EQ(shown.find("Your password has expired") != std::string::npos, due);
    if (!due) continue;
    EXPECT_NE(shown.find("You CANNOT reuse your OLD PASSWORD!"), std::string::npos);
    EXPECT_NE(shown.find("Passwords do not match"), std::string::npos);
    // N3W10 has five characters and is padded with ten blanks to the 15 of the record field.
    EXPECT_EQ(DiskRecord(number).UserRecPassword(),
              "N3W" + std::to_string(timesOn) + std::string(15 - 5, ' '));
    const std::vector<std::string> lines = LogLines();
    ASSERT_EQ(lines.size(), mark + 2);
    // Only the start of the minutes is compared, so the dialogue may take some minutes after noon
    // without failing the test.
    EXPECT_EQ(lines[mark].rfind("Expired Password! 12:0", 0), 0u) << lines[mark];
    EXPECT_EQ(lines[mark + 1], "New Password");
    caller.LogonPasswordText = "n3w" + std::to_string(timesOn);
  }
}

TEST_F(LogonTest, ChangePersonalInfoLimitAndCity) {
  const int number = AddUser("JOHN SMITH", "PLUGH", 10);
  // A limit of 1 lets two changes through, and the third round is refused.
  node.config.PasswordChangeLimit = 1;
  CallerState& caller = node.cycle.caller;
  caller.CallerRecordNumber = static_cast<int16_t>(number);
  caller.CallerName = "JOHN SMITH";
  caller.CallerSecurity = 10;
  caller.CityText = "OLDTOWN";
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    ScriptedCaller dialogue(*clock, *port);
    // An empty answer keeps the city, so NEW TOWN from the first round is still there at the end.
    // The third round also expects both password questions, which means the refusal comes only
    // after the new password was typed twice.
    dialogue.Answer("Enter new CITY and STATE", round == 1 ? "new town" : "")
        .Answer("Enter new password", "pass" + std::to_string(round))
        .Answer("Re-enter new password", "PASS" + std::to_string(round));
    ChangePersonalInfo(node);
    const std::string shown = dialogue.Transcript();
    EXPECT_EQ(dialogue.Unanswered(), "");
    if (round < 3) {
      EXPECT_NE(shown.find("Password changed"), std::string::npos);
      EXPECT_EQ(DiskRecord(number).UserRecPassword().substr(0, 5), "PASS" + std::to_string(round));
    } else {
      EXPECT_NE(shown.find("No changes permitted"), std::string::npos);
      EXPECT_EQ(DiskRecord(number).UserRecPassword().substr(0, 5), "PASS2");
    }
  }
  EXPECT_EQ(caller.CityText, "NEW TOWN");
  // Two lines for three rounds: the refused change logs nothing.
  EXPECT_EQ(LogText(), "New Password\nNew Password\n");
}

TEST_F(PasswordFileTest, OrdinaryChangeKeepsTheLevelsLimits) {
  const int number = AddUser("JOHN SMITH", "PLUGH", 10);
  CallerState& caller = node.cycle.caller;
  caller.CallerRecordNumber = static_cast<int16_t>(number);
  caller.CallerName = "JOHN SMITH";
  caller.CallerSecurity = 10;
  ASSERT_TRUE(ApplyPasswordFileLimits(node));  // noon: the entry without a window
  // A copy taken before the change. The new password is first looked up as a temporary one, and a
  // search without a match must leave each of these limits alone.
  const PasswordLimits atLogon = caller.Limits;
  ScriptedCaller dialogue(*clock, *port);
  dialogue.Answer("Enter new CITY", "")
      .Answer("Enter new password", "ordinary")
      .Answer("Re-enter new password", "ordinary");
  ChangePersonalInfo(node);
  EXPECT_EQ(caller.Limits, atLogon);
  EXPECT_EQ(node.config.SessionMinutes, 45);
  EXPECT_EQ(caller.CallerSecurity, 10);
  EXPECT_EQ(DiskRecord(number).UserRecPassword(), "ORDINARY       ");

  // A temporary password: the entry's level and minutes for the call, the record unchanged.
  ScriptedCaller temporary(*clock, *port);
  // The typed text is made upper case before the search, so ab,cd finds the entry AB,CD.
  temporary.Answer("Enter new CITY", "")
      .Answer("Enter new password", "ab,cd")
      .Answer("Re-enter new password", "AB,CD");
  ChangePersonalInfo(node);
  EXPECT_NE(temporary.Transcript().find("Granted access level 50"), std::string::npos);
  EXPECT_EQ(caller.CallerSecurity, 50);
  EXPECT_EQ(node.config.SessionMinutes, 120);
  EXPECT_EQ(caller.CallerPassword, "AB,CD          ");
  // The temporary password replaces CallerPassword in memory only. The record keeps ORDINARY, so
  // that is still the caller's password at the next logon.
  EXPECT_EQ(DiskRecord(number).UserRecPassword(), "ORDINARY       ");
  EXPECT_TRUE(Logged("Used temp password"));
  EXPECT_EQ(LogText().find("AB,CD"), std::string::npos);
  EXPECT_EQ(LogText().find("ORDINARY"), std::string::npos);
}

TEST_F(LogonTest, RegistrationExpiryLowersTheLevel) {
  node.config.RegistrationDays = 30;
  node.config.RegistrationExpiryOn = -1;
  node.config.ExpiryWarningDays = 10;
  CallerState& caller = node.cycle.caller;
  caller.CallerSecurity = 20;
  caller.ExpiredLevel = 8;
  // Registered 1 December 2025; today is 1 January 2026: one day left.
  caller.RegistrationDate = EncodeDosDate(DosDate{2025, 12, 1});
  CheckRegistrationExpiry(node);
  // 1 December plus 30 days is 31 December, the day before today, so the count is -1 and the
  // registration has expired.
  EXPECT_EQ(caller.DaysLeft, -1);
  EXPECT_EQ(caller.ExpiryDateText, "12/31/25");
  EXPECT_EQ(caller.CallerSecurity, 8);
  // The lower level must reach the record buffer as well as the caller's state, or the two would
  // disagree about the caller.
  EXPECT_EQ(caller.UserRecordBuffer.UserRecSecurity(), 8);
  EXPECT_EQ(caller.DenyReason, deny::Expired);
  EXPECT_NE(port->output().find("Expired Registration - security level set to 8"),
            std::string::npos);

  port->TakeOutput();
  // The first check lowered the level and set the reason. Both are put back so that the second
  // case can show it leaves them alone.
  caller.CallerSecurity = 20;
  caller.DenyReason = 0;
  // 10 December plus 30 days is 9 January, 8 days ahead. That is within the 10 warning days, so
  // the level stays at 20 and the warning appears.
  caller.RegistrationDate = EncodeDosDate(DosDate{2025, 12, 10});
  CheckRegistrationExpiry(node);
  EXPECT_EQ(caller.DaysLeft, 8);
  EXPECT_EQ(caller.CallerSecurity, 20);
  WarnRegistrationExpiry(node);
  EXPECT_NE(port->output().find("Registration EXPIRES in 8 days!"), std::string::npos);
}

TEST(DetectSysop, LogonNameMarksTheSysop) {
  // Declared before the nodes so that it is destroyed after them, as they use its path.
  ScratchDir dir;
  Node node(FakePlatform(dir.path()));
  node.config.SysopLogonFirstName = "Boss";
  node.config.SysopLogonLastName = "Hogg";
  node.cycle.caller.CallerName = "BOSS HOGG";
  DetectSysopName(node);
  EXPECT_TRUE(node.cycle.caller.SysopNameLogon);
  EXPECT_TRUE(node.cycle.caller.SysopSessionFlag);
  // A second node starts with its flags unset; on the first they are already true. The name must
  // equal the sysop's logon name apart from case, so BOSS HOGGS does not count, while
  // IsSysopNameAttempt accepts a name that merely contains the sysop's.
  Node other(FakePlatform(dir.path()));
  other.config = node.config;
  other.cycle.caller.CallerName = "BOSS HOGGS";
  DetectSysopName(other);
  EXPECT_FALSE(other.cycle.caller.SysopNameLogon);
}

}  // namespace
}  // namespace morv
