// The node program's downloads at the local console on the sample board: a block protocol
// has no line to run on; an ASCII download types the file and ends with Ctrl-Z.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

TEST(TransferSession, LocalDownloads) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
  SessionScript script = NewCallerLogon();
  script.insert(script.end(), {
      {"MAIN command", "f"},
      {"FILE command", "d modems.txt x"},
      {"FILE command", "d games.zip a"},
      {"FILE command", "d modems.txt a"},
      {"AutoLogOff command", ""},
      {"Press Any Key to start", " "},
      {"FILE command", "g"},
      {"Enter Choice", "g"}});
  std::string missed;
  ASSERT_TRUE(PlaySession(node, script, missed)) << "no \"" << missed << "\":\n" << PlainScreen(node.Output());
  EXPECT_EQ(node.WaitExit(20000), 0) << PlainScreen(node.Output());
  const std::string screen = PlainScreen(node.Output());
  EXPECT_NE(screen.find("Protocol not available in local mode"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Switch to a non-ascii protocol"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Download successful!"), std::string::npos) << screen;
  const std::string log = dir.Read("CALLERS");
  EXPECT_NE(log.find("MODEMS.TXT Downloaded at"), std::string::npos);
}

}  // namespace
}  // namespace morv
