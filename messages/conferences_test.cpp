/*
 * Runs the conference commands against a sample board on disk, with a fake port as the caller's
 * line, and checks the outcome code, the text sent, the node's state and the bytes of the board's
 * files. The fixture puts a signed-on caller, ANN LEE at level 10, on the main board; tests then
 * build conferences beside it, queue the answers and run an entry. Answers must be queued before
 * the entry runs, because it reads them while it runs. Placing a caller also changes the session's
 * own caller state, so tests that compare or rely on that state copy it afterwards or put it back.
 */
#include "messages/conferences.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callers/user_file.h"
#include "core/file_helpers.h"
#include "core/logoff_menu.h"
#include "core/node_lock.h"
#include "core/node.h"
#include "messages/message_commands.h"
#include "messages/message_entry.h"
#include "messages/message_file.h"
#include "messages/message_records.h"
#include "platform/dos_files.h"
#include "platform/text.h"
#include "tests/support/board_fixture.h"
#include "tests/support/message_fixture.h"

namespace morv {
namespace {

using fixtures::FixtureMessage;
using fixtures::Int16Bytes;
using fixtures::MessageFileFixture;
using fixtures::PutAt;

// A caller on the sample board's main board, and conferences beside it.
class ConferenceTest : public ::testing::Test {
 protected:
  // Runs the start-up only as far as the name question, then fills in by hand what a logon would
  // have left. The placing of the record comes first because it leaves its own values in the
  // caller state and closes the user file; the names, the record number and the open file are set
  // after it.
  void SetUp() override {
    ASSERT_EQ(b.Run(Entry::StartUpOnce, Entry::LogonNameEntry), Entry::LogonNameEntry);
    // A caller on the line (the fake port), not the sysop at the console.
    node().cycle.core.LocalSession = false;
    b.dir.Write("CONFENCE", "SALES  the sales people\r\nOPEN   everybody\r\n");
    mainRecord = PlaceCaller("C:\\USERS", "ANN LEE", 10);
    CallerState& c = caller();
    c.CallerName = c.LogonCallerName = c.OwnCallerName = c.HashFieldValue = "ANN LEE";
    c.CallerFirstName = c.OwnCallerFirstName = "ANN";
    c.CurrentUserFileName = node().cycle.conference.MainUserFileName = "C:\\USERS";
    c.CallerRecordNumber = c.MainUserRecordNumber = mainRecord;
    OpenUserFile(node());
    ReadUserRecord(node(), mainRecord);
    // Level 10 is the figure the tests play against: a conference asking for 10 lets this caller
    // in, one asking for 11 does not.
    c.CallerSecurity = c.MainBoardSecurity = 10;
    c.LogonCompleted = true;
    LoadCallerCounters(node());
    SnapshotLogonCounters(node());
    node().cycle.core.ShortDateText = "12-17-26";
    node().cycle.core.TimeOfDayText = "10:00 AM";
  }
  Node& node() { return b.node; }
  CallerState& caller() { return node().cycle.caller; }
  MessageState& m() { return node().cycle.messages; }

