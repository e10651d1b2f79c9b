/*
 * Tests the logoff menu, its prompt and the saving of the caller's record at the end of a call. A
 * menu test queues the caller's typed lines on a port, runs the menu, then checks the choice and
 * the text sent. A save test writes user files, logs a caller on, changes counters and clock,
 * saves, and reads the records back from disk. That order matters: the logon takes its counters
 * and the record's key from the file, so whatever changes later stands for the call itself or for
 * another node.
 */
#include "core/logoff_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callers/user_file.h"
#include "core/seams.h"
#include "core/time_accounting.h"
#include "platform/text.h"
#include "tests/support/logoff_fixture.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// Matches may overlap, because the search goes on one character after the last hit: "aa" counts
// twice in "aaa". The texts looked for in these tests cannot overlap themselves, so the result is
// the number of times each was shown.
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Colour texts made visible, so that the order of the pieces shows in the output.
void MarkColours(Node& node) {
  // Each colour slot gets a mark of its own, so an expected text with <h6> in it proves which slot
  // was used, not just that some colour was sent. TextColor is filled from index 1; index 0 keeps
  // what the fixture gave it.
  TerminalState& t = node.cycle.terminal;
  for (int i = 0; i < 19; ++i) t.HighlightColor[i] = "<h" + std::to_string(i) + ">";
  for (int i = 1; i <= 4; ++i) t.TextColor[i] = "<t" + std::to_string(i) + ">";
  t.NormalColor = "<n>";
  t.EmphasisColor = "<e>";
}

// The normal colour comes once, after the last line, not after each option. The string lasts until
// the program ends, which matters because a table row below keeps just the pointer from c_str().
const std::string kBuiltInMenu =
    "<h6>  A<t4>)bort Logoff \r\n<h6>  B<t4>)ank Time \r\n"
    "<h6>  C<t4>)omment to SysOp and Logoff \r\n<h6>  G<t4>)o ahead, log me off now \r\n<n>";

// One dialogue and its expected outcome. The typed lines must be enough to finish the menu: a
// refused answer is asked again, so such a case needs a further line. The menus field includes the
// first showing.
struct MenuCase {
  const char* name;
  std::string typed;   // the caller's lines, each ended by CR
  bool expert;
  int16_t bankMax;
  int16_t choice;
  int menus;           // built-in menus the caller saw
  const char* said;    // a line the caller must have seen ("" for none)
};
// The case shows by its name in test output.
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class LogoffAnswers : public ::testing::TestWithParam<MenuCase> {};

// Besides the choice, this checks that the menu leaves nothing behind: expert mode and the
// section's option letters must read the same afterwards, whatever the menu did with them while it
// was asking.
TEST_P(LogoffAnswers, ChoiceAndMenus) {
  const MenuCase& c = GetParam();
  TerminalFixture f;
  MarkColours(f.node);
  f.node.config.TimeBankMax = c.bankMax;
  f.node.cycle.caller.ExpertMode = c.expert;
  f.node.cycle.core.UnavailableOptionLetters = "XYZ";  // the section's own letters
  // The whole dialogue is queued beforehand, because LogoffMenu returns only when the choice has
  // been made.
  f.port->QueueInput(c.typed);

  EXPECT_EQ(LogoffMenu(f.node), c.choice);
  EXPECT_EQ(f.node.cycle.core.LogoffChoice, c.choice);
  const std::string& seen = f.port->output();
  EXPECT_EQ(Count(seen, "<h6>  A<t4>)bort Logoff "), c.menus) << seen;
  if (*c.said) {
    EXPECT_NE(seen.find(c.said), std::string::npos) << seen;
  }
  EXPECT_EQ(f.node.cycle.caller.ExpertMode, c.expert);
  EXPECT_EQ(f.node.cycle.core.UnavailableOptionLetters, "XYZ");
}

