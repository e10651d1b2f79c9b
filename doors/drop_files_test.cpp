/*
 * Checks both drop files line by line, which file is written and with what mode, and what a
 * DOOR.SYS left by a door changes in the call and the record. The cases start from a fresh fixture
 * whose node state and table of expected lines describe the same caller, so a change to one needs
 * the same change in the other. Read-back cases put a file into the scratch directory, call the
 * reader and compare the caller, the record and the log.
 */
#include "doors/drop_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/node.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// Repeats the CR LF joining on its own, so that the expected text does not depend on the code
// being tested.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A remote caller at 2400 on COM2 with 45 minutes left, as every case starts.
struct DropFixture {
  TerminalFixture f;
  // Members are initialized in the order they are declared: the log and the reference below both
  // use f.node, so f has to stay first.
  ScratchCallersLog log{f.node};
  Node& node = f.node;

  DropFixture() {
    NodeConfig& config = node.config;
    config.PortName = "COM2";
    config.SysopFirstName = "Pat";
    config.SysopLastName = "Sysop";
    config.BoardName = "SAMPLE BOARD";
    config.UsersFileName = "C:\\BOARD\\USERS";
    config.NetworkType = 6;
    CoreState& core = node.cycle.core;
    core.commandLine.NodeText = "2";
    core.commandLine.NodeId = "2";
    core.PortRateText = "2400";
    // With the time check suspended, the allowed 45 * 60 seconds give a steady 45 minutes, which
    // the table holds as "2700" and " 45 ".
    core.TimeCheckSuspended = true;
    core.SessionAllowedSeconds = 45 * 60;
    TerminalState& t = node.cycle.terminal;
    t.CallerSpeedText = "2400";
    // Only the part from the comma on reaches a drop file, on the rate line of DINF.
    t.ConnectText = "  2400 BPS,N,8,1";
    t.LogonTimeText = "14:05:09";
    t.GraphicsMode = 2;
    t.PageLength = 23;
    CallerState& caller = node.cycle.caller;
    caller.CallerName = "JOHN DOE";
    caller.CallerFirstName = "JOHN";
    caller.CallerLastName = "DOE";
    caller.OwnCallerFirstName = "JOHN";
    caller.CallerPassword = "SECRET";
    caller.CallerSecurity = 20;
    caller.TimesOn = 7;
    caller.CallerRecordNumber = 3;
    caller.DefaultProtocol = "Z";
    caller.CallerDownloads = 4;
    caller.TodayDownloadBytes = 1500;
    caller.CallerUploadBytes = 2500;
    caller.CallerDownloadBytes = 3000;
    caller.ExpiryDateText = "12-31-27";
    caller.CallerLastOnText = "12-01-26 09:15";
    caller.UserRecordBuffer.SetUserRecCity("SPRINGFIELD IL");
    caller.UserRecordBuffer.SetUserRecLastOn("12-01-26 09:15");
    // The order is year, month, day, and the table shows it as "5/ 3/95".
    caller.UserRecordBuffer.SetUserRecLastCallDate({95, 5, 3});
    caller.UserRecordBuffer.SetUserRecBankedMinutes(12);
    node.cycle.conference.ConferenceName = "MAIN ";
  }

  // The expected file, line by line, as the table gives it for this caller.
  std::vector<std::string> DoorSys() const {
    // Line n of the file is entry n - 1. The city keeps the padding of its 24-character record
    // field.
    return {"COM2:", "2400", "8", "2", "2400", "Y", "N", "N", "N", "JOHN DOE",
            "SPRINGFIELD IL          ", "", "", "SECRET", "20", "7", "12/01/26", "2700", " 45 ",
            "GR", "23", "N", "", "MAIN", "12-31-27", "3", "Z", "1", "4", "1500", "", "",
            "C:\\BOARD", "", "Pat", "JOHN DOE", "", "N", "", "N", "", "12", "5/ 3/95", "14:05",
            "09:15", "", "0", "2.5", "3", "MORV-PC is the Best!", "", ""};
  }
};

TEST(DropFiles, DoorSysLineByLine) {
  DropFixture d;
  // A table with an entry too many or too few shows up here by its count, before the long text
  // comparison.
  EXPECT_EQ(d.DoorSys().size(), 52u);
  EXPECT_EQ(DoorSysText(d.node), Lines(d.DoorSys()));
}

