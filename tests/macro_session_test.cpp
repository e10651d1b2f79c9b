// Macros on the real node program at its local console on a copy of the sample board: the
// guest book typed at the MAIN prompt asks its questions, appends the answers and pages its
// listing with the continue prompt.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/config_values.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

TEST(MacroSession, TheGuestBookAsksAppendsAndLists) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
  SessionScript script = NewCallerLogon();
  // The rating is asked twice because 11 is outside 1 to 10: the macro refuses it and repeats the
  // question, and 9 is then accepted.
  script.insert(script.end(), {
      {"MAIN command", "zguest"},
      {"Your name?", "Pat Smith"},
      {"Where are you calling from?", "Ogdenville"},
      {"Rate this board from 1 to 10?", "11"},
      {"Rate this board from 1 to 10?", "9"},
      {"More", ""},
      {"More", ""},
      {"More", ""},
      {"MAIN command", "g"},
      {"Enter Choice", "g"}});
  std::string missed;
  ASSERT_TRUE(PlaySession(node, script, missed)) << "no \"" << missed << "\":\n" << PlainScreen(node.Output());
  EXPECT_EQ(node.WaitExit(20000), 0) << PlainScreen(node.Output());
  const std::string out = PlainScreen(node.Output());
  EXPECT_NE(out.find("Welcome to the guest book, Jane!"), std::string::npos) << out;
  EXPECT_NE(out.find("Invalid answer <11>"), std::string::npos);
  EXPECT_NE(out.find("Night Owl from Springfield gave it 10"), std::string::npos);
  EXPECT_NE(out.find("Pat Smith from Ogdenville gave it 9"), std::string::npos);
  // Comparing the whole file shows that the two earlier entries are kept, that the new one is
  // added at the end, and that the refused 11 was not stored.
  EXPECT_EQ(dir.Read("GUESTS.CSV"),
            "\"Night Owl\",\"Springfield\",10\r\n\"Jane Roe\",\"Shelbyville\",8\r\n"
            "\"Pat Smith\",\"Ogdenville\",9\r\n");
}

// A new caller's logon up to the MAIN prompt.
void LogOn(PtyProcess& node, const std::string& name, std::size_t& mark) {
  std::string missed;
  ASSERT_TRUE(PlaySession(node, NewCallerLogon(name), missed)) << "no \"" << missed << "\":\n"
                                                               << PlainScreen(node.Output());
  ASSERT_TRUE(node.WaitFor("MAIN command", 20000, node.Output().size() - 1));
  // Moves past the prompt just seen, so that a later wait for "MAIN command" is met only by a new
  // prompt, after the macro has run.
  mark = node.Output().size();
}

TEST(MacroSession, TwoNodesAppendingAtOnceLoseNoLine) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  // Node 2 gets the same settings as node 1 under its own file name.
  dir.Write("MORV2.DEF", dir.Read("MORV1.DEF"));
  // Each node appends 300 lines in one block, under the append lock.
  std::string flood = "0\r\n{>> C:\\FLOOD.TXT\r\n";
  // [NODE] is filled in by the node that runs the macro, so one macro file gives lines that tell
  // the two writers apart.
  for (int i = 1; i <= 300; ++i) flood += "node [NODE] line " + std::to_string(i) + "\r\n";
  flood += "{END\r\n{M@\r\n";
  dir.Write("ZFLOOD.MCR", flood);
  PtyProcess one(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
  std::size_t markOne = 0;
  LogOn(one, "jane roe", markOne);
  PtyProcess two(BuiltProgram("morv-pc"), {"2", "LOCAL"}, dir.path());
  std::size_t markTwo = 0;
  LogOn(two, "john doe", markTwo);
  // Both macros are started before either is waited for; otherwise the first block would be
  // finished before the second began.
  one.Type("zflood\r");
  two.Type("zflood\r");
  ASSERT_TRUE(one.WaitFor("MAIN command", 20000, markOne)) << PlainScreen(one.Output().substr(markOne));
  ASSERT_TRUE(two.WaitFor("MAIN command", 20000, markTwo)) << PlainScreen(two.Output().substr(markTwo));
  for (PtyProcess* node : {&one, &two}) {
    node->Type("g\r");
    ASSERT_TRUE(node->WaitFor("Enter Choice", 20000, 0));
    node->Type("g\r");
    EXPECT_EQ(node->WaitExit(20000), 0);
  }
  const std::string text = dir.Read("FLOOD.TXT");
  // The next line number expected from each node, indexed by node number; slot 0 is only a filler.
  std::vector<int> next = {0, 1, 1};
  std::size_t lines = 0;
  int changes = 0, last = 0;
  for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    const std::string line = text.substr(start, end - start);
    // rfind with position 0 tests the beginning of the line only. A line that starts with neither
    // node's text gives 0 and fails the next check.
    const int node = line.rfind("node 1 ", 0) == 0 ? 1 : line.rfind("node 2 ", 0) == 0 ? 2 : 0;
    ASSERT_NE(node, 0) << "a torn line: " << line;
    // A lost, repeated or reordered line shows here, since each node's numbers must run 1, 2, 3
    // without a gap.
    EXPECT_EQ(line, "node " + std::to_string(node) + " line " + std::to_string(next[node]));
    ++next[node];
    ++lines;
    if (node != last) ++changes;
    last = node;
  }
  EXPECT_EQ(lines, 600u);
  // One past the last line: the counter starts at 1 and 300 lines were seen.
  EXPECT_EQ(next[1], 301);
  EXPECT_EQ(next[2], 301);
  // The first line counts as a change too, because last starts at 0. Two whole blocks therefore
  // give 2, while a block split by the other node's lines gives at least 3.
  EXPECT_EQ(changes, 2) << "each block whole: the append lock keeps the other node out";
}

}  // namespace
}  // namespace morv