// An empty line, an unknown letter and a plain G all end as Logoff after one menu, so an unknown
// answer is not asked again. A refused B is: with bankMax 0 the message comes, the menu is shown a
// second time and the G ends it, hence two menus.
INSTANTIATE_TEST_SUITE_P(
    Table, LogoffAnswers,
    ::testing::Values(
        MenuCase{"Empty", "\r", false, 10, logoff_choice::Logoff, 1, ""},
        MenuCase{"Abort", "a\r", false, 10, logoff_choice::Abort, 1, ""},
        MenuCase{"BankWithoutRights", "B\rG\r", false, 0, logoff_choice::Logoff, 2,
                 "\r\n<h9>You do not have time bank privileges!<n>"},
        MenuCase{"BankWithRights", "B\r", false, 10, logoff_choice::BankTime, 1, ""},
        MenuCase{"Comment", "C\r", false, 10, logoff_choice::CommentAndLogoff, 1, ""},
        MenuCase{"Go", "G\r", false, 10, logoff_choice::Logoff, 1, ""},
        MenuCase{"Yes", "y\r", false, 10, logoff_choice::Logoff, 1, ""},
        // An expert sees no menu, but "?" shows the built-in one once and the caller stays
        // an expert.
        MenuCase{"ExpertHelp", "?\rA\r", true, 10, logoff_choice::Abort, 1, kBuiltInMenu.c_str()},
        MenuCase{"ExpertGo", "G\r", true, 10, logoff_choice::Logoff, 0, ""},
        MenuCase{"Unknown", "X\r", false, 10, logoff_choice::Logoff, 1, ""},
        // The whole answer is looked for among the letters: "AB" stands where A does.
        MenuCase{"TwoLetters", "AB\r", false, 10, logoff_choice::Abort, 1, ""},
        MenuCase{"NotAmongTheLetters", "GA\r", false, 10, logoff_choice::Logoff, 1, ""}),
    [](const auto& param) { return std::string(param.param.name); });

// TimeBankMax is 10, so the caller would have bank rights, but TimeBankDisabled overrides that and
// brings another message than the one for missing rights. The refusal does not end the menu; the
// queued G is the second answer.
TEST(LogoffMenu, BankSwitchedOffForTheCaller) {
  TerminalFixture f;
  MarkColours(f.node);
  f.node.config.TimeBankMax = 10;
  f.node.cycle.core.TimeBankDisabled = true;
  f.port->QueueInput("B\rG\r");
  EXPECT_EQ(LogoffMenu(f.node), logoff_choice::Logoff);
  const std::string& seen = f.port->output();
  EXPECT_NE(seen.find("\r\n<h9>Time Bank NOT Available!<n>"), std::string::npos);
  // The menu shown again leaves the bank out.
  EXPECT_EQ(Count(seen, ")bort Logoff"), 2);
  EXPECT_EQ(Count(seen, ")ank Time"), 0);
}

// The prompt leaves out what the caller cannot have: B when there are no bank minutes or the bank
// is switched off, C in a networked message base. A bank of 10 that is switched off gives the same
// prompt as a bank of 0.
TEST(LogoffMenu, PromptVariants) {
  struct Row {
    int16_t bankMax;
    int16_t bankDisabled;
    int16_t networked;
    const char* prompt;
  };
  const Row rows[] = {
      {10, 0, 0, "<t1>  Enter Choice (<h6>?,A,B,<h6>C,[G]<t1>)<n>"},
      {0, 0, 0, "<t1>  Enter Choice (<h6>?,A,<h6>C,[G]<t1>)<n>"},
      {10, -1, 0, "<t1>  Enter Choice (<h6>?,A,<h6>C,[G]<t1>)<n>"},
      {10, 0, -1, "<t1>  Enter Choice (<h6>?,A,B,<h6>[G]<t1>)<n>"},
      {0, 0, -1, "<t1>  Enter Choice (<h6>?,A,<h6>[G]<t1>)<n>"},
  };
  // A new fixture for each row keeps the output to a single dialogue, so the counts below can be
  // exactly 0 or 1.
  for (const Row& row : rows) {
    TerminalFixture f;
    MarkColours(f.node);
    f.node.config.TimeBankMax = row.bankMax;
    f.node.cycle.core.TimeBankDisabled = row.bankDisabled;
    f.node.cycle.conference.NetworkedMessageBase = row.networked;
    EXPECT_EQ(LogoffPrompt(f.node), row.prompt);
    // The caller sees it after one line end, and a built-in menu without what is not there.
    f.port->QueueInput("G\r");
    LogoffMenu(f.node);
    const std::string& seen = f.port->output();
    EXPECT_NE(seen.find(std::string("\r\n") + row.prompt), std::string::npos) << seen;
    // The bank line needs both a positive TimeBankMax and a TimeBankDisabled of zero: 10 with 0
    // gives one line, while 10 with -1 and 0 with 0 give none.
    EXPECT_EQ(Count(seen, ")ank Time"), row.bankMax > 0 && !row.bankDisabled ? 1 : 0);
    EXPECT_EQ(Count(seen, ")omment to SysOp"), row.networked ? 0 : 1);
  }
}

