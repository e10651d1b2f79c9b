/*
 * Each test starts from a call that is already back from a door, writes a result file and runs
 * ApplyDoorResultFile once on it. The outcome is then read from several places that must agree:
 * the caller state in memory, the record in the user file, what was sent to the caller, the
 * callers log and whether the result file still exists. Table cases build a new fixture each time,
 * so no level, log line or file carries over from one case to the next.
 */
#include "doors/door_results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/logoff_menu.h"
#include "core/node.h"
#include "platform/text.h"
#include "tests/support/logoff_fixture.h"

namespace morv {
namespace {

// JOHN SMITH at level 20 (record 2), the sysop's level 100, back from a child door.
struct ResultFixture : LogoffFixture {
  // ResumingSession has to be set here, because ApplyDoorResultFile does nothing without it and
  // the tests would only see an untouched record.
  ResultFixture() {
    node.config.SysopSecurity = 100;
    WriteUsers("USERS", 4, {{2, CallerRecord("JOHN SMITH", 20)}});
    LogOn(2);
    node.cycle.core.ResumingSession = true;
  }
  void Results(const std::string& text) { dir.Write("DOUT1.DEF", text); }
  UserRecord Stored() const { return RecordOf("USERS", 2); }
  std::string Said() { return port->TakeOutput(); }
};

// A signed value is added to the level and an unsigned one replaces it: from 20, +10 gives 30 and
// -5 gives 15. Values that reach the sysop's 100 leave the level alone, as do 99999, which does
// not fit 16 bits, and +32767, whose sum would be 32787. Keys are matched by case, so "sl" is
// ignored.
TEST(DoorResults, SecurityLevelPairs) {
  struct Case {
    std::string pair;
    int16_t level;
    bool changed;
  };
  const std::vector<Case> cases = {
      {"SL,+10", 30, true},  {"SL,-5", 15, true},   {"SL,100", 20, false},
      {"SL,150", 20, false}, {"SL,20", 20, false},  {"SLEVEL,35", 35, true},
      {"sl,35", 20, false},  {"SL,99999", 20, false}, {"SL,+32767", 20, false},
  };
  for (const Case& c : cases) {
    ResultFixture f;
    f.node.cycle.caller.SecurityChanged = true;  // a change earlier in the call
    f.Results(c.pair + "\r\n");
    ApplyDoorResultFile(f.node);
    EXPECT_EQ(f.node.cycle.caller.CallerSecurity, c.level) << c.pair;
    EXPECT_EQ(f.Stored().UserRecSecurity(), c.level) << c.pair;
    const std::string said = f.Said();
    EXPECT_EQ(said.find("Security changed to") != std::string::npos, c.changed) << c.pair;
    EXPECT_EQ(f.LogHolds("Door reset security to"), c.changed) << c.pair;
    EXPECT_FALSE(f.dir.Exists("DOUT1.DEF")) << c.pair;
  }
  // The same level again clears the flag: nothing changed.
  ResultFixture f;
  f.node.cycle.caller.SecurityChanged = true;
  f.Results("SL,20\r\n");
  ApplyDoorResultFile(f.node);
  EXPECT_FALSE(f.node.cycle.caller.SecurityChanged);
  EXPECT_FALSE(f.LogHolds("Door reset"));
}

// A key gives the first column, counted from 1, and the length. "NEW CITY" has 8 characters, so a
// length of 24 adds 16 blanks. Of the 20 characters sent to column 120, the 9 in columns 120 to
// 128 are compared, while the log shows the whole text. A patch that touches the password columns,
// 32 to 46, is logged without its text; 40:7 ends at column 46 and is still applied.
TEST(DoorResults, RecordPatches) {
  struct Case {
    std::string key;
    std::string argument;
    int column;            // where the patch shows (0: nothing changes)
    std::string expected;  // what stands there afterwards
    std::string logged;    // the log line ("" for none)
  };
  const std::vector<Case> cases = {
      {"UR(63:24)", "NEW CITY", 63, "NEW CITY" + std::string(16, ' '),
       "Door set UR 63: 24 to <NEW CITY>"},
      {"UR(120:20)", "ABCDEFGHIJKLMNOPQRST", 120, "ABCDEFGHI", "Door set UR 120: 20 to <ABCDEFGHIJKLMNOPQRST>"},
      {"UR(0:5)", "XXXXX", 0, "", ""},
      {"UR(5:200)", "XXXXX", 0, "", ""},
      {"UR(5)", "XXXXX", 0, "", ""},
      {"UR[5:2]", "XX", 0, "", ""},
      {"ur(63:24)", "LOWER", 0, "", ""},
      {"UR(32:15)", "NEWPASS", 32, "NEWPASS        ", "Door set UR 32: 15"},
      {"UR(40:7)", "OVERLAPPING", 40, "OVERLAP", "Door set UR 40: 7"},
      // Text across the level's columns would make the caller a sysop: the pair is skipped.
      {"UR(40:10)", "OVERLAPPING", 0, "", ""},
      {"UR(47:2)", "ZZ", 0, "", ""},
  };
  for (const Case& c : cases) {
    ResultFixture f;
    const UserRecord before = f.Stored();
    f.Results("\"" + c.key + "\"," + c.argument + "\r\n");
    ApplyDoorResultFile(f.node);
    const UserRecord after = f.Stored();
    if (c.column == 0) {
      EXPECT_EQ(after.bytes(), before.bytes()) << c.key;
    } else {
      EXPECT_EQ(after.Field(c.column, static_cast<int>(c.expected.size())), c.expected) << c.key;
    }
    const std::vector<std::string> events = f.LogEvents();
    if (c.logged.empty()) {
      for (const std::string& e : events) EXPECT_EQ(e.find("Door set UR"), std::string::npos) << c.key;
    } else {
      // back() on an empty list is undefined, so the test has to stop here rather than go on.
      ASSERT_FALSE(events.empty()) << c.key;
      EXPECT_EQ(events.back(), c.logged) << c.key;
    }
  }
}

TEST(DoorResults, TheCallKeepsWhatTheDoorLeftForTheFinalSave) {
  ResultFixture f;
  f.Results("UR(63:24),NEW CITY\r\nSL,+5\r\n");
  ApplyDoorResultFile(f.node);
  const CallerState& caller = f.node.cycle.caller;
  EXPECT_EQ(caller.CityText, "NEW CITY");
  EXPECT_EQ(caller.CallerSecurity, 25);
  EXPECT_TRUE(caller.MainCountersTaken);
  // The end-of-call save writes the door's city and level, not the ones from before it.
  f.node.cycle.core.ResumingSession = false;
  SaveCallerAtLogoff(f.node, true);
  EXPECT_EQ(TrimBlanks(f.Stored().UserRecCity()), "NEW CITY");
  EXPECT_EQ(f.Stored().UserRecSecurity(), 25);
}

// A key without a value at the end of the file does not undo the pair before it, and the file is
// still deleted. Without ResumingSession the file is neither applied nor deleted.
TEST(DoorResults, LoneKeyNoFileAndNotResuming) {
  ResultFixture f;
  f.Results("SL,+5\r\nSL\r\n");
  ApplyDoorResultFile(f.node);
  EXPECT_EQ(f.node.cycle.caller.CallerSecurity, 25);
  EXPECT_FALSE(f.dir.Exists("DOUT1.DEF"));

  ResultFixture none;  // no result file: the record stays as the door found it
  const UserRecord before = none.Stored();
  ApplyDoorResultFile(none.node);
  EXPECT_EQ(none.Stored().bytes(), before.bytes());

  ResultFixture idle;
  idle.node.cycle.core.ResumingSession = false;
  idle.Results("SL,+5\r\n");
  ApplyDoorResultFile(idle.node);
  EXPECT_EQ(idle.node.cycle.caller.CallerSecurity, 20);
  EXPECT_TRUE(idle.dir.Exists("DOUT1.DEF"));
}

}  // namespace
}  // namespace morv
