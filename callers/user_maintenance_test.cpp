/*
 * Plays an operator at the user maintenance menu and checks what reached the user file, the screen
 * and the session. A test builds a Maint, puts the operator's record in with Operator and other
 * callers with Place, then hands Run a whole dialog of typed answers. Results are read back from
 * the file by record number with RecordOf, or from the captured output with Out. Out empties what
 * it returns, so a test that compares two dialogs has to take the first one's output before the
 * second starts. PrintUserRecord and EditNumberField are also called directly, without the menu
 * around them.
 */
#include "callers/user_maintenance.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "callers/number_field.h"
#include "callers/user_file.h"
#include "callers/user_hash.h"
#include "core/node.h"
#include "messages/message_file.h"
#include "platform/numbers.h"
#include "tests/support/logoff_fixture.h"
#include "tests/support/message_fixture.h"
#include "tests/support/scripted_caller.h"

namespace morv {
namespace {

constexpr int Records = 40;

// A board with a user file of 40 records placed where the look-up finds them, a message file
// whose checkpoint counts them, and the operator logged on with his own record.
struct Maint : LogoffFixture {
  Maint() {
    NodeConfig& c = node.config;
    // The tests lean on these two levels: below 10 a record is listed as locked out, and at 100 it
    // is listed as a SysOp.
    c.SysopSecurity = 100;
    c.MinLogonSecurity = 10;
    node.cycle.core.MainMinLogonSecurity = 10;
    c.CityPrompt = "City";
    c.FirstNamePrompt = "First name";
    c.LastNamePrompt = "Last name";
    c.HashFieldPrompt = "Name";
    c.NewCallersRegister = TrueValue;
    c.MessagesFileName = "MESSAGES";
    c.SysopLogonFirstName = "THE";
    c.SysopLogonLastName = "SYSOP";
    node.cycle.messages.MessageFileName = "MESSAGES";
    node.cycle.messages.MainMessageFileName = "MESSAGES";
    WriteUsers("USERS", Records, {});
    SetNextUserRecord(1);
  }
  // Writes the whole message file anew with the number in the five characters from column 57 of
  // the checkpoint. A test can call it again later to make the user file count as full while its
  // records stay as they are.
  void SetNextUserRecord(long next) {
    fixtures::MessageFileFixture messages(1);
    fixtures::PutAt(messages.checkpoint(), 57, fixtures::NumberField(next, 5));
    messages.WriteTo(dir / "MESSAGES");
  }
  // Places a caller where the look-up will find him; his record number.
  int Place(const std::string& name, int16_t level, const std::string& city = "OLDTOWN") {
    CallerState& caller = node.cycle.caller;
    // The look-up below works through the session's own record number and buffer. Both are put
    // back at the end, so a Place after Operator leaves the operator logged on with his own
    // record.
    const int16_t number = caller.CallerRecordNumber;
    const UserRecord buffer = caller.UserRecordBuffer;
    FindUserInFile(node, name, "");
    // For a name not yet in the file the look-up leaves the number of the slot where that name
    // belongs. Writing the record there is what lets a later search find it.
    const int slot = caller.CallerRecordNumber;
    UserRecord record = CallerRecord(name, level);
    record.SetUserRecCity(city);
    PutRecord("USERS", slot, record);
    caller.CallerRecordNumber = number;
    caller.UserRecordBuffer = buffer;
    return slot;
  }
  // The operator logs on with his record at this level.
  void Operator(const std::string& name, int16_t level, bool sysopByName = false) {
    // The record has to be in the file before LogOn is given its number. The two flags are set
    // after LogOn, so these values are the ones the test runs with.
    const int number = Place(name, level);
    LogOn(number);
    node.cycle.caller.SysopSessionFlag = sysopByName;
    node.cycle.caller.SysopFlag = level >= 100;
    ownNumber = number;
  }
  // Queues the complete dialog before the call, so each prompt finds its answer waiting. A \r ends
  // one answer and a bare \r is an empty one, which leaves a menu. MaintainUsers may change the
  // mode it is given, so the final value is kept in lastMode.
  bool Run(const std::string& typed, int mode = 0, const std::string& name = {}) {
    port->QueueInput(typed);
    int m = mode;
    const bool back = MaintainUsers(node, m, name);
    lastMode = m;
    return back;
  }
  std::string Out() { return port->TakeOutput(); }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    // The search goes on one character after a hit, so overlapping hits count too: "aa" is found
    // twice in "aaa".
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
  }
  int ownNumber = 0;
  int lastMode = 0;
};

TEST(PrintUserRecord, LinesAndLabels) {
  Maint f;
  f.node.config.RatiosActive = TrueValue;
  TerminalState& t = f.t();
  // Each colour slot gets its own visible marker, so the expected text below shows exactly which
  // slot is used where.
  for (int i = 0; i < 19; ++i) t.HighlightColor[i] = "<h" + std::to_string(i) + ">";
  t.TextColor[4] = "<t4>";
  t.NormalColor = "<n>";
  t.EmphasisColor = "<e>";
  f.node.cycle.caller.CallerSecurity = 100;
  // Level 5 is below the minimum logon level of 10, which is what brings up the locked-out label.
  UserRecord record = Maint::CallerRecord("JOHN SMITH", 5);
  record.SetUserRecDownloads(12);
  record.SetUserRecDownloadBytes(1024);
  record.SetUserRecUploadBytes(0);
  record.SetUserRecTodayDownloads(0);
  record.SetUserRecTodayBytes(0);
  f.node.cycle.caller.UserRecordBuffer = record;
  PrintUserRecord(f.node, 7, false);
  EXPECT_EQ(f.node.cycle.CheckResult, TrueValue);
  // The name fills its 31 columns: 10 letters and 21 blanks. The city below does the same with 7
  // and 17 for a width of 24.
  const std::string name = "JOHN SMITH" + std::string(21, ' ');
  EXPECT_EQ(f.Out(),
            "<h6>   7:<h10>" + name + "<t4>SECURITY     5 <h5>Password= ***************<n>\r\n"
            "<e><Locked out><n>       12-31-25 09:00   <t4>OLDTOWN" + std::string(17, ' ') + "<n>\r\n"
            "  DOWNLOADS =    12   UPLOADS =     0    Times on =    0   TIME USED=  0 Min\r\n"
            "  Bank Time :     0   Dropped Carriers :     0\r\n"
            "BYTES: Dwn= 1024  Up= 0 TODAY Dwn: #= 0 Bytes= 0\r\n"
            "\r\n");  // the key field starts at column 1: the sixth line is empty

  // Level 100 equals SysopSecurity and changes the label. The new label is 11 characters with 8
  // blanks after it, the old one 12 with 7, so the date stays 19 columns in. With RatiosActive off
  // the line of byte counts goes away.
  record.SetUserRecSecurity(100);
  f.node.cycle.caller.UserRecordBuffer = record;
  f.node.config.RatiosActive = 0;
  PrintUserRecord(f.node, 7, false);
  const std::string out = f.Out();
  EXPECT_NE(out.find("<e>  (SysOp)  <n>        12-31-25"), std::string::npos) << out;
  EXPECT_EQ(out.find("SECRET"), std::string::npos);
  EXPECT_EQ(out.find("BYTES"), std::string::npos);
}

// For an operator at level 50 a record at 50 is shown and one at 60 is not, unless
// SysopSessionFlag is set. Deleted and blank records stay hidden even then.
TEST(PrintUserRecord, SkipsFreeBlankAndHigherRecords) {
  Maint f;
  f.node.cycle.caller.CallerSecurity = 50;
  struct Case {
    UserRecord record;
    bool sysopByName;
    bool shown;
  };
  UserRecord deleted = Maint::CallerRecord("X", 10);
  // The length 13 must be given, because the text begins with a zero byte: one zero and the 12
  // letters and blank of "deleted user". Without it the string would end before it began.
  deleted.SetUserRecName(std::string("\0deleted user", 13));
  const std::vector<Case> cases = {
      {Maint::CallerRecord("JOHN SMITH", 50), false, true},
      {Maint::CallerRecord("BOSS", 60), false, false},
      {Maint::CallerRecord("BOSS", 60), true, true},
      {deleted, true, false},
      {UserRecord(), true, false},
  };
  for (const Case& c : cases) {
    f.node.cycle.caller.UserRecordBuffer = c.record;
    f.node.cycle.caller.SysopSessionFlag = c.sysopByName;
    PrintUserRecord(f.node, 1, false);
    // The outcome is told twice, in CheckResult and by whether there is any output, and the two
    // must agree.
    EXPECT_EQ(f.node.cycle.CheckResult != 0, c.shown) << c.record.UserRecName();
    EXPECT_EQ(f.Out().empty(), !c.shown);
  }
}

TEST(MaintainUsers, ListAndPrintRunThroughModStopsAtEachRecord) {
  Maint f;
  // At level 90 the operator may see himself and the caller at 10, but not the one at 110.
  f.Operator("CO SYSOP", 90);
  f.Place("JOHN SMITH", 10);
  f.Place("BIG BOSS", 110);
  f.Run("L\r");
  std::string out = f.Out();
  EXPECT_EQ(Maint::Count(out, "A)dd, L)st, P)rt, M)od, S)can users"), 1) << "the listing ends the command";
  EXPECT_NE(out.find("JOHN SMITH"), std::string::npos);
  EXPECT_NE(out.find("CO SYSOP"), std::string::npos);
  EXPECT_EQ(out.find("BIG BOSS"), std::string::npos) << "above the operator's level";
  EXPECT_EQ(out.find("D)el"), std::string::npos);

  // M: the record menu after each record; M)enu back to the main menu, nothing typed leaves.
  f.Run("M\rM\r\r");
  out = f.Out();
  EXPECT_EQ(Maint::Count(out, "D)el  F)ind  M)enu"), 1);
  EXPECT_EQ(Maint::Count(out, "A)dd, L)st"), 2);
  // Other callers' records pass through the same number and buffer as the operator's own, so both
  // must be back in place when the menu is left.
  EXPECT_EQ(f.node.cycle.caller.CallerRecordNumber, f.ownNumber);
  EXPECT_EQ(f.node.cycle.caller.UserRecordBuffer.UserRecName().substr(0, 8), "CO SYSOP");
}

TEST(MaintainUsers, LevelScanMatchesTheLevelExactlyAndNameScanIsTheDefault) {
  Maint f;
  f.Operator("THE SYSOP", 100, true);
  f.Place("JOHN TEN", 10);
  f.Place("MARY HUNDRED", 100);
  f.Place("BOB ONETEN", 110);
  // Typed here: scan, by level, 10. A search by substring would also hit 100 and 110, which is why
  // callers at those levels are in the file.
  f.Run("S\rL\r10\r\r\r");
  std::string out = f.Out();
  EXPECT_NE(out.find("JOHN TEN"), std::string::npos);
  EXPECT_EQ(out.find("MARY HUNDRED"), std::string::npos);
  EXPECT_EQ(out.find("BOB ONETEN"), std::string::npos);
  EXPECT_NE(out.find("Scan for N)ame, P)wd, C)City, L)evel"), std::string::npos);
  EXPECT_EQ(out.find("H)ash id"), std::string::npos);

  // The empty second answer picks the name scan. ONETEN is the second half of the name, so a hit
  // inside the field is enough.
  f.Run("S\r\rONETEN\r\r\r");
  out = f.Out();
  EXPECT_NE(out.find("BOB ONETEN"), std::string::npos);
  EXPECT_EQ(out.find("JOHN TEN"), std::string::npos);

  // Column 63 is where the city starts, so the key is no longer the name and the scan offers the
  // key field as well.
  f.node.config.HashFieldStart = 63;  // a key field other than the name
  f.node.config.HashFieldLength = 10;
  f.Run("S\rX\r\r");
  EXPECT_NE(f.Out().find("L)evel, H)ash id"), std::string::npos);
}

TEST(MaintainUsers, DeleteLeavesAReusableSlotThatListingsHide) {
  Maint f;
  f.Operator("THE SYSOP", 100, true);
  const int john = f.Place("JOHN SMITH", 10);
  // Finds JOHN by name, deletes with D and confirms with Y. The empty answers after that leave the
  // menus.
  f.Run("S\rN\rJOHN\rD\rY\r\r\r");
  const UserRecord deleted = f.RecordOf("USERS", john);
  EXPECT_EQ(deleted.bytes()[0], '\0');
  EXPECT_EQ(deleted.UserRecName().substr(1, 12), "deleted user");
  // The level left behind is 9, one below the fixture's minimum logon level of 10.
  EXPECT_EQ(deleted.UserRecSecurity(), 9);
  EXPECT_EQ(deleted.UserRecLastOn().substr(0, 9), "01-01-80 ");
  EXPECT_TRUE(IsReusableKeyField(deleted.Field(1, 31), 31));
  // Throws away the output of the deletion, so the search after the listing sees the listing
  // alone.
  f.Out();
  f.Run("L\r");
  EXPECT_EQ(f.Out().find("deleted user"), std::string::npos);
}

TEST(MaintainUsers, LevelIsCutToTheOperatorsAndNumbersKeepTheirBounds) {
  Maint f;
  f.Operator("CO SYSOP", 50);
  const int john = f.Place("JOHN SMITH", 10);
  // S asks for the level: 200 is above the operator's 50 and is stored as 50. T asks for the time
  // used: 2001 is one too high and is asked again, then -21900 is accepted because it is the lower
  // bound itself. The last edit is left with Q and changes nothing.
  f.Run("S\rN\rJOHN\rS\r200\rT\r2001\r-21900\r#\rQ\r\r\r");
  const std::string out = f.Out();
  const UserRecord record = f.RecordOf("USERS", john);
  EXPECT_EQ(record.UserRecSecurity(), 50);
  EXPECT_EQ(record.UserRecTimeUsed(), -21900);
  EXPECT_NE(out.find("Change Time Used from  0 to (-21900 - 2000, [Q]uit)"), std::string::npos) << out;
  EXPECT_NE(out.find("Min -21900, Max  2000"), std::string::npos);
  EXPECT_NE(out.find("Set to -21900"), std::string::npos);
  EXPECT_NE(out.find("Unchanged"), std::string::npos);
}

TEST(MaintainUsers, RegistrationDateAndTransferTotals) {
  Maint f;
  f.node.config.RegistrationExpiryOn = TrueValue;
  f.Operator("THE SYSOP", 100, true);
  // Kept to show later that setting JOHN's date does not reach the operator's own session.
  const uint16_t ownDate = f.node.cycle.caller.RegistrationDate;
  const int john = f.Place("JOHN SMITH", 10);
  // The first date fails because ParseDateText reads by position: 1-1-05 becomes 1-1-052005 and
  // its day is taken from "-0". After X the answers go to uploads, upload bytes, downloads,
  // download bytes, today's downloads and today's bytes. The empty one leaves downloads at 0.
  f.Run("S\rN\rJOHN\r$\r1-1-05\r01-15-05\rX\r7\r123456\r\r99999999\r2\r5000\r\r\r");
  const UserRecord record = f.RecordOf("USERS", john);
  EXPECT_EQ(record.Options().RegistrationDate, EncodeDosDate({2005, 1, 15}));
  EXPECT_EQ(f.node.cycle.caller.RegistrationDate, ownDate);
  EXPECT_EQ(record.UserRecUploads(), 7);
  EXPECT_EQ(record.UserRecDownloads(), 0);
  const std::string& bytes = record.bytes();
  // Columns count from 1 and string positions from 0, hence the minus one. Four bytes are one
  // stored number.
  auto mbf = [&](int column) { return bytes.substr(column - 1, 4); };
  // Compares encoded bytes, not decimals. A float cannot hold 99999999 and rounds it to 100000000,
  // and the expected value goes through the same rounding.
  auto expected = [](float value) {
    const std::array<uint8_t, 4> b = EncodeMbf(value);
    return std::string(b.begin(), b.end());
  };
  EXPECT_EQ(mbf(user_columns::UploadBytes), expected(123456));
  EXPECT_EQ(mbf(user_columns::DownloadBytes), expected(99999999));
  EXPECT_EQ(mbf(user_columns::TodayDownloads), expected(2));
  EXPECT_EQ(mbf(user_columns::TodayBytes), expected(5000));
  EXPECT_NE(f.Out().find("  Registered: 01-15-05"), std::string::npos);
}

TEST(MaintainUsers, AddWithPasswordAndTheRefusals) {
  Maint f;
  f.Operator("CO SYSOP", 50);
  const std::string before = f.dir.Read("USERS");
  // An existing name, then the sysop's logon name from a remote line.
  f.Place("JOHN SMITH", 10);
  const std::string withJohn = f.dir.Read("USERS");
  // Two refused adds in one dialog: a name already in the file, then the name set as the sysop's
  // logon name. The file must stay the same byte for byte.
  f.Run("A\rJOHN\rSMITH\rA\rTHE\rSYSOP\r\r");
  EXPECT_EQ(f.dir.Read("USERS"), withJohn);
  EXPECT_NE(f.console->text().find("User already exists"), std::string::npos);
  EXPECT_NE(f.Out().find("Sysop name attempted"), std::string::npos);
  // Shows that placing one record does change what Read returns, so the equality above proves
  // something.
  EXPECT_NE(before, withJohn);

  // A new caller: password, a level above the operator's, a city.
  f.Run("A\rMARY\rJONES\rrosebud\r70\rsalem\r\r");
  const std::string out = f.Out();
  // The look-up moves the session's record number to MARY, which gives the slot to read. Nothing
  // after this needs the operator's number.
  FindUserInFile(f.node, "MARY JONES", "");
  const int mary = f.node.cycle.caller.CallerRecordNumber;
  const UserRecord record = f.RecordOf("USERS", mary);
  EXPECT_EQ(record.UserRecName().substr(0, 11), "MARY JONES ");
  // The password is stored in capitals and padded to 15. Level 70 is cut to the operator's 50, as
  // it is in an edit.
  EXPECT_EQ(record.UserRecPassword(), "ROSEBUD        ");
  EXPECT_EQ(record.UserRecSecurity(), 50);
  EXPECT_EQ(record.UserRecCity().substr(0, 6), "SALEM ");
  // The password must not be echoed in either spelling to the caller.
  EXPECT_EQ(out.find("ROSEBUD"), std::string::npos);
  EXPECT_EQ(out.find("rosebud"), std::string::npos);
  EXPECT_EQ(f.console->text().find("rosebud"), std::string::npos);
  // The fixture's session name is JOHN SMITH whatever the operator's record says, and adding MARY
  // must not replace it.
  EXPECT_EQ(f.node.cycle.caller.CallerName, "JOHN SMITH");
}

TEST(MaintainUsers, NoAddWhenTheFileIsFullEvenWithADeletedSlot) {
  Maint f;
  f.Operator("THE SYSOP", 100, true);
  const int john = f.Place("JOHN SMITH", 10);
  f.Run("S\rN\rJOHN\rD\rY\r\r\r");
  ASSERT_EQ(f.RecordOf("USERS", john).bytes()[0], '\0');
  // Record 38 is past 95 percent of 39, which is 37.05. The deleted slot could take the new
  // caller, but the count decides first and the add is refused.
  f.SetNextUserRecord(38);  // 0.95 x 39
  const std::string full = f.dir.Read("USERS");
  f.Run("A\rMARY\rJONES\r\r");
  EXPECT_EQ(f.dir.Read("USERS"), full);
}

TEST(MaintainUsers, RecordsAboveTheOperatorOfferNoEdits) {
  Maint f;
  f.Operator("CO SYSOP", 90);
  const int boss = f.Place("BIG BOSS", 100);
  // The move to the boss's record number does not take effect, so the password typed next lands in
  // the operator's own record. The second expectation proves that the edit did run.
  f.Run("S\rN\rCO SYSOP\rU\r" + std::to_string(boss) + "\rN\rhacked\r\r\r");
  EXPECT_EQ(f.RecordOf("USERS", boss).UserRecPassword(), "SECRET         ");
  EXPECT_EQ(f.RecordOf("USERS", f.ownNumber).UserRecPassword(), "HACKED         ");

  // The reader's U with the sender's name: not found for this operator's eyes either.
  const bool back = f.Run("N\rhacked\r\r", 1, "BIG BOSS");
  // The answers for a password change are already queued, so the boss's record would be altered if
  // it were opened. The call returns true and sets the mode back to 0.
  EXPECT_TRUE(back);
  EXPECT_EQ(f.lastMode, 0);
  EXPECT_EQ(f.RecordOf("USERS", boss).UserRecPassword(), "SECRET         ");
}

TEST(MaintainUsers, AnEditNeverOverwritesAnotherCallerPutInTheSlot) {
  Maint f;
  f.Operator("THE SYSOP", 100, true);
  const int john = f.Place("JOHN SMITH", 10);
  const UserRecord mary = Maint::CallerRecord("MARY JONES", 20);
  {
    // While the operator is asked for the banked time, another node puts MARY in JOHN's slot.
    ScriptedCaller op(*f.clock, *f.port);
    // Each answer waits for its prompt, which Run cannot do. The function given with "200" runs
    // while that prompt is open, after JOHN's record was read and before the edit is written.
    op.Answer("A)dd", "S").Answer("Scan for", "N").Answer("String to search", "JOHN")
        .Answer("#)Times on", "B")
        .Answer("[Q]uit)", "200", [&] { f.PutRecord("USERS", john, mary); })
        .Answer("#)Times on", "").Answer("A)dd", "");
    int mode = 0;
    MaintainUsers(f.node, mode);
    // An empty result means every scripted answer was used, so the dialog really went through the
    // steps above.
    EXPECT_EQ(op.Unanswered(), "");
    EXPECT_NE(op.Transcript().find("changed on another node: not written"), std::string::npos);
  }
  EXPECT_EQ(f.RecordOf("USERS", john).bytes(), mary.bytes());
  {
    // Without another caller in the slot the edit lands, and only the field edited changes:
    // a counter another node raised in between stays.
    ScriptedCaller op(*f.clock, *f.port);
    op.Answer("A)dd", "S").Answer("Scan for", "N").Answer("String to search", "MARY")
        .Answer("#)Times on", "B")
        .Answer("[Q]uit)", "200", [&] {
          UserRecord raised = f.RecordOf("USERS", john);
          raised.SetUserRecDownloads(33);
          f.PutRecord("USERS", john, raised);
        })
        .Answer("#)Times on", "").Answer("A)dd", "");
    int mode = 0;
    MaintainUsers(f.node, mode);
    EXPECT_EQ(op.Unanswered(), "");
  }
  // Both values must survive: 200 from this edit and 33 from the other node. Writing back the
  // whole record as first read would have returned the downloads to their old count.
  EXPECT_EQ(f.RecordOf("USERS", john).UserRecBankedMinutes(), 200);
  EXPECT_EQ(f.RecordOf("USERS", john).UserRecDownloads(), 33);
}

TEST(MaintainUsers, ALostCallerStillGetsHisOwnRecordBack) {
  Maint f;
  f.Operator("CO SYSOP", 90);
  const UserRecord own = f.node.cycle.caller.UserRecordBuffer;
  f.Place("JOHN SMITH", 10);
  f.port->QueueInput("A\rJOHN\rDOE\r");
  // The line is lost in the middle of an add, so the way out through a dropped carrier has to
  // restore the session just as the normal way does.
  f.port->DropCarrierAt(f.At(0));
  int mode = 0;
  MaintainUsers(f.node, mode);
  EXPECT_TRUE(f.node.gone());
  EXPECT_EQ(f.node.cycle.caller.CallerRecordNumber, f.ownNumber);
  EXPECT_EQ(f.node.cycle.caller.CallerName, "JOHN SMITH");
  EXPECT_EQ(f.node.cycle.caller.UserRecordBuffer.UserRecName(), own.UserRecName());
}

TEST(NumberField, StackedAnswerTakesNoPromptAndShiftedShowsOneHigher) {
  Maint f;
  // Word 1 has been used and word 2 is still waiting, so 12 is taken from the line already typed
  // and no prompt appears.
  f.t().InputWords[1] = "X";
  f.t().InputWords[2] = "12";
  f.t().WordIndex = 1;
  f.t().WordLimit = 2;
  std::optional<int> value = EditNumberField(f.node, {"Lines", 3, 1, 99, false, false});
  EXPECT_EQ(value, 12);
  EXPECT_EQ(f.Out(), "");
  // With the shift, stored values 1 to 9 are shown as 2 to 10. The typed 1 means 0 and is refused,
  // and 5 is returned as 4.
  f.port->QueueInput("1\r5\r");
  value = EditNumberField(f.node, {"Line", 0, 1, 9, false, true});
  EXPECT_EQ(value, 4);
  const std::string out = f.Out();
  EXPECT_NE(out.find("Line ( 2 - 10, [Q]uit)"), std::string::npos) << out;
  EXPECT_NE(out.find("Min  1, Max  9"), std::string::npos) << out;
}

}  // namespace
}  // namespace morv