// Three answers lead through both kinds of menu. The file comes first, ? brings the built-in menu,
// B is refused because TimeBankMax is 0 and brings the built-in menu again, and G ends it. That
// makes one showing of the file and two of the built-in menu.
TEST(LogoffMenu, MenuFileStarsWhatIsNotThereAndHelpShowsTheBuiltInMenu) {
  TerminalFixture f;
  MarkColours(f.node);
  f.node.config.TextFilePath = "C:\\TEXT\\";
  f.node.config.TextFileExtension = "TXT";
  f.node.config.TimeBankMax = 0;
  f.node.cycle.conference.NetworkedMessageBase = true;
  // Q stands for a letter of the section the caller came from. It must appear unstarred in the
  // logoff file and still be in the field afterwards, so the menu's own B and C may take its place
  // only while the menu needs them.
  f.node.cycle.core.UnavailableOptionLetters = "Q";
  f.dir.MakeDir("TEXT");
  f.dir.Write("TEXT/LOGOFF.TXT", "[A]bort [B]ank [C]omment [G]o [Q]uit\r\n");
  f.port->QueueInput("?\rB\rG\r");
  EXPECT_EQ(LogoffMenu(f.node), logoff_choice::Logoff);
  // The file once, its unavailable letters starred (Q is not one of the logoff menu's).
  EXPECT_EQ(Count(f.port->output(), "[A]bort [*]ank [*]omment [G]o [Q]uit"), 1);
  EXPECT_FALSE(f.t().MarkUnavailableOptions);
  EXPECT_EQ(f.node.cycle.core.UnavailableOptionLetters, "Q");
  // After "?" and after the refused B the built-in menu, never the file again.
  EXPECT_EQ(Count(f.port->output(), "<h6>  A<t4>)bort Logoff \r\n<h6>  G<t4>)o ahead"), 2);
}

// The expert asks for help and the carrier goes before a second answer arrives. The 0 that comes
// back is none of the four LogoffChoice values, so the code that called the menu can tell a lost
// line from a decision.
TEST(LogoffMenu, CallerGoneWhileAskedReturnsAtOnce) {
  TerminalFixture f;
  f.node.cycle.caller.ExpertMode = true;
  f.node.cycle.core.UnavailableOptionLetters = "Q";
  f.port->QueueInput("?\r");
  f.port->DropCarrierAt(f.At(1));
  EXPECT_EQ(LogoffMenu(f.node), 0);
  EXPECT_TRUE(f.node.gone());
  // The expert's "?" never leaves expert mode off in the record the save writes.
  EXPECT_TRUE(f.node.cycle.caller.ExpertMode);
}

// ---- The end-of-call save ---------------------------------------------------------------

UserRecord John(int16_t level = 20) {
  // The starting point for the sums below: 4 downloads, 1 upload, 2 dropped carriers, 5 banked
  // minutes and 10 minutes used. A save test that expects 34 minutes, for example, counts these 10
  // and 24 from the call.
  UserRecord record = LogoffFixture::CallerRecord("JOHN SMITH", level);
  record.SetUserRecDownloads(4);
  record.SetUserRecUploads(1);
  record.SetUserRecDrops(2);
  record.SetUserRecBankedMinutes(5);
  record.SetUserRecTimeUsed(10);
  return record;
}

