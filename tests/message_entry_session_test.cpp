// Writing messages on the sample board through the node program, started for real on a
// pseudo-terminal: a new caller enters a message to the sysop, reads it back and replies
// to it with a quote; the messages lie in the message file afterwards.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {


std::string Plain(const std::string& screen) {
  return std::regex_replace(screen, std::regex("\x1b\\[[0-9;]*[A-Za-z]"), "");
}

void Play(PtyProcess& node, const SessionScript& script) {
  std::size_t mark = 0;
  for (const auto& [prompt, reply] : script) {
    ASSERT_TRUE(node.WaitFor(prompt, 20000, mark))
        << "no \"" << prompt << "\":\n" << Plain(node.Output());
    mark = node.Output().size();
    node.Type(reply + "\r");
  }
}

TEST(MessageEntrySession, EnterReadAndReplyWithAQuote) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
  SessionScript script = NewCallerLogon();
  const SessionScript writing = {
              {"MAIN command", "e"},
              {"or name (2 Char. Min.)", "s"},
              {"Carbon copy to another (Y,[N])", ""},
              {"Subject", "board hours"},
              {" 1: ", "When is the board open on weekends? I would like to call late at night, after ten."},
              {" 3: ", ""},
              {"Edit Sub-function", "s"},
              {"Make msg", "u"},
              {"MAIN command", "r 6"},
              {"R)ply", "r"},
              {"Quote", "y"},
              {"Really send this to YOURSELF", "y"},
              {": ", "Answering myself."},
              {": ", ""},
              {"Edit Sub-function", "l"},
              {"Edit Sub-function", "s"},
              {"Make msg", ""},
              {"R)ply", "q"},
              {"text, [Q]uit)", "q"},
              {"MAIN command", "g"},
              {"Enter Choice", "g"}};
  script.insert(script.end(), writing.begin(), writing.end());
  Play(node, script);
  EXPECT_EQ(node.WaitExit(20000), 0) << Plain(node.Output());
  const std::string screen = Plain(node.Output());
  EXPECT_NE(screen.find("Adding new msg # 6"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Adding new msg # 7"), std::string::npos) << screen;
  // Typing past the margin carried the last word to the next line.
  EXPECT_NE(screen.find(" 2: after ten."), std::string::npos) << screen;
  // The list shows the quoted lines with the initials.
  EXPECT_NE(screen.find("JR> When is the board open"), std::string::npos) << screen;
  const std::string file = dir.Read("MESSAGES");
  EXPECT_NE(file.find("JANE ROE"), std::string::npos);
  EXPECT_NE(file.find("(R)BOARD HOURS"), std::string::npos);
  EXPECT_NE(file.find("Answering myself."), std::string::npos);
}

}  // namespace
}  // namespace morv
