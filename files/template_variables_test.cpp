#include "files/template_variables.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

struct TemplateVariablesTest : TerminalFixture, ::testing::Test {
  TemplateVariablesTest() {
    node.config.PortName = "COM2";
    node.config.MacroVariableCount = 12;
    node.config.UploadPath = "C:\\UPLOADS";
    node.cycle.core.PortRateText = "2400";
    node.cycle.core.commandLine.NodeId = "3";
    t().CallerSpeedText = "14400";
    t().ConnectText = "  2400 BPS,N,8,1";
    t().WorkFileName = "C:\\FILES\\GAME.ZIP";
    t().MacroVariables[1] = "JOHNSON";
    t().MacroVariables[10] = "TEN";
    node.cycle.library.UsedProtocolCode = "Z";
    node.cycle.library.BatchDownloadListFile = "NFDN3";
  }
  std::string Expand(std::string text, bool fixedWidth = false) {
    ExpandTemplateVariables(node, text, fixedWidth);
    return text;
  }
};

TEST_F(TemplateVariablesTest, ReplacesEveryKindOfToken) {
  struct Case {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"port [PORT#] speed [BAUD]", "port 2 speed 2400"},
      {"[PORT] [CBAUD] [PARITY] [PROTO] [NODE] [UPDIR]", "COM2 14400 N Z 3 C:\\UPLOADS"},
      {"[PARI] [BAUD ]", "N 2400"},           // a cell's beginning selects its keyword
      {"[1](1:4)", "JOHN"},
      {"[1](5:9)", "JOHNSON"},                // length past the value: the whole value
      {"[1](9:2)", "JOHNSON(9:2)"},           // start past the value: the suffix stays
      {"[1](2)", "JOHNSON(2)"},               // no ":" in the suffix: not a part
      {"[1]x [10]", "JOHNSONx TEN"},
      {"[0] [05] [ 5] [baud] [13] [99999]", "[0] [05] [ 5] [baud] [13] [99999]"},
      {"[      ] [1]", "[      ] JOHNSON"},   // the blank cell is passed over
      {"[AUD ] [1]", "[AUD ] [1]"},           // a match across two cells ends the expansion
      {"open [1", "open [1"},
      {"[FILE]", "C:\\FILES\\GAME.ZIP"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.text), c.expanded) << c.text;
}

TEST_F(TemplateVariablesTest, FileNamesTheBatchListOrTheUploadDirectory) {
  node.cycle.library.BatchTransferActive = true;
  EXPECT_EQ(Expand("[FILE]"), "@NFDN3");
  node.cycle.library.BatchUploadActive = true;
  EXPECT_EQ(Expand("[FILE]"), "C:\\UPLOADS\\");
  node.cycle.library.BidirectionalProtocol = true;
  EXPECT_EQ(Expand("[FILE]"), "@NFDN3");
}

TEST_F(TemplateVariablesTest, FixedWidthKeepsTheLineLength) {
  EXPECT_EQ(Expand("id [NODE]|", true), "id 3     |");
  t().MacroVariables[2] = "";
  EXPECT_EQ(Expand("a[2]b", false), "ab");
  EXPECT_EQ(Expand("a[2]b", true), "a   b");
  // A longer value runs over what follows and stops at the end of the line.
  EXPECT_EQ(Expand("[1]ab", true), "JOHNS");
}

TEST_F(TemplateVariablesTest, InsertedValuesAreNotScannedAgain) {
  t().MacroVariables[2] = "node [NODE]";
  EXPECT_EQ(Expand("[2] [NODE]"), "node [NODE] 3");
  t().MacroVariables[1] = "[1]";
  EXPECT_EQ(Expand("x[1]y"), "x[1]y");
  t().MacroVariables[1] = "[FILE]";
  EXPECT_EQ(Expand("[1]", true), "[FI");
  // A longer value runs over the token after it, which is then no token.
  EXPECT_EQ(Expand("[1]  [NODE]", true), "[FILE]NODE]");
}

}  // namespace
}  // namespace morv