  // Puts a caller where the look-up finds him; the record number.
  int16_t PlaceCaller(const std::string& file, const std::string& name, int16_t level,
                      int16_t lastRead = 0) {
    // The look-up itself picks the record: with the wanted file made current, it leaves a number
    // in `CallerRecordNumber`, and the new record is written there, so a later search for the same
    // name arrives at it. Writing to a record chosen in any other way could leave the caller
    // unfindable.
    CallerState& c = caller();
    const std::string current = c.CurrentUserFileName;
    c.CurrentUserFileName = file;
    FindUserInFile(node(), name, "");
    const int16_t number = c.CallerRecordNumber;
    UserRecord record;
    record.SetUserRecName(name);
    record.SetUserRecSecurity(level);
    record.SetUserRecLastOn("12-01-26 09:00");
    UserOptions options = record.Options();
    options.LastMessageRead = lastRead;
    // A count other than zero lets a test tell a plain copy of the main record from one whose
    // counters were started again.
    options.TimesOn = 7;
    record.SetOptions(options);
    c.UserRecordBuffer = record;
    OpenUserFile(node());
    WriteUserRecord(node(), number);
    NodeFiles(node()).Close(UserFileNumber);
    // Only the file name is put back. `CallerRecordNumber` and `UserRecordBuffer` still belong to
    // the record just placed, and the user file is closed, so a test that needs the earlier caller
    // must restore those itself.
    c.CurrentUserFileName = current;
    return number;
  }
  UserRecord RecordOf(const std::string& host, int number) {
    // Record numbers start at 1 and a record takes 128 bytes, so record 3 is read from byte 256.
    // Number 0 would give an offset outside the file.
    const std::string bytes = b.dir.Read(host);
    return UserRecord(bytes.substr((number - 1) * 128, 128));
  }
  // A conference: its message file with a few messages and a minimum level, its member file
  // when `members` records are asked for.
  void MakeConference(const std::string& x, int16_t minLevel, int members, int messages = 3) {
    // Messages are numbered from 1 without gaps, so the default of three makes 3 the highest
    // number.
    MessageFileFixture file(0);
    for (int i = 1; i <= messages; ++i) {
      FixtureMessage message;
      message.number = i;
      file.Add(message);
    }
    PutAt(file.checkpoint(), 9, Int16Bytes(minLevel));
    file.WriteTo(b.dir / (x + "M.DEF"));
    // With `members` at 0 no member file is written, which makes a conference without user records
    // of its own. One left by an earlier call under the same name is not removed.
    if (members > 0) {
      // A fatal assertion here leaves only this helper; the calling test carries on.
      ASSERT_EQ(CreateBlankUserFile(b.dir / (x + "U.DEF"), members), 0);
    }
  }
  void Type(const std::string& line) {
    // `typed` only grows, so answers arrive in the order they were queued: three calls fall at 50,
    // 100 and 150, and a later answer queued after the first of them alone would fall at 60050.
    typed += 50;
    b.port->QueueInputAt(b.At(typed), line + "\r");
  }
  // An answer typed after the failed join's question came again (input that had arrived
  // before it is dropped).
  void TypeLater(const std::string& line) {
    typed += 60000;
    b.port->QueueInputAt(b.At(typed), line + "\r");
  }
  int16_t Join(const std::string& answer) {
    Type(answer);
    return RunConferenceEntry(node(), conference_entry::Join);
  }
  std::string Output() { return b.port->TakeOutput(); }