// One whole call on the main board. What the call owns (counts, bank, city, options, time) must
// reach the record, while a password and level changed elsewhere must survive. The save therefore
// has to read the record again and lay just the call's own values over it.
TEST(SaveCallerAtLogoff, StoresTheCallAndKeepsWhatOtherNodesChanged) {
  LogoffFixture f;
  f.node.config.NetworkType = 2;  // the block lock is a real lock on the user file
  f.node.config.TimeBankMax = 20;
  f.WriteUsers("USERS", 8, {{3, John()}});
  f.LogOn(3);
  CallerState& caller = f.node.cycle.caller;
  CoreState& core = f.node.cycle.core;
  // The call: two downloads, three minutes banked, a new city, expert mode on.
  caller.CallerDownloads += 2;
  // Two sets of counters run side by side: CallerDownloads belongs to the record in use,
  // MainCounters to the main board's record. A download counts in both, so a test that raised one
  // alone would describe a call that cannot happen.
  caller.MainCounters.Downloads += 2;
  core.TimeBankBalance = 8;
  caller.CityText = "NEWTOWN";
  caller.ExpertMode = true;
  f.clock->Advance(1530.0);
  core.UncountedSeconds = 90;  // (1530 - 90) / 60 = 24 minutes charged
  // Meanwhile the sysop changed the caller's password and level at another node.
  UserRecord edited = f.RecordOf("USERS", 3);
  // The edit is made on a copy read from disk, so the call's own buffer still holds the old
  // password and level. SecurityChanged is not set, which means the call has no level of its own
  // to store and the 50 stays.
  edited.SetUserRecPassword("CHANGED");
  edited.SetUserRecSecurity(50);
  f.PutRecord("USERS", 3, edited);

  SaveCallerAtLogoff(f.node, true);

  const UserRecord saved = f.RecordOf("USERS", 3);
  EXPECT_EQ(saved.UserRecPassword(), "CHANGED        ");
  EXPECT_EQ(saved.UserRecSecurity(), 50);
  EXPECT_EQ(saved.UserRecDownloads(), 6);
  EXPECT_EQ(saved.UserRecUploads(), 1);
  EXPECT_EQ(saved.UserRecDrops(), 2);
  EXPECT_EQ(saved.UserRecBankedMinutes(), 8);
  // The 10 minutes the record held at logon plus the 24 charged for this call.
  EXPECT_EQ(saved.UserRecTimeUsed(), 34);
  EXPECT_EQ(TrimBlanks(saved.UserRecCity()), "NEWTOWN");
  EXPECT_EQ(saved.UserRecLastOn(), "01-01-26 12:00");
  EXPECT_TRUE(saved.Options().UserFlagsWord & user_flags::ExpertMode);
  // The charge uses up the uncounted seconds. If they stayed, a later charge would subtract them a
  // second time.
  EXPECT_EQ(core.UncountedSeconds, 0);
  EXPECT_FALSE(core.UserBlockLocked);
  EXPECT_TRUE(caller.FinalSaveDone);
  EXPECT_TRUE(f.StatisticsWritten());
  EXPECT_NE(f.port->output().find("Thanks for calling TEST BOARD"), std::string::npos);
  // Nothing else of the file moved.
  EXPECT_EQ(f.RecordOf("USERS", 2).bytes(), std::string(128, ' '));
  EXPECT_EQ(f.RecordOf("USERS", 4).bytes(), std::string(128, ' '));
}

// With a separate conference file the final save writes two records from two sets of counters. The
// one download makes 0 + 1 = 1 in the conference's record and 4 + 1 = 5 in the main one.
TEST(SaveCallerAtLogoff, ConferenceWithItsOwnUserFileWritesBothRecords) {
  LogoffFixture f;
  f.node.config.TimeBankMax = 20;
  UserRecord member = LogoffFixture::CallerRecord("JOHN SMITH", 30);
  member.SetUserRecBankedMinutes(9);  // banked time lives in the main record only
  f.WriteUsers("USERS", 8, {{3, John()}});
  f.WriteUsers("CONFU.DEF", 4, {{2, member}});
  f.LogOn(3);
  // The balance rises from 5 to 7 before the join and has to survive it. The 7 goes to the main
  // record, and the 9 in the member's record is replaced by 0.
  f.node.cycle.core.TimeBankBalance = 7;
  f.JoinConference("CONFU.DEF", 2);
  CallerState& caller = f.node.cycle.caller;
  caller.CallerDownloads += 1;        // a download in the conference
  caller.MainCounters.Downloads += 1;
  caller.ExpertMode = true;
  caller.UserRecordBuffer.SetUserRecLastOn("01-01-26 12:05");
  f.clock->Advance(600.0);

  SaveCallerAtLogoff(f.node, true);

  const UserRecord conference = f.RecordOf("CONFU.DEF", 2);
  EXPECT_EQ(conference.UserRecDownloads(), 1);
  EXPECT_EQ(conference.UserRecBankedMinutes(), 0);
  // The conference's record gets the day's total, not just the time spent there: 10 minutes
  // brought from the main record plus 600 / 60 = 10.
  EXPECT_EQ(conference.UserRecTimeUsed(), 20);
  EXPECT_EQ(conference.UserRecLastOn(), "01-01-26 12:05");
  EXPECT_TRUE(conference.Options().UserFlagsWord & user_flags::ExpertMode);
  const UserRecord main = f.RecordOf("USERS", 3);
  EXPECT_EQ(main.UserRecDownloads(), 5);
  EXPECT_EQ(main.UserRecBankedMinutes(), 7);
  EXPECT_EQ(main.UserRecTimeUsed(), 20);  // the same minutes as the conference's record
  EXPECT_EQ(main.UserRecLastOn(), "01-01-26 12:00");
  EXPECT_EQ(main.Options(), John().Options());  // the options go into the first record only
  // After the save the main file is the current one and the caller's number is the one in that
  // file. Code that runs later must not count on the conference's name and number.
  EXPECT_EQ(caller.CurrentUserFileName, "USERS");
  EXPECT_EQ(caller.CallerRecordNumber, 3);
}

