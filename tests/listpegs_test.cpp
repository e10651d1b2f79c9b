// The tab-file maker run for real in batch mode.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// The program runs inside the scratch directory, so plain file names refer to files there.
// Standard input is /dev/null, so a question would meet end of file and not wait for a key. Error
// text is added to `output` too.
int RunListpegs(const ScratchDir& dir, const std::string& words, std::string& output) {
  const std::string command =
      "cd '" + dir.path() + "' && '" + BuiltProgram("listpegs") + "' " + words + " </dev/null 2>&1";
  int exitCode = -1;
  output += CommandOutput(command, &exitCode);
  return exitCode;
}

// Builds the expected tab from runs of {count, value}, each value as four bytes with the lowest
// first. {3, 1} gives 01 00 00 00 three times, 12 bytes.
std::string Entries(std::initializer_list<std::pair<int, int>> runs) {
  std::string bytes;
  for (const auto& [count, value] : runs) {
    for (int i = 0; i < count; ++i) {
      for (int b = 0; b < 4; ++b) bytes += static_cast<char>((value >> (8 * b)) & 0xFF);
    }
  }
  return bytes;
}

TEST(ListpegsProgram, BatchWritesTheTabOfASortedList) {
  ScratchDir dir;
  // 18-byte index lines: 12 characters of name, 4 of location, CR LF.
  dir.Write("fidx.def",
            "$ONE.TXT       1\r\n"   // 1: $ (entry 3)
            "2FAST.ZIP      1\r\n"   // 2: 2 (entry 6)
            "BBSLIST.TXT    2\r\n"   // 3: B (entry 15)
            "BBSNEWS.TXT    2\r\n"   // 4
            "QMODEM.ZIP     3\r\n"   // 5: Q (entry 30)
            "_README.TXT    1\r\n");  // 6: _ (entry 40)
  std::string output;
  ASSERT_EQ(RunListpegs(dir, "/b", output), 0) << output;
  EXPECT_NE(output.find("Processing file FIDX.DEF  6 \n\nCreated TAB file FIDXT.DEF\n"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("A to abort"), std::string::npos);
  // ! # $ -> 1; 0 1 2 -> 2; 3..B -> 3; C..Q -> 5; R.._ -> 6.
  EXPECT_EQ(dir.Read("FIDXT.DEF"), Entries({{3, 1}, {3, 2}, {9, 3}, {15, 5}, {10, 6}}));
}

TEST(ListpegsProgram, TheSampleTabIsTheOneMadeFromTheSampleIndex) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  const std::string sample = dir.Read("FIDXT.DEF");
  std::string output;
  // The result goes to NEW.TAB, so the sample's own tab is not the file being written.
  ASSERT_EQ(RunListpegs(dir, "/OUT=NEW.TAB /B", output), 0) << output;
  EXPECT_EQ(dir.Read("NEW.TAB"), sample);
  // 40 entries of four bytes.
  EXPECT_EQ(sample.size(), 160u);
}

}  // namespace
}  // namespace morv
