/*
 * Checks the command tail parser against a table of tails and the values each must produce. Every
 * row starts from a fresh value set holding a given earlier configuration name, is parsed once and
 * is then compared field by field. The rows cover the named and positional switch forms, the
 * whole-word rule and node numbers outside the range.
 */
#include "core/command_line.h"

#include <gtest/gtest.h>

namespace morv {
namespace {

// One row: the tail, the configuration name held before the parse, then the expected results. A
// previousName of "X" shows that the name was replaced, since no row expects "X" back.
struct Case {
  const char* tail;
  const char* previousName;
  // The node number plus one, so tail "3" expects 4; a tail without a usable number expects 2.
  int record;
  const char* nodeText;
  const char* suffix;
  const char* configName;
  bool debug, local;
  const char* minutes;
  const char* speed;
  const char* connect;
  const char* callerSpeed;
};

TEST(ParseCommandLine, Table) {
  const Case cases[] = {
      {"", "MORV1.DEF", 2, "1", "", "MORV1.DEF", false, false, "", "", "", ""},
      {"", "MORV-PC.DEF", 2, "1", "", "MORV-PC.DEF", false, false, "", "", "", ""},
      {"3", "MORV-PC.DEF", 4, "3", "3", "MORV3.DEF", false, false, "", "", "", ""},
      {"3 c:\\board\\node.def", "X", 4, "3", "3", "C:\\BOARD\\NODE.DEF", false, false, "", "", "",
       ""},
      {"12 A.DEF", "X", 13, "12", "12", "MORV12.DEF", false, false, "", "", "", ""},
      {"1 LOCAL DEBUG", "X", 2, "1", "", "MORV1.DEF", true, true, "", "", "", ""},
      {"2/45/9600/CONNECT 9600/9600", "X", 3, "2", "2", "MORV2.DEF", false, false, "45", "9600",
       "CONNECT 9600", "9600"},
      {"2 /T:30/B:9600/C:2400/R:/CONNECT 2400/", "X", 3, "2", "2", "MORV2.DEF", false, false,
       "30", "9600", "CONNECT 2400", "2400"},
      // Without /R: the switches are read by position: the minutes text keeps its letters.
      {"2 /T:30/B:9600/C:2400", "X", 3, "2", "2", "MORV2.DEF", false, false, "T:30", "B:9600",
       "C:2400", ""},
      {"1 /T:2000", "X", 2, "1", "", "MORV1.DEF", false, false, "T:2000", "", "", ""},
      {"1 /T:2000/R:/CONNECT/", "X", 2, "1", "", "MORV1.DEF", false, false, "2000", "",
       "CONNECT", ""},
      // The words count only on their own: a path that holds them changes nothing.
      {"3 C:\\LOCAL\\DEBUG.DEF", "X", 4, "3", "3", "C:\\LOCAL\\DEBUG.DEF", false, false, "", "",
       "", ""},
      {"0", "MORV-PC.DEF", 2, "1", "", "MORV-PC.DEF", false, false, "", "", "", ""},
      {"40000", "X", 2, "1", "", "MORV1.DEF", false, false, "", "", "", ""},
  };
  for (const Case& c : cases) {
    // Puts the tail into each failure message, as the expectations below do not name their row.
    SCOPED_TRACE(c.tail);
    // A new object per row keeps one row's name and switch texts from reaching the next.
    CommandLineValues v;
    v.NodeConfigName = c.previousName;
    ParseCommandLine(c.tail, v);
    EXPECT_EQ(v.NodeRecordNumber, c.record);
    EXPECT_EQ(v.NodeText, c.nodeText);
    EXPECT_EQ(v.NodeSuffix, c.suffix);
    EXPECT_EQ(v.NodeConfigName, c.configName);
    // Both names are held to the same expected text, also when the earlier name is kept.
    EXPECT_EQ(v.NodeOwnConfigName, c.configName);
    EXPECT_EQ(v.DebugMode, c.debug);
    EXPECT_EQ(v.LocalWord, c.local);
    EXPECT_EQ(v.HandedOverMinutesText, c.minutes);
    EXPECT_EQ(v.HandedOverSpeedText, c.speed);
    EXPECT_EQ(v.HandedOverConnectText, c.connect);
    EXPECT_EQ(v.CallerSpeedText, c.callerSpeed);
  }
}

}  // namespace
}  // namespace morv