// The slot reads NEWUSER when the key is first kept and JOHN SMITH by the time of the saves. If
// the old key still counted, the final save would take the caller for a stranger, skip the main
// record and log it; the empty event list shows that it does not. Both records get 300 / 60 = 5
// minutes.
TEST(SaveCallerAtLogoff, NewCallerWhoJoinsAConferenceKeepsTheMainRecord) {
  LogoffFixture f;
  UserRecord reserved = LogoffFixture::CallerRecord("NEWUSER", 10);
  f.WriteUsers("USERS", 8, {{3, reserved}});
  f.WriteUsers("CONFU.DEF", 4, {{2, LogoffFixture::CallerRecord("JOHN SMITH", 10)}});
  // The counters are taken while the slot is still reserved; the registration then writes
  // the caller's name into it.
  f.LogOn(3);
  CallerState& caller = f.node.cycle.caller;
  caller.UserRecordBuffer.SetUserRecName("JOHN SMITH");
  f.PutRecord("USERS", 3, caller.UserRecordBuffer);
  // Joining the conference saves the main record first, as the conference part does.
  SaveCallerAtLogoff(f.node, false);
  f.JoinConference("CONFU.DEF", 2);
  f.clock->Advance(300);
  SaveCallerAtLogoff(f.node, true);
  EXPECT_EQ(f.RecordOf("USERS", 3).UserRecTimeUsed(), 5);
  EXPECT_EQ(f.RecordOf("CONFU.DEF", 2).UserRecTimeUsed(), 5);
  EXPECT_EQ(f.LogEvents(), std::vector<std::string>{});
}

// The charge is (1200 - 600) / 60 = 10 minutes on top of the stored 10, in both records. Since a
// save sets UncountedSeconds back to 0, the minutes must be the same ones for both: worked out
// anew for the main record, they would be 20 and give 30.
TEST(SaveCallerAtLogoff, UncountedTimeIsNotChargedToTheMainRecordEither) {
  LogoffFixture f;
  f.WriteUsers("USERS", 8, {{3, John()}});
  f.WriteUsers("CONFU.DEF", 4, {{2, LogoffFixture::CallerRecord("JOHN SMITH", 30)}});
  f.LogOn(3);
  f.JoinConference("CONFU.DEF", 2);
  f.clock->Advance(1200.0);
  f.node.cycle.core.UncountedSeconds = 600;  // a transfer's upload test, say
  SaveCallerAtLogoff(f.node, true);
  EXPECT_EQ(f.RecordOf("CONFU.DEF", 2).UserRecTimeUsed(), 20);
  EXPECT_EQ(f.RecordOf("USERS", 3).UserRecTimeUsed(), 20);
}

// A slot freed or given to another caller during the call is never written over.
struct SlotCase {
  // The two flags pick the kind of save and where the caller stands. The file must be USERS or
  // CONFU.DEF, because the test takes record 3 for USERS and record 2 for anything else.
  const char* name;
  bool final;
  bool inConference;
  const char* replacedFile;  // the file whose slot another caller took
};
// The case shows by its name in test output.
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.name; }