TEST(DropFiles, DoorSysCases) {
  struct Case {
    const char* name;
    void (*change)(Node&);
    // Only the lines that differ from the fixture's table are listed, counted from 1.
    std::vector<std::pair<int, std::string>> lines;  // line number, text
  };
  const std::vector<Case> cases = {
      {"uploads counted", [](Node& n) { n.cycle.caller.CallerUploads = 9; }, {{28, "9"}}},
      {"7-bit line", [](Node& n) { n.cycle.terminal.EightBitLine = false; }, {{3, "7"}}},
      {"door limit below the minutes left", [](Node& n) { n.cycle.doors.DoorTimeLimit = 30; },
       {{18, "1800"}, {19, " 30 "}}},
      {"door limit above", [](Node& n) { n.cycle.doors.DoorTimeLimit = 60; }, {{18, "2700"}}},
      {"no door limit", [](Node& n) { n.cycle.doors.DoorTimeLimit = 0; }, {{18, "2700"}}},
      {"local session", [](Node& n) { n.cycle.core.LocalSession = true; }, {{1, "COM0:"}}},
      {"sysop session",
       [](Node& n) { n.cycle.caller.SysopSessionFlag = true; }, {{10, "Pat Sysop"}}},
      {"sysop paged", [](Node& n) { n.cycle.core.PageAlertOn = true; }, {{8, "Y"}, {9, "Y"}}},
      {"daily byte limit",
       [](Node& n) {
         n.cycle.caller.Limits.RatioMode = 3;
         n.cycle.caller.Limits.RatioLimit = 10000;
         n.cycle.library.RequestBytes = 500;
       },
       {{31, "8000"}}},
      {"two-digit day and month",
       [](Node& n) { n.cycle.caller.UserRecordBuffer.SetUserRecLastCallDate({26, 11, 17}); },
       {{43, "11/17/26"}}},
  };
  for (const Case& c : cases) {
    // Each case gets its own node, so that no change leaks into the next.
    DropFixture d;
    c.change(d.node);
    std::vector<std::string> expected = d.DoorSys();
    for (const auto& [line, text] : c.lines) expected[line - 1] = text;
    // The whole file is compared, so a case also fails when it disturbs a line it does not list.
    EXPECT_EQ(DoorSysText(d.node), Lines(expected)) << c.name;
  }
}

TEST(DropFiles, DoorInfoLineByLine) {
  DropFixture d;
  d.node.cycle.terminal.ErrorCorrectingLink = true;
  // Type 7 has to come out as " 6 " in the sixth line.
  d.node.config.NetworkType = 7;
  const std::vector<std::string> expected = {
      "SAMPLE BOARD", "Pat", "Sysop", "COM2", "2400 BAUD-R,N,8,1", " 6 ", "JOHN", "DOE",
      "SPRINGFIELD IL          ", " 2 ", " 20 ", " 45 ", " 0 "};
  EXPECT_EQ(DoorInfoText(d.node), Lines(expected));

  d.node.cycle.caller.SysopSessionFlag = true;
  d.node.cycle.core.LocalSession = true;
  d.node.config.NetworkType = 3;
  const std::string text = DoorInfoText(d.node);
  // The line ends on both sides pin the whole line, so the "COM0:" form used in DOOR.SYS would not
  // match.
  EXPECT_NE(text.find("\r\nCOM0\r\n"), std::string::npos);
  // Type 3 passes unchanged, and the two line ends in a row after SYSOP are the empty last name
  // keeping its line.
  EXPECT_NE(text.find("\r\n 3 \r\nSYSOP\r\n\r\nSPRINGFIELD"), std::string::npos) << text;
}

TEST(DropFiles, TheTypeChoosesTheFileAndDoorSysIsTheOwnersOnly) {
  DropFixture d;
  const ScratchDir& dir = d.log.dir();
  // An empty type is neither "R" nor "S", so it leads to the DINF file, named after node text "2".
  d.node.cycle.doors.DropFileType = "";
  WriteDoorInfoFile(d.node);
  EXPECT_EQ(dir.Read("DINF2.DEF"), DoorInfoText(d.node));
  EXPECT_FALSE(dir.Exists("DOOR.SYS"));

  // An older copy readable by all is replaced, not reused.
  dir.Write("DOOR.SYS", "old");
  chmod((dir / "DOOR.SYS").c_str(), 0644);
  d.node.cycle.doors.DropFileType = "S";
  WriteDoorInfoFile(d.node);
  EXPECT_EQ(dir.Read("DOOR.SYS"), DoorSysText(d.node));
  struct stat st {};
  // The mode is looked at only if stat filled the structure.
  ASSERT_EQ(stat((dir / "DOOR.SYS").c_str(), &st), 0);
  // The mask covers the bits of group and others, none of which may be set.
  EXPECT_EQ(st.st_mode & 0077, 0u);
  // The password is in the file only: no log line carries it.
  for (const std::string& line : d.log.Lines()) EXPECT_EQ(line.find("SECRET"), std::string::npos);
}

