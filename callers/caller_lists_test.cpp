/*
 * Checks the users list, the callers-log view, the node list and the statistics display by running
 * them against files and state built in the test and comparing the text they send. Each test makes
 * its own Lists node, fills a file or the node's fields, queues keystrokes where a prompt is
 * expected, calls the function and takes the output. Several run the same view as a caller and
 * then as the sysop, since what must stay hidden from callers is the main rule held here.
 */
#include "callers/caller_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "callers/user_profile.h"
#include "core/callers_log.h"
#include "core/node.h"
#include "tests/support/logoff_fixture.h"
#include "tests/support/message_fixture.h"

namespace morv {
namespace {

bool Holds(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

struct Lists : LogoffFixture {
  Lists() {
    node.config.SysopSecurity = 100;
    node.config.SysopLogonFirstName = "THE";
    node.config.SysopLogonLastName = "SYSOP";
    node.cycle.caller.ExpertMode = true;  // no last pause
  }
  // Sets only the flag and leaves the caller's level alone, so the views tested here are switched
  // by SysopFlag itself.
  void AsSysop(bool sysop) { node.cycle.caller.SysopFlag = sysop; }
  // Taking the output also empties it, so a check that some text is absent, or stands at position
  // 0, concerns only the latest call.
  std::string Out() { return port->TakeOutput(); }
};

TEST(UsersList, KeyCityAndLastOnOnlyAndNeverPasswordBytes) {
  Lists f;
  UserRecord record = LogoffFixture::CallerRecord("JOHN SMITH", 10);
  // The name fills 31 columns (10 + 21), then a blank, the city in 24 (7 + 17), another blank and
  // the last-on text.
  EXPECT_EQ(UserListLine(f.node, record.bytes()),
            "JOHN SMITH" + std::string(21, ' ') + " OLDTOWN" + std::string(17, ' ') + " 12-31-25 09:00");
  UserRecord free = record;
  // The length 13 is given because the text starts with a NUL: without it the string would end
  // there and be empty, and the slot would count as blank, not as freed.
  free.SetUserRecName(std::string("\0deleted user", 13));
  EXPECT_EQ(UserListLine(f.node, free.bytes()), "");
  EXPECT_EQ(UserListLine(f.node, UserRecord().bytes()), "");
  // A key field laid over the password columns: 36 bytes at most, the password blanked.
  f.node.config.HashFieldStart = 20;
  f.node.config.HashFieldLength = 60;
  record.SetField(20, 12, "KEYTEXT     ");
  const std::string line = UserListLine(f.node, record.bytes());
  // The field would run over columns 20-79 but is cut to 36 bytes, 20-55: 12 of key text, 15
  // blanks over password columns 32-46, then the record's own columns 47-55, which are offset 46
  // counted from zero.
  EXPECT_EQ(line.substr(0, 36), "KEYTEXT     " + std::string(15, ' ') + record.bytes().substr(46, 9));
  EXPECT_FALSE(Holds(line, "SECRET"));
}

TEST(UsersList, SysopRecordsOnlyToTheSysop) {
  Lists f;
  // THE SYSOP has level 10, so only the name can hide that record; MARY JONES has an ordinary
  // name, so only level 100, equal to SysopSecurity, can hide hers.
  f.WriteUsers("USERS", 6, {{1, LogoffFixture::CallerRecord("JOHN SMITH", 10)},
                            {2, LogoffFixture::CallerRecord("THE SYSOP", 10)},
                            {3, LogoffFixture::CallerRecord("MARY JONES", 100)},
                            {5, LogoffFixture::CallerRecord("BOB BROWN", 20)}});
  for (bool sysop : {false, true}) {
    f.AsSysop(sysop);
    // The "x" is no choice of the prompt; the list has to come from the "U" behind it.
    f.port->QueueInput("x\rU\r");
    ListUsers(f.node);
    const std::string out = f.Out();
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n') >= 3, true);
    EXPECT_TRUE(Holds(out, "JOHN SMITH"));
    EXPECT_TRUE(Holds(out, "BOB BROWN"));
    EXPECT_EQ(Holds(out, "THE SYSOP"), sysop);
    EXPECT_EQ(Holds(out, "MARY JONES"), sysop);
    EXPECT_EQ(Holds(out, "List - U)sers, R)ecent callers"), true);
  }
}

// A call's summary as the log keeps it.
void AppendCall(std::string& log, const std::string& line, const std::string& keys) {
  std::string summary = line;
  // The brace goes to offset 64, or one blank past a longer line, as in CallSummaryOf: SYSOP's 40
  // characters are padded to 64, JOHN SMITH's 78 to 79.
  summary.resize(summary.size() < 64 ? 64 : summary.size() + 1, ' ');
  summary += "{" + keys + "}";
  for (const std::string& record : CallSummaryRecords(summary, 0, 12, 5)) log += record;
}
void AppendEvent(std::string& log, const std::string& text) {
  log += EventRecord(text, LogKind::Untimed, "");
}

TEST(RecentCallers, LogonLinesJoinedAndFullViewRules) {
  Lists f;
  std::string log;
  AppendEvent(log, "Untimed event");
  AppendCall(log, "JOHN SMITH on at 01-02-26, 10:00 AM from A TOWN WITH A VERY LONG NAME,2400 BPS", "JS/");
  AppendCall(log, "SYSOP on at 01-02-26, 10:30 AM from HERE", "SYS/");
  AppendEvent(log, "Lvl 20 given");
  // This has the "on at" form of a normal logon line, so the view must drop it for its denial
  // text.
  AppendCall(log, "MARY JONES on at 01-02-26, 11:00 AM** LOGON DENIED **,  2400", "MJ/");
  f.dir.Write("CALLERS", log);

  ViewCallersLog(f.node);  // a caller, the scope letter not "2"
  std::string out = f.Out();
  // An exact match also proves that events, keys and the denied logon are left out, and that the
  // 78-character line comes back whole.
  EXPECT_EQ(out,
            "SYSOP on at 01-02-26, 10:30 AM from HERE\r\n"
            "JOHN SMITH on at 01-02-26, 10:00 AM from A TOWN WITH A VERY LONG NAME,2400 BPS\r\n");

  f.AsSysop(true);
  ViewCallersLog(f.node);
  out = f.Out();
  EXPECT_TRUE(Holds(out, "** LOGON DENIED **"));
  EXPECT_TRUE(Holds(out, "{MJ/}"));
  EXPECT_TRUE(Holds(out, "Lvl 20 given"));
  EXPECT_TRUE(Holds(out, "{SYS/}"));
  EXPECT_TRUE(Holds(out, "Untimed event"));
  EXPECT_LT(out.find("MARY JONES"), out.find("JOHN SMITH"));

  // Full view through the scope letter: every event, but not the sysop's keys.
  f.AsSysop(false);
  // Fifty fillers put the "2" at position 51, the scope letter of command 51 set below.
  f.node.config.CommandScopes = std::string(50, 'A') + "2";
  f.node.cycle.core.CommandNumber = 51;
  ViewCallersLog(f.node);
  out = f.Out();
  EXPECT_TRUE(Holds(out, "Untimed event"));
  EXPECT_TRUE(Holds(out, "{JS/}"));
  EXPECT_FALSE(Holds(out, "{SYS/}"));
  EXPECT_FALSE(Holds(out, "LOGON DENIED"));
  EXPECT_FALSE(Holds(out, "Lvl 20"));

  // A pending jump shows nothing before the first line that holds its text.
  f.t().JumpPending = true;
  // Only JOHN SMITH's line holds this time; SYSOP's newer 10:30 line comes before it in the view
  // and must be held back.
  f.t().JumpText = "10:00 AM";
  ViewCallersLog(f.node);
  out = f.Out();
  EXPECT_EQ(out.find("SYSOP on at"), std::string::npos);
  EXPECT_EQ(out.find("JOHN SMITH on at"), 0u);
}

TEST(RecentCallers, LogonLineInTheFirstRecordStandsAlone) {
  Lists f;
  // Dropping five leading bytes and adding five blanks keeps the record's length but starts the
  // name in column one. No record precedes it, so there is nothing to join.
  f.dir.Write("CALLERS", EventRecord("JANE DOE on at 01-01-26, 09:00 AM", LogKind::Untimed, "").substr(5) +
                             std::string(5, ' '));
  f.AsSysop(true);
  ViewCallersLog(f.node);
  EXPECT_EQ(f.Out(), "JANE DOE on at 01-01-26, 09:00 AM\r\n");
}

TEST(RecentCallers, LogsOfTheListFile) {
  Lists f;
  f.AsSysop(true);
  f.node.config.CallersLogList = "CALLLST.DEF";
  f.dir.Write("CALLLST.DEF", "CALLERS This node\r\nOTHER.LOG\r\n");
  std::string other;
  AppendEvent(other, "Other node event");
  f.dir.Write("OTHER.LOG", other);
  // Typed after the list is out (a key typed during the list stops it).
  f.port->QueueInputAt(f.At(1000), "2\r");
  f.port->QueueInputAt(f.At(2000), "Q\r");
  ViewCallersLog(f.node);
  const std::string out = f.Out();
  EXPECT_TRUE(Holds(out, "Caller's logs available are:\r\n  1  - This node\r\n  2  -  ???\r\n")) << out;
  EXPECT_TRUE(Holds(out, "# of caller's log ([Q]uit, L)ist, 1,..., 2)"));
  EXPECT_TRUE(Holds(out, "Other node event"));
}

TEST(NodeList, SysopColumnsHideTheNameFromCallers) {
  Lists f;
  fixtures::MessageFileFixture messages(2);
  // Node n's record is number n + 1, so record 3 belongs to node 2.
  std::string& two = messages.record(3);
  fixtures::PutAt(two, 1, "JOHN SMITH");
  // PatchLogonNodeRecord writes " 0" in columns 55-56 at logon; "-1" there makes callers see SYSOP
  // in place of the name. The "A" in column 57 marks the node as in use.
  fixtures::PutAt(two, 55, "-1A");
  fixtures::PutAt(two, 79, "2400 ");
  fixtures::PutAt(two, 93, "OLDTOWN");
  messages.WriteTo(f.dir / "MESSAGES");
  f.node.cycle.messages.MessageFileName = "MESSAGES";
  f.node.cycle.messages.MainMessageFileName = "MESSAGES";
  EXPECT_EQ(ListNodes(f.node), 2);
  std::string out = f.Out();
  EXPECT_TRUE(Holds(out, "Node 1 Waiting for next caller\r\n")) << out;
  EXPECT_TRUE(Holds(out, "Node 2  Online at  2400 BPS: SYSOP" + std::string(21, ' ') + "OLDTOWN\r\n")) << out;
  f.AsSysop(true);
  ListNodes(f.node);
  out = f.Out();
  EXPECT_TRUE(Holds(out, "Node 1 Offline at       BPS:")) << out;
  // Both names fill 26 columns (5 + 21 and 10 + 16), so the city stays in place whichever is
  // shown.
  EXPECT_TRUE(Holds(out, "Node 2  Online at  2400 BPS: JOHN SMITH" + std::string(16, ' ') + "OLDTOWN\r\n")) << out;
}

TEST(Statistics, UsersAndMessageRecordFigures) {
  Lists f;
  CallerState& c = f.node.cycle.caller;
  MessageState& m = f.node.cycle.messages;
  c.SysopFlag = true;
  c.UserFileRecords = 40;
  f.node.cycle.core.SectionNumber = 4;
  f.node.config.NodeCount = 2;
  m.NextUserRecord = 5;
  m.MessageCount = 3;
  m.MaxActiveMessages = 200;
  m.NextFreeRecord = 20;
  m.LastMessageRecord = 500;
  f.port->QueueInput("\r\r");
  ShowStatistics(f.node);
  std::string out = f.Out();
  // The used counts are one below the next free numbers: 5 gives 4 users, 20 gives 19 records.
  // Messages available are 200 - 3 = 197.
  EXPECT_TRUE(Holds(out, "USERS: used 4 avl 34  MSGS: used 3 avl 197  MSG REC: used 19 avl 479\r\n")) << out;
  EXPECT_TRUE(Holds(out, "Next Msg Number ...  1\r\n"));
  EXPECT_TRUE(Holds(out, "NO Messages Read Yet! "));
  // A message file that can grow has no fixed limit, so "open" replaces the available record count
  // while the used count stays 19.
  f.node.config.ExtendableMessageFile = TrueValue;
  ShowStatistics(f.node);
  EXPECT_TRUE(Holds(f.Out(), "MSG REC: used 19 avl open\r\n"));

  // A caller below the kill-any level sees no figures.
  c.SysopFlag = false;
  f.node.config.KillAnySecurity = 90;
  ShowStatistics(f.node);
  EXPECT_FALSE(Holds(f.Out(), "USERS:"));
}

}  // namespace
}  // namespace morv