class SlotTakenOver : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotTakenOver, OtherCallersRecordStaysAsItIs) {
  const SlotCase& c = GetParam();
  LogoffFixture f;
  f.WriteUsers("USERS", 8, {{3, John()}});
  f.WriteUsers("CONFU.DEF", 4, {{2, LogoffFixture::CallerRecord("JOHN SMITH", 30)}});
  f.LogOn(3);
  if (c.inConference) f.JoinConference("CONFU.DEF", 2);
  const int number = std::string(c.replacedFile) == "USERS" ? 3 : 2;
  UserRecord mary = LogoffFixture::CallerRecord("MARY JONES", 99);
  // The case's name steers the test here: a name containing "Deleted" keeps the caller's own
  // record and zeroes the first byte of its name, where the other cases put in a different caller.
  // Renaming a case can change what it checks.
  if (std::string(c.name).find("Deleted") != std::string::npos) {
    mary = f.RecordOf(c.replacedFile, number);
    mary.record().SetByte(1, 0);  // the sysop deleted the caller
  }
  f.PutRecord(c.replacedFile, number, mary);
  const UserRecord callCopy = f.node.cycle.caller.UserRecordBuffer;
  CallerState& caller = f.node.cycle.caller;
  // A new level and 77 minutes give the save something to write, so an unchanged slot proves a
  // refusal and not merely a save that had nothing new to store.
  caller.CallerSecurity = 5;
  caller.SecurityChanged = true;
  f.node.cycle.core.MinutesUsedToday = 77;

  SaveCallerAtLogoff(f.node, c.final);

  EXPECT_EQ(f.RecordOf(c.replacedFile, number).bytes(), mary.bytes());
  EXPECT_EQ(f.LogEvents(), std::vector<std::string>{"Record " + std::to_string(number) +
                                                    " holds another caller: not saved"});
  // One refused slot must not stop the other record of a final save. The clock has not moved since
  // the logon, so the minutes stored there are exactly the 77 set above.
  if (c.inConference && c.final) {
    // The caller's other record is still written.
    const bool mainTaken = std::string(c.replacedFile) == "USERS";
    EXPECT_EQ(f.RecordOf(mainTaken ? "CONFU.DEF" : "USERS", mainTaken ? 2 : 3).UserRecTimeUsed(),
              77);
  } else {
    // The stranger's record was read for the comparison, yet it must not end up in the call's
    // buffer, or later steps would work with another caller's data.
    EXPECT_EQ(caller.UserRecordBuffer.bytes(), callCopy.bytes());  // the call's copy kept
  }
}

// The slot is taken in the main file or the conference's, with a final save or one in mid-call.
// MainBehindConference is the case where the first record is written and the second refused;
// ConferenceFinal is the reverse.
INSTANTIATE_TEST_SUITE_P(
    Table, SlotTakenOver,
    ::testing::Values(SlotCase{"MainFinal", true, false, "USERS"},
                      SlotCase{"MainDoorExit", false, false, "USERS"},
                      SlotCase{"MainDeleted", true, false, "USERS"},
                      SlotCase{"ConferenceFinal", true, true, "CONFU.DEF"},
                      SlotCase{"ConferenceJoinSave", false, true, "CONFU.DEF"},
                      SlotCase{"MainBehindConference", true, true, "USERS"}),
    [](const auto& param) { return std::string(param.param.name); });

// LogonCompleted alone decides whether the record is written. The changed city would show up in
// the record if the save went ahead, so the comparison of all its bytes has something to catch.
TEST(SaveCallerAtLogoff, CallerWhoDidNotFinishLoggingOnIsNeverSaved) {
  LogoffFixture f;
  f.WriteUsers("USERS", 8, {{3, John()}});
  f.LogOn(3);
  f.node.cycle.caller.LogonCompleted = false;  // the password was refused, say
  f.node.cycle.caller.CityText = "ELSEWHERE";
  SaveCallerAtLogoff(f.node, true);
  EXPECT_EQ(f.RecordOf("USERS", 3).bytes(), John().bytes());
  // The goodbye and the statistics still come.
  EXPECT_NE(f.port->output().find("minutes left for next call today"), std::string::npos);
  EXPECT_TRUE(f.StatisticsWritten());
}

TEST(SaveCallerAtLogoff, NothingWithoutTheCallersName) {
  LogoffFixture f;
  f.node.cycle.caller.CallerFirstName.clear();
  SaveCallerAtLogoff(f.node, true);
  EXPECT_EQ(f.port->output(), "");
  EXPECT_FALSE(f.StatisticsWritten());
}