  // GoogleTest builds a new fixture object for each test, so the board starts afresh and the
  // typing time starts at 0 every time.
  BoardFixture b{"1 LOCAL"};
  int16_t mainRecord = 0;
  int64_t typed = 0;
};

TEST_F(ConferenceTest, AlreadyOnTheMainBoard) {
  EXPECT_EQ(Join("M"), conference_outcome::Done);
  EXPECT_NE(Output().find("You are already in MAIN"), std::string::npos);
}

// A main board kept for one message: a writer is sent to the join question and writes in
// the conference he joins; the main board's file is not touched.
TEST_F(ConferenceTest, AMainBoardKeptForOneMessageSendsTheWriterToAConference) {
  MakeConference("OPEN", 10, 0);
  MessageFileFixture main(4);
  FixtureMessage only;
  only.number = 1;
  main.Add(only);
  PutAt(main.checkpoint(), 89, "      1");  // at most one active message
  const std::string mainHost = b.dir / "MESSAGES";
  main.WriteTo(mainHost);
  // The whole file is kept for a byte-by-byte comparison at the end, which would notice even a
  // changed checkpoint.
  const std::string before = b.dir.Read("MESSAGES");
  // The message file has just been replaced from outside the node, so the name of the indexed file
  // is cleared before a command uses it.
  m().IndexedMessageFile.clear();
  Output();
  // The first line answers the join question and the others go to the message entry that follows
  // in the conference. The addressee typed as "cal doe" is expected in capitals, while the text
  // "Hi Cal." keeps its case.
  for (const char* line : {"open", "cal doe", "y", "", "hello", "Hi Cal.", "", "s", "", ""}) Type(line);
  node().cycle.core.MessageCommandCode = message_entry::EnterMessage;
  RunMessageCommand(node(), false, false, false, false);
  const std::string out = Output();
  EXPECT_EQ(node().cycle.conference.ConferenceName, "OPEN Conference") << out;
  EXPECT_NE(out.find("Welcome to OPEN Conference"), std::string::npos) << out;
  EXPECT_EQ(b.dir.Read("MESSAGES"), before);
  const std::string conference = b.dir.Read("OPENM.DEF");
  EXPECT_NE(conference.find("CAL DOE"), std::string::npos) << out;
  EXPECT_NE(conference.find("Hi Cal."), std::string::npos) << out;
}

TEST_F(ConferenceTest, AnOpenConferenceTakesItsLevelExactly) {
  MakeConference("OPEN", 10, 0);
  EXPECT_EQ(Join("OPEN"), conference_outcome::Joined);
  EXPECT_EQ(node().cycle.conference.ConferenceName, "OPEN Conference");
  EXPECT_TRUE(m().InConference);
  EXPECT_EQ(caller().CurrentUserFileName, "C:\\USERS") << "no record of its own";
  EXPECT_NE(Output().find("Welcome to OPEN Conference"), std::string::npos);

  // One level below: refused, named as the menu lists it or not.
  for (const char* x : {"OPEN", "CLOSED"}) {
    SCOPED_TRACE(x);
    // The join above left the node in OPEN; each round has to start from the main board, or the
    // refusal would not leave the caller in MAIN.
    RunConferenceEntry(node(), conference_entry::ReturnToMain);
    MakeConference(x, 11, 0);
    Output();
    Type(x);
    TypeLater("Q");
    EXPECT_EQ(RunConferenceEntry(node(), conference_entry::Join), conference_outcome::Done);
    const std::string out = Output();
    // OPEN is listed in CONFENCE and CLOSED is not. Both are refused for the same level, 11
    // against 10, but only the listed name is acknowledged as a conference.
    const std::string reason =
        std::string(x) == "OPEN" ? "you are not in conference" : "no such option";
    EXPECT_NE(out.find("Sorry, ANN, " + reason + " " + x), std::string::npos) << out;
    EXPECT_EQ(node().cycle.conference.ConferenceName, "MAIN");
  }
}

TEST_F(ConferenceTest, ANewMemberGetsACopyOfTheMainRecord) {
  MakeConference("SALES", 10, 20);
  // The count is taken from the first 128 bytes of the message file, the checkpoint, before the
  // join, so that the new member can be seen as exactly one more.
  const int32_t nextBefore =
      DecodeCheckpoint(Record(b.dir.Read("SALESM.DEF").substr(0, 128))).NextUserRecord;
  EXPECT_EQ(Join("SALES"), conference_outcome::Joined);
  EXPECT_NE(Output().find("MEMBER privileges granted in SALES"), std::string::npos);
  ASSERT_GE(caller().CallerRecordNumber, 1);
  EXPECT_EQ(caller().CurrentUserFileName, "C:\\SALESU.DEF");
  const UserRecord member = RecordOf("SALESU.DEF", caller().CallerRecordNumber);
  EXPECT_EQ(TrimBlanks(member.UserRecName()), "ANN LEE");
  // The main record was placed with 7 calls, so the 0 shows that the name is carried over but the
  // counters are not.
  EXPECT_EQ(member.Options().TimesOn, 0);
  EXPECT_EQ(member.Options().LastMessageRead, 0);
  EXPECT_EQ(member.UserRecLastOn().substr(0, 8), node().cycle.core.ShortDateText);
  // The record on disk carries today's date, but the session keeps a last call that is no date.
  // The news test treats such a value as older than any news, so a new member gets to see it.
  EXPECT_EQ(caller().CallerLastOnText, "00-00-00");
  // The conference's checkpoint counts the slot.
  OpenMessageFile(node());
  // Read again from disk, so the comparison is with what the join stored and not with what it left
  // in memory.
  ReadCheckpointRecord(node());
  EXPECT_EQ(m().NextUserRecord, nextBefore + 1);
}

TEST_F(ConferenceTest, AGuestAndTheRefusals) {
  MakeConference("SALES", 10, 20);
  // Without a main-board record: a guest, nothing kept in the conference.
  caller().MainUserRecordNumber = 0;
  EXPECT_EQ(Join("SALES"), conference_outcome::Joined);
  EXPECT_NE(Output().find("GUEST privileges granted in SALES"), std::string::npos);
  EXPECT_EQ(caller().CurrentUserFileName, "C:\\USERS");
  EXPECT_EQ(RecordOf("SALESU.DEF", 1).bytes(), std::string(128, ' '));
}

TEST_F(ConferenceTest, AMemberLockedOutBannedOrBelowTheFloor) {
  // A `security` of 0 marks a refusal and decides which checks run. The banned member has level
  // 20, so his refusal comes from the ban list alone. In the last row the record's level 3 lies
  // under the floor of 5, yet the caller ends with 10, the level he came with.
  struct Case {
    const char* name;
    int16_t level;
    const char* ban;
    int16_t floor;
    const char* says;
    int16_t security;  // after a join that succeeded
  } cases[] = {
      {"locked out", -1, "", 0, "Sorry, ANN, you have been locked out of SALES", 0},
      {"banned", 20, "\"ANN LEE\"\r\n", 0, "Sorry, ANN, you have been locked out of SALES", 0},
      {"floor", 3, "", 5, "Welcome to SALES Conference", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A join that succeeded would otherwise carry its conference and its security into the next
    // case.
    RunConferenceEntry(node(), conference_entry::ReturnToMain);
    caller().CallerSecurity = 10;
    MakeConference("SALES", 10, 20);
    // Written in every case: an empty list replaces the one of the case before, so the ban on ANN
    // LEE does not reach the floor case.
    b.dir.Write("SALES.BAN", c.ban);
    PlaceCaller("C:\\SALESU.DEF", "ANN LEE", c.level);
    node().cycle.core.MainConferenceSecurityFloor = c.floor;
    node().cycle.core.MainMinLogonSecurity = 2;
    Output();
    Type("SALES");
    // Only a refused join asks its question again, and Q is needed to get out of it.
    if (c.security == 0) TypeLater("Q");
    const int16_t outcome = RunConferenceEntry(node(), conference_entry::Join);
    EXPECT_NE(Output().find(c.says), std::string::npos);
    if (c.security != 0) {
      EXPECT_EQ(outcome, conference_outcome::Joined);
      EXPECT_EQ(caller().CallerSecurity, c.security);
    } else {
      EXPECT_EQ(node().cycle.conference.ConferenceName, "MAIN");
    }
  }
}

TEST_F(ConferenceTest, AFailedJoinPutsEveryValueBack) {
  MakeConference("SALES", 10, 20);
  b.dir.Write("SALES.BAN", "ANN LEE\r\n");
  PlaceCaller("C:\\SALESU.DEF", "ANN LEE", 10);
  // Copied after the member was placed, since placing him changes the record number and the record
  // buffer. Taken earlier, the copy would differ from the state the join starts with.
  const CallerState before = caller();
  const MessageState boardBefore = m();
  const std::string nameBefore = node().cycle.conference.ConferenceName;
  const std::string config = node().cycle.core.ConfigFileOpenName;
  Type("SALES");
  TypeLater("Q");
  EXPECT_EQ(RunConferenceEntry(node(), conference_entry::Join), conference_outcome::Done);
  EXPECT_EQ(node().cycle.conference.ConferenceName, nameBefore);
  EXPECT_EQ(m().MessageFileName, boardBefore.MessageFileName);
  EXPECT_EQ(m().InConference, boardBefore.InConference);
  EXPECT_EQ(m().HighestMessageNumber, boardBefore.HighestMessageNumber);
  EXPECT_EQ(caller().CurrentUserFileName, before.CurrentUserFileName);
  EXPECT_EQ(caller().CallerRecordNumber, before.CallerRecordNumber);
  EXPECT_EQ(caller().CallerSecurity, before.CallerSecurity);
  EXPECT_EQ(caller().CallerName, before.CallerName);
  EXPECT_EQ(caller().LastMessageRead, before.LastMessageRead);
  EXPECT_EQ(caller().NewCallerLogon, before.NewCallerLogon);
  EXPECT_EQ(caller().UserRecordBuffer.bytes(), before.UserRecordBuffer.bytes());
  EXPECT_EQ(node().cycle.core.ConfigFileOpenName, config);
  // A refusal must also give up the locks taken on the way, or other nodes would be kept waiting
  // for these files.
  EXPECT_FALSE(node().cycle.core.UserFileLocked);
  EXPECT_FALSE(node().cycle.core.MessageFileLocked);
}

TEST_F(ConferenceTest, AQuietJoinShowsNoWelcomeAndARenumberedBaseResetsTheLastRead) {
  MakeConference("SALES", 10, 20, 2);
  // The member last read message 50, but the base now ends at 2. Such a number cannot belong to
  // the present messages, so it goes back to 0, in the session and in the stored record alike.
  const int16_t number = PlaceCaller("C:\\SALESU.DEF", "ANN LEE", 10, 50);
  b.dir.Write("SALESW.DEF", "THE WELCOME SCREEN\r\n");
  Type("SALES !");
  EXPECT_EQ(RunConferenceEntry(node(), conference_entry::Join), conference_outcome::Joined);
  const std::string out = Output();
  EXPECT_EQ(out.find("THE WELCOME SCREEN"), std::string::npos);
  EXPECT_TRUE(node().cycle.conference.QuietJoin);
  EXPECT_EQ(caller().LastMessageRead, 0);
  EXPECT_EQ(RecordOf("SALESU.DEF", number).Options().LastMessageRead, 0);
}

TEST_F(ConferenceTest, LinkedConferences) {
  std::string list;
  AddConferenceToList(list, "SALES");
  AddConferenceToList(list, "OPEN");
  AddConferenceToList(list, "SALES");
  EXPECT_EQ(list, "SALES\rOPEN\r");
  // Names are compared whole: "SALE" begins "SALES" but is not in the list.
  EXPECT_FALSE(ConferenceInList(list, "SALE"));
  RemoveConferenceFromList(list, "SALES");
  EXPECT_EQ(list, "OPEN\r");

  // S through every name ends with none chosen and the list as it was.
  m().LinkedConferences = "SALES\rOPEN\rTECH\r";
  m().ReadGlobally = TrueValue;
  // One S for each of the three names; a fourth question would find no answer waiting.
  for (int i = 0; i < 3; ++i) Type("S");
  EXPECT_EQ(JoinLinkedConferences(node(), true), "");
  EXPECT_EQ(m().LinkedConferences, "SALES\rOPEN\rTECH\r");
  EXPECT_FALSE(m().ReadGlobally);
  // A stops at once; yes chooses.
  m().ReadGlobally = TrueValue;
  Type("A");
  EXPECT_EQ(JoinLinkedConferences(node(), true), "");
  EXPECT_FALSE(m().ReadGlobally);
  // The S passes one name and the Y takes the next, which is TECH here and not OPEN. The name
  // taken leaves the list; the two others stay linked.
  Type("S");
  Type("Y");
  EXPECT_EQ(JoinLinkedConferences(node(), true), "TECH");
  EXPECT_EQ(node().cycle.conference.NextLinkedConference, "TECH");
  EXPECT_EQ(m().LinkedConferences, "SALES\rOPEN\r");

  // N at the join question with nothing linked.
  m().LinkedConferences.clear();
  Output();
  Type("N");
  TypeLater("Q");
  EXPECT_EQ(RunConferenceEntry(node(), conference_entry::Join), conference_outcome::Done);
  EXPECT_NE(Output().find("No conferences linked"), std::string::npos);
}

TEST(ConferenceNews, NotOlderThanTheLastCall) {
  // The dates are compared by year, then month, then day. December 31, 1999 is older than January
  // 15, 2026 although its month and day are higher, so comparing the text as written would give
  // the wrong answer.
  struct Case {
    int year, month, day;
    const char* lastOn;
    bool shown;
  } cases[] = {
      {2026, 1, 15, "01-15-26 10:00", true},   // the day of the last call
      {2026, 1, 14, "01-15-26 10:00", false},
      {2026, 3, 1, "01-15-26", true},          // news of 2026 after a call in 2026
      {1999, 12, 31, "01-15-26", false},       // "26" is 2026, not 1926
      {2026, 1, 1, "00-00-00", true},          // a new member has no last call
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NewsIsCurrent(c.year, c.month, c.day, c.lastOn), c.shown)
        << c.year << "-" << c.month << "-" << c.day << " " << c.lastOn;
  }
}

TEST_F(ConferenceTest, NewsShownAnnouncedOrNot) {
  node().cycle.core.NewsFileName = "C:\\SALES.NWS";
  b.dir.Write("SALES.NWS", "FRESH NEWS\r\n");
  caller().CallerLastOnText = "01-15-26 10:00";
  RunConferenceEntry(node(), conference_entry::CheckNews);
  EXPECT_NE(Output().find("FRESH NEWS"), std::string::npos);
  // On a quiet join, news that is current is announced in one line and its text is held back.
  node().cycle.conference.QuietJoin = TrueValue;
  RunConferenceEntry(node(), conference_entry::CheckNews);
  const std::string quiet = Output();
  EXPECT_NE(quiet.find("NEWS file updated since last call"), std::string::npos);
  EXPECT_EQ(quiet.find("FRESH NEWS"), std::string::npos);
  // The first moment of 2020 (UTC) is well before the last call in January 2026, so the check
  // shows nothing. The direct request further down shows the same file, because it does not look
  // at the date.
  b.dir.SetTime("SALES.NWS", 1577836800);  // 2020
  node().cycle.conference.QuietJoin = FalseValue;
  RunConferenceEntry(node(), conference_entry::CheckNews);
  EXPECT_EQ(Output().find("FRESH NEWS"), std::string::npos);
  EXPECT_TRUE(ShowConferenceNews(node()));
  b.dir.Write("SALES.NWS", "");
  node().cycle.core.NewsFileName = "C:\\NONE.NWS";
  EXPECT_FALSE(ShowConferenceNews(node()));
}

// In a conference with aliases, a message to an alias reaches its owner: the addressee is
// the alias (the whole one when a part was typed and taken), the record the owner's.
TEST_F(ConferenceTest, AMessageToAnAliasGoesToItsOwner) {
  // Placing BOB RAY and CAL DOE overwrites the session's record number and buffer, so the caller
  // on the line is saved here and put back before the questions begin.
  const CallerState on = caller();
  const int16_t bob = PlaceCaller("C:\\USERS", "BOB RAY", 10);
  const int16_t cal = PlaceCaller("C:\\USERS", "CAL DOE", 10);
  caller() = on;
  // The alias file's name is the conference's name, CLUB, followed by A.DEF; each line holds the
  // real name and then the alias.
  b.dir.Write("CLUBA.DEF", "\"BOB RAY\",\"RIVER\"\r\n\"CAL DOE\",\"STARGAZER\"\r\n");
  node().cycle.conference.ConferenceName = "CLUB Conference";
  struct Case {
    const char* what;
    std::vector<std::string> typed;
    std::string addressee;
    int record;
  };
  const Case cases[] = {
      {"the whole alias", {"river"}, "RIVER", bob},
      {"part of one, taken", {"star", "Y"}, "STARGAZER", cal},
      {"part of one, declined", {"star", "N", "N", ""}, "", 0},
      {"a real name is no alias", {"cal doe"}, "CAL DOE", cal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& line : c.typed) Type(line);
    const AddresseeAnswer answer = AskAddressee(node(), "", "ANN LEE", {.noCarbonCopy = true});
    EXPECT_EQ(answer.addressee, c.addressee) << Output();
    EXPECT_EQ(answer.recordNumber, c.record);
    // Empties the port after each case. The output in the assertion above is taken only when that
    // assertion fails, so without this the text would run on into the next case.
    Output();
  }
}

// Two nodes making members of one conference at once, with the locks of a network: node B
// has reserved the slot its look-up found when A's look-up, whose name starts at the same
// record, is given it too. A waits for the slot while B finishes; each caller gets a record
// of his own.
TEST_F(ConferenceTest, TwoNodesMakingMembersAtOnceGetARecordEach) {
  MakeConference("SALES", 10, 20);
  // Set before the configuration is copied to node B, so that both nodes lock by the same rules.
  node().config.NetworkType = 2;
  BoardFixture other(b.dir.path(), "2 LOCAL");
  Node& nodeB = other.node;
  nodeB.config = node().config;
  nodeB.cycle.caller.CurrentUserFileName = "C:\\SALESU.DEF";
  ASSERT_EQ(NodeLock(nodeB, LockAction::LockUserFile), LockOutcome::Done);
  FindUserInFile(nodeB, "AMY LEE", "");  // the search of ANN LEE starts where this one does
  const int16_t slotB = nodeB.cycle.caller.CallerRecordNumber;
  ASSERT_GE(slotB, 1);
  ASSERT_EQ(ClaimNewCallerSlot(nodeB, "AMY LEE", ""), NewCallerSlot::Reserved);
  bool bDone = false;
  // Everything runs in one thread, so B can only go on when A sleeps: the hook on A's clock calls
  // this. The flag makes it work once, however often A sleeps, and lets the test call it again
  // after the join in case A never slept.
  auto finishB = [&] {
    if (bDone) return;
    bDone = true;
    InitUserRecord(nodeB);
    nodeB.cycle.caller.UserRecordBuffer.SetUserRecName("AMY LEE");
    ASSERT_EQ(WriteUserRecord(nodeB, slotB), 0);
    // Released only after the record is written; given up earlier, the slot would still look free
    // to A.
    NodeLock(nodeB, LockAction::ReleaseUserBlock);
  };
  b.clock->SetSleepHook(finishB);
  EXPECT_EQ(Join("SALES"), conference_outcome::Joined);
  finishB();
  EXPECT_GT(b.clock->SleepCount(), 0) << "A waited for the slot B held";
  EXPECT_NE(caller().CallerRecordNumber, slotB);
  const std::string members = b.dir.Read("SALESU.DEF");
  // The whole member file is searched, so a second copy of either name in any record is noticed,
  // as is a name that was overwritten.
  int ann = 0, amy = 0;
  for (std::size_t at = 0; at + 128 <= members.size(); at += 128) {
    const std::string name = TrimBlanks(UserRecord(members.substr(at, 128)).UserRecName());
    ann += name == "ANN LEE";
    amy += name == "AMY LEE";
  }
  EXPECT_EQ(ann, 1);
  EXPECT_EQ(amy, 1);
  EXPECT_EQ(TrimBlanks(RecordOf("SALESU.DEF", slotB).UserRecName()), "AMY LEE");
}

}  // namespace
}  // namespace morv