TEST(DropFiles, ReadBackTakesTheLevelAndCounters) {
  DropFixture d;
  std::vector<std::string> lines = d.DoorSys();
  lines[14] = "35";
  lines[27] = "6";
  // The blanks around the number must not keep it from being read as 8.
  lines[28] = "  8  ";
  lines[29] = "4096";
  lines[41] = "300";  // banked minutes beyond one byte
  lines[46] = "2";
  lines[47] = "12.5";
  lines[48] = "7";
  // The comment line on top must be skipped without moving the lines after it.
  d.log.dir().Write("DOOR.SYS", "| written by the door\r\n" + Lines(lines));
  ReadDoorSysFile(d.node);
  const CallerState& caller = d.node.cycle.caller;
  const UserRecord& record = caller.UserRecordBuffer;
  EXPECT_EQ(caller.CallerSecurity, 35);
  EXPECT_EQ(record.UserRecSecurity(), 35);
  EXPECT_TRUE(caller.SecurityChanged);
  // The fixture is in no conference or subboard, so the main board's level follows the new one.
  EXPECT_EQ(caller.MainBoardSecurity, 35);
  EXPECT_EQ(record.UserRecUploads(), 6);
  EXPECT_EQ(record.UserRecDownloads(), 8);
  EXPECT_EQ(record.UserRecTodayBytes(), 4096.0f);
  // The 300 minutes are held at the most that one byte can store.
  EXPECT_EQ(record.UserRecBankedMinutes(), 255);
  EXPECT_EQ(record.UserRecTodayDownloads(), 2.0f);
  EXPECT_EQ(record.UserRecUploadBytes(), 12500.0f);
  EXPECT_EQ(record.UserRecDownloadBytes(), 7000.0f);
  const std::vector<std::string> log = d.log.Lines();
  // Calling back() on an empty vector is undefined, so the test stops here if nothing was logged.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "Door set Security Level From 20 to 35");
}

TEST(DropFiles, ZeroUploadsComeBackAsOne) {
  DropFixture d;
  d.log.dir().Write("DOOR.SYS", DoorSysText(d.node));
  ReadDoorSysFile(d.node);
  EXPECT_EQ(d.node.cycle.caller.UserRecordBuffer.UserRecUploads(), 1);
  EXPECT_FALSE(d.node.cycle.caller.SecurityChanged);
  // The level came back as it was, so there is nothing to log.
  EXPECT_TRUE(d.log.Lines().empty());
}

// A caller's own text that begins with "|" is no comment: read as one, it moved every later
// line one place up and the level came from the count of calls (a fuzzing finding).
TEST(DropFiles, ACallersTextThatLooksLikeACommentKeepsTheLines) {
  for (const char* field : {"password", "city", "name"}) {
    DropFixture d;
    CallerState& caller = d.node.cycle.caller;
    if (std::string(field) == "password") caller.CallerPassword = "|SECRET";
    if (std::string(field) == "city") caller.UserRecordBuffer.SetUserRecCity("| CITY");
    if (std::string(field) == "name") caller.CallerFirstName = "|JOHN";
    d.log.dir().Write("DOOR.SYS", DoorSysText(d.node));
    ReadDoorSysFile(d.node);
    EXPECT_EQ(caller.CallerSecurity, 20) << field;
    EXPECT_FALSE(caller.SecurityChanged) << field;
    EXPECT_EQ(caller.UserRecordBuffer.UserRecDownloads(), 4) << field;
  }
}

TEST(DropFiles, AShortOrMissingFileGivesNothingBack) {
  DropFixture d;
  d.node.cycle.caller.UserRecordBuffer.SetUserRecSecurity(20);
  d.node.cycle.caller.UserRecordBuffer.SetUserRecDownloads(4);
  const UserRecord before = d.node.cycle.caller.UserRecordBuffer;
  ReadDoorSysFile(d.node);  // missing
  EXPECT_EQ(d.node.cycle.caller.UserRecordBuffer.bytes(), before.bytes());

  std::vector<std::string> lines = d.DoorSys();
  lines.resize(20);
  lines[14] = "99";
  d.log.dir().Write("DOOR.SYS", Lines(lines));
  ReadDoorSysFile(d.node);
  EXPECT_EQ(d.node.cycle.caller.UserRecordBuffer.bytes(), before.bytes());
  EXPECT_EQ(d.node.cycle.caller.CallerSecurity, 20);
  // Exactly one entry is expected: the short file is logged, the missing one before it is not.
  EXPECT_EQ(d.log.Lines(), std::vector<std::string>{"DOOR.SYS ended early: not read back"});
}

}  // namespace
}  // namespace morv