// The 3000 seconds would add 50 minutes if they were charged, but the record stays at 10. The 120
// uncounted seconds are kept as well, for the charge at the real end of the call. ResumingSession
// has this effect even though the save is called as final.
TEST(SaveCallerAtLogoff, DoorExitChargesNoTimeAndSaysNoGoodbye) {
  LogoffFixture f;
  f.WriteUsers("USERS", 8, {{3, John()}});
  f.LogOn(3);
  f.node.cycle.core.ResumingSession = true;
  f.node.cycle.core.UncountedSeconds = 120;
  f.clock->Advance(3000.0);
  SaveCallerAtLogoff(f.node, true);
  EXPECT_EQ(f.RecordOf("USERS", 3).UserRecTimeUsed(), 10);
  EXPECT_EQ(f.node.cycle.core.UncountedSeconds, 120);
  EXPECT_EQ(f.port->output(), "");
  EXPECT_FALSE(f.StatisticsWritten());
}

// Bank and drops are stored as bytes from 0 to 255, minutes as a signed 16-bit number. Row one
// gives 32000 + 60000 / 60 = 33000, cut to 32767. Row two gives -32000 - 1000 = -33000, and its
// lower bound is -32767, not -32768.
TEST(SaveCallerAtLogoff, ValuesOutsideTheirFieldsAreClamped) {
  struct Row {
    int16_t bank;
    int16_t drops;
    int16_t usedToday;
    double seconds;
    double uncounted;
    uint8_t storedBank;
    uint8_t storedDrops;
    int16_t storedMinutes;
  };
  const Row rows[] = {
      {300, 400, 32000, 60000, 0, 255, 255, 32767},
      {-3, -1, -32000, 0, 60000, 0, 0, -32767},
      {12, 3, 0, 1470, 0, 12, 3, 24},  // 24.5 minutes: a half goes to the even neighbour
      {12, 3, 0, 1530, 0, 12, 3, 26},  // 25.5
  };
  for (const Row& row : rows) {
    LogoffFixture f;
    f.WriteUsers("USERS", 8, {{3, John()}});
    f.LogOn(3);
    f.node.cycle.core.TimeBankBalance = row.bank;
    // The count is set in MainCounters and not in DroppedCarrierCount, because that is where a
    // final save of the main record takes it from.
    f.node.cycle.caller.MainCounters.DroppedCarriers = row.drops;
    f.node.cycle.core.MinutesUsedToday = row.usedToday;
    f.node.cycle.core.UncountedSeconds = row.uncounted;
    f.clock->Advance(row.seconds);
    SaveCallerAtLogoff(f.node, true);
    const UserRecord saved = f.RecordOf("USERS", 3);
    EXPECT_EQ(saved.UserRecBankedMinutes(), row.storedBank);
    EXPECT_EQ(saved.UserRecDrops(), row.storedDrops);
    EXPECT_EQ(saved.UserRecTimeUsed(), row.storedMinutes);
  }
}

// Minutes left are the daily limit less those used before and the 15 of this call: 60 - 30 - 15 =
// 15. With 55 used the sum is -10 and 0 is shown. A daily limit of 0 means the 500 used minutes do
// not count, and 90 is shown.
TEST(SaveCallerAtLogoff, GoodbyeLinesAndTheWaitForThem) {
  struct Row {
    int16_t dailyLimit;
    int16_t usedToday;
    int16_t bankMax;
    int16_t speedCode;
    bool colorsOff;
    std::string said;
    int64_t waited;
  };
  const std::string thanks =
      "\r\n\r\n<h10>John<h6>, Thanks for calling <h10>TEST BOARD<h6> and please call again!"
      "\x1b[00;37;40m\r\n";
  // The bank line appears only in the rows with a bankMax above 0, and the row with colours on
  // ends with one more reset line. The waits in milliseconds fit 8 plus the speed code in seconds,
  // not below zero: -4 gives 4 s, -1 gives 7 s and -9 none.
  const Row rows[] = {
      {60, 30, 0, -4, false,
       "<h9>You have <h10> 15<h9> minutes left for next call today<n>" + thanks +
           "\x1b[00;37;40m\r\n",
       4000},
      {60, 55, 10, -9, true,
       "<h9>You have <h10> 0<h9> minutes left for next call today<n>\r\n"
       "<h9>and <h10> 6<h9> Minutes Banked Time.<n>" + thanks,
       0},
      {0, 500, 10, -1, true,
       "<h9>You have <h10> 90<h9> minutes left for next call today<n>\r\n"
       "<h9>and <h10> 6<h9> Minutes Banked Time.<n>" + thanks,
       7000},
  };
  for (const Row& row : rows) {
    LogoffFixture f;  // a guest: no record, the goodbye all the same
    MarkColours(f.node);
    f.node.config.DailyMinutesLimit = row.dailyLimit;
    f.node.config.TimeBankMax = row.bankMax;
    f.node.cycle.core.MinutesUsedToday = row.usedToday;
    f.node.cycle.core.TimeBankBalance = 6;
    // Nobody logs on in this test, so the session clock is started by hand; the 15 minutes are
    // measured from here.
    StartSessionClock(f.node);
    f.clock->Advance(900.0);  // 15 minutes of this call
    f.t().SpeedCode = row.speedCode;
    f.t().ColorsOff = row.colorsOff;
    const int64_t before = f.Elapsed();
    SaveCallerAtLogoff(f.node, true);
    EXPECT_EQ(f.port->output(), row.said);
    EXPECT_EQ(f.Elapsed() - before, row.waited);
  }
}

