/*
 * Runs OpenDoor against real files in a test directory and checks what each way of opening a door
 * leaves behind: text to the caller, the callers log, drop files and the exit batch. The exit form
 * ends in a ProgramExit exception, which the fixture catches and turns into a list of batch lines.
 * Refusals, missing programs and child doors return normally, so for them that list stays empty.
 * One child door really runs as a shell script and hands results back.
 */
#include "doors/doors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_helpers.h"
#include "core/node.h"
#include "core/program_exit.h"
#include "platform/child_process.h"
#include "doors/drop_files.h"
#include "platform/text.h"
#include "tests/support/logoff_fixture.h"

namespace morv {
namespace {

// JOHN SMITH at level 20 on node 1, a door HELLO in DOORS\, and the exit to a batch file
// caught in main's place: `exits` holds the lines of each exit batch after its first.
struct DoorFixture : LogoffFixture {
  std::vector<std::vector<std::string>> exits;

  // No definition file is written here, so a test that does not call Doors runs without any door
  // records.
  DoorFixture() {
    node.config.SysopSecurity = 100;
    node.config.DoorDefinitionFileName = "DOORS.DEF";
    node.config.BatchPrefix = "";
    node.config.ExitBatchReturnLine = "MORV 1";
    node.config.ExitBatchFileName = "DOOR1.BAT";
    WriteUsers("USERS", 4, {{2, CallerRecord("JOHN SMITH", 20)}});
    LogOn(2);
    dir.MakeDir("DOORS");
    dir.Write("DOORS/HELLO.BAT", "exit 0\n");
  }
  void Doors(const std::string& text) { dir.Write("DOORS.DEF", text); }
  // An exit adds one entry to the list, so its size tells how often the node was left.
  void Open(const std::string& word, bool definedOnly) {
    node.cycle.core.CommandWord = word;
    try {
      OpenDoor(node, definedOnly);
    } catch (const ProgramExit& exit) {
      EXPECT_EQ(exit.kind, ExitKind::BatchFile);
      std::vector<std::string> lines;
      std::string script = dir.Read("DOOR1.BAT");
      // Starting at the first line end skips the first line. For "A\nB\nC\n" the loop takes B and
      // C, then stops because nothing follows the last line end. A last line without a line end is
      // taken too, as substr stops at the end of the text.
      for (std::size_t at = script.find('\n'); at != std::string::npos && at + 1 < script.size();) {
        const std::size_t end = script.find('\n', at + 1);
        lines.push_back(script.substr(at + 1, end - at - 1));
        at = end;
      }
      exits.push_back(lines);
    }
  }
};

// The caller is at level 20. An empty field 9 reads as 0 and so refuses as too high. The level
// 99999 does not fit 16 bits, so that record is passed over before its program NOPE is looked for,
// and the next one admits. The last two cases expect silence: with defined doors only, a door
// without a matching record says nothing.
TEST(OpenDoor, AdmissionByTheDoorRecord) {
  struct Case {
    const char* name;
    std::string records;
    bool definedOnly;
    const char* refusal;  // "" when the door opens
    bool opens;
  };
  const std::string exitDoor = "HELLO,10,,X,DOORS\\HELLO.BAT,N,,0,100,,\r\n";
  const std::vector<Case> cases = {
      {"admitted", exitDoor, false, "", true},
      {"level below field 2", "HELLO,50,,X,DOORS\\HELLO.BAT,N,,0,100,,\r\n", false,
       "Too low security to use door HELLO", false},
      {"level above field 9", "HELLO,0,,X,DOORS\\HELLO.BAT,N,,0,10,,\r\n", false,
       "Too high security to use Door HELLO", false},
      {"field 9 empty", "HELLO,0,,X,DOORS\\HELLO.BAT,N,,0,,,\r\n", false,
       "Too high security to use Door HELLO", false},
      {"field 2 unreadable: the next record", "HELLO,99999,,X,NOPE,N,,0,100,,\r\n" + exitDoor,
       false, "", true},
      {"a lower-case record is no record", "hello,10,,X,DOORS\\HELLO.BAT,N,,0,100,,\r\n", true,
       "", false},
      {"no record, defined doors only", "OTHER,10,,X,DOORS\\HELLO.BAT,N,,0,100,,\r\n", true, "",
       false},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    f.Doors(c.records);
    f.Open("DOORS\\HELLO.BAT", c.definedOnly);
    const std::string said = f.port->TakeOutput();
    if (*c.refusal != '\0') {
      EXPECT_NE(said.find(c.refusal), std::string::npos) << c.name << ": " << said;
    }
    // The exit, the banner and the log line must agree, so a door that is announced but not run
    // fails here.
    EXPECT_EQ(f.exits.size(), c.opens ? 1u : 0u) << c.name;
    EXPECT_EQ(said.find("door loaded at") != std::string::npos, c.opens) << c.name;
    EXPECT_EQ(f.LogHolds("door opened at"), c.opens) << c.name;
  }
}

TEST(OpenDoor, ExitFormLinesDropFileAndBanner) {
  DoorFixture f;
  f.Doors("HELLO,10,,X,DOORS\\HELLO.BAT 7,N,,0,100,,R\r\n");
  f.dir.Write("DOUT1.DEF", "SL,90\r\n");  // left by an earlier door: never applied
  f.node.cycle.core.TransferDirection = 3;
  f.Open("DOORS\\HELLO.BAT", false);
  ASSERT_EQ(f.exits.size(), 1u);
  // COMMAND /C becomes /bin/sh -c, and the .BAT program is itself given to /bin/sh by its full
  // path. That inner command already holds quotes, hence ShellQuote around it. Input and output
  // both go through descriptor 3.
  EXPECT_EQ(f.exits[0], (std::vector<std::string>{
                            "(cd '" + f.dir.path() + "' && exec /bin/sh -c " +
                                ShellQuote("/bin/sh '" + f.dir.path() + "/DOORS/HELLO.BAT' 7") +
                                ") <&3 >&3",
                            "MORV 1"}));
  const std::string said = f.port->TakeOutput();
  EXPECT_NE(said.find("Registration door loaded at "), std::string::npos) << said;
  EXPECT_TRUE(f.LogHolds("HELLO door opened at "));
  EXPECT_TRUE(f.dir.Exists("DOOR.SYS"));
  EXPECT_FALSE(f.dir.Exists("DOUT1.DEF"));
  EXPECT_EQ(f.node.cycle.doors.CurrentDoorName, "HELLO");
  EXPECT_EQ(f.node.cycle.doors.DropFileType, "R");
}

TEST(OpenDoor, WithoutARecordTheDoorRunsByNameInTheExitForm) {
  DoorFixture f;  // no DOORS.DEF at all
  f.Open("DOORS\\HELLO.BAT", false);
  ASSERT_EQ(f.exits.size(), 1u);
  // Neither the directory nor the extension reaches the command: just the name and node number 1.
  // No record has set a drop file type, so the DINF file is written instead of DOOR.SYS.
  EXPECT_EQ(f.exits[0][0], "(cd '" + f.dir.path() + "' && exec /bin/sh -c 'HELLO 1') <&3 >&3");
  EXPECT_TRUE(f.dir.Exists("DINF1.DEF"));

  DoorFixture quiet;
  quiet.Open("DOORS\\HELLO.BAT", true);
  EXPECT_TRUE(quiet.exits.empty());
  EXPECT_EQ(quiet.port->output(), "");
}

// The first word fails because the program itself is absent. The second exists, but its record's
// command names GONE.BAT, which does not. Both log the word that was asked for.
TEST(OpenDoor, AMissingProgramIsToldTheSysopOnly) {
  for (const std::string& word : {std::string("DOORS\\NOPE.BAT"), std::string("DOORS\\HELLO.BAT")}) {
    DoorFixture f;
    f.Doors("HELLO,10,,S,DOORS\\GONE.BAT,N,,0,100,,\r\n");
    f.Open(word, false);
    EXPECT_EQ(f.port->output(), "") << word;
    EXPECT_NE(f.console->text().find("Missing door program"), std::string::npos) << word;
    EXPECT_TRUE(f.LogHolds("Missing door program " + word)) << word;
    EXPECT_TRUE(f.exits.empty());
    EXPECT_FALSE(f.LogHolds("door opened"));
  }
}

// The script gives up unless DOOR.SYS exists and is not empty, so the results below also prove
// that the drop file was there in time. [NODE] becomes 1 and reaches the script as its first
// argument, which it writes back as the city; SL,+5 takes the level from 20 to 25.
TEST(OpenDoor, AChildDoorRunsAndItsResultsComeBack) {
  DoorFixture f;
  f.dir.Write("DOORS/HELLO.BAT",
              "test -s DOOR.SYS || exit 1\n"
              "printf 'SL,+5\\r\\nUR(63:24),%s\\r\\n' \"$1\" > DOUT1.DEF\n");
  f.dir.Write("BYE.TXT", "Back from the door.\r\n");
  f.Doors("HELLO,10,,S,DOORS\\HELLO.BAT [NODE],N,BYE.TXT,0,100,,S\r\n");
  f.Open("DOORS\\HELLO.BAT", false);
  EXPECT_TRUE(f.exits.empty());
  const std::string said = f.port->TakeOutput();
  EXPECT_NE(said.find("Security changed to 25"), std::string::npos) << said;
  EXPECT_NE(said.find("Back from the door."), std::string::npos) << said;
  EXPECT_EQ(f.node.cycle.caller.CallerSecurity, 25);
  EXPECT_EQ(TrimBlanks(f.RecordOf("USERS", 2).UserRecCity()), "1");
  EXPECT_FALSE(f.node.cycle.core.ResumingSession);
  EXPECT_FALSE(f.dir.Exists("DOUT1.DEF"));
}

// HELLOX must not match as a prefix, and the comma inside quotes stays part of its value. The
// second search goes on after the HELLO record and finds only 3 of the 11 values for CUT.
TEST(FindDoorRecord, ExactNameAndWholeRecordsOnly) {
  DoorFixture f;
  f.Doors("HELLOX,1,2,3,4,5,6,7,8,9,10\r\n\"HELLO\",1,,S,\"A, B\",N,,0,100,,R\r\nCUT,1,2\r\n");
  OpenTextForInput(f.node, "DOORS.DEF", 2);
  std::optional<DoorRecord> record = FindDoorRecord(f.node, "HELLO");
  ASSERT_TRUE(record);
  EXPECT_EQ((*record)[5], "A, B");
  EXPECT_EQ((*record)[11], "R");
  EXPECT_FALSE(FindDoorRecord(f.node, "CUT"));
}

}  // namespace
}  // namespace morv