// Runs once with ratios off and once with them on. When off, the byte and file counts are not
// loaded at all, so the 99 put in beforehand survives; the plain counts and the bank are loaded
// either way.
TEST(LogonCounters, LoadedFromTheRecordAndTakenOncePerCall) {
  for (int16_t ratios : {0, -1}) {
    LogoffFixture f;
    f.node.config.RatiosActive = ratios;
    UserRecord record = John();
    record.SetUserRecTodayDownloads(2);
    record.SetUserRecTodayBytes(1000);
    record.SetUserRecDownloadBytes(50000);
    record.SetUserRecUploadBytes(7000);
    f.WriteUsers("USERS", 8, {{3, record}});
    CallerState& caller = f.node.cycle.caller;
    caller.TodayDownloads = 99;  // left alone while ratios are off
    f.LogOn(3);
    EXPECT_EQ(caller.CallerDownloads, 4);
    EXPECT_EQ(caller.CallerUploads, 1);
    EXPECT_EQ(caller.DroppedCarrierCount, 2);
    EXPECT_EQ(caller.StoredBankMinutes, 5);
    EXPECT_EQ(f.node.cycle.core.TimeBankBalance, 5);
    EXPECT_EQ(caller.TodayDownloads, ratios ? 2.0f : 99.0f);
    EXPECT_EQ(caller.CallerUploadBytes, ratios ? 7000.0f : 0.0f);
    EXPECT_EQ(caller.MainCounters.Downloads, 4);
    EXPECT_EQ(caller.MainCounters.DroppedCarriers, 2);
    // The key is the whole name field with its blanks, 10 + 21 = 31 characters, so a comparison
    // with the record on disk must not trim either side.
    EXPECT_EQ(caller.MainRecordKey, "JOHN SMITH" + std::string(21, ' '));
    // A door's return loads the counters again; the snapshot of the logon stays.
    caller.UserRecordBuffer.SetUserRecDownloads(40);
    LoadCallerCounters(f.node);
    // This second call must change nothing. If it took the counters again, the main board's count
    // would jump from 4 to the 40 just loaded.
    SnapshotLogonCounters(f.node);
    EXPECT_EQ(caller.CallerDownloads, 40);
    EXPECT_EQ(caller.MainCounters.Downloads, 4);
  }
}

// With RegistrationRenewed set, the record's date becomes today's. The byte and file counts are
// put into MainCounters, from which the final save of the main record takes them while ratios are
// active.
TEST(SaveCallerAtLogoff, RenewedRegistrationDateAndRatioCounts) {
  LogoffFixture f;
  f.node.config.RatiosActive = TrueValue;
  f.WriteUsers("USERS", 8, {{3, John()}});
  f.LogOn(3);
  CallerState& caller = f.node.cycle.caller;
  caller.RegistrationRenewed = true;
  caller.MainCounters.DownloadBytes = 123456;
  caller.MainCounters.TodayDownloads = 3;
  SaveCallerAtLogoff(f.node, true);
  const UserRecord saved = f.RecordOf("USERS", 3);
  EXPECT_EQ(saved.UserRecLastCallDate(), (LastCallDate{26, 1, 1}));  // the fake clock's day
  EXPECT_EQ(saved.UserRecDownloadBytes(), 123456.0f);
  EXPECT_EQ(saved.UserRecTodayDownloads(), 3.0f);
}

}  // namespace
}  // namespace morv
