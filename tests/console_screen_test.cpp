// The node's console on a real terminal emulator (tmux): rows 1-24 scroll, row 25 stays.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/pty_process.h"

namespace {

std::vector<std::string> Rows(const std::string& pane) {
  std::vector<std::string> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = pane.find('\n', start)) != std::string::npos; start = end + 1) {
    rows.push_back(pane.substr(start, end - start));
  }
  return rows;
}

TEST(ConsoleScreen, StatusRowStaysWhileTheWindowScrolls) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const char* build = std::getenv("MORV_BUILD");
  ASSERT_NE(build, nullptr);
  const std::string program = std::string(build) + "/console_screen_demo";
  const std::string socket = "morv-console-" + std::to_string(getpid());
  const std::string tmux = "tmux -L " + socket + " -f /dev/null ";
  ASSERT_EQ(std::system((tmux + "new-session -d -x 80 -y 25 '" + program + "'").c_str()), 0);

  std::vector<std::string> rows;
  for (int tries = 0; tries < 500; ++tries) {  // the program starts and writes at its pace
    rows = Rows(morv::CommandOutput(tmux + "capture-pane -p -t 0"));
    if (rows.size() >= 25 && rows[23].rfind("done", 0) == 0) break;
    usleep(20000);
  }
  (void)std::system((tmux + "send-keys -t 0 q").c_str());
  (void)std::system((tmux + "kill-server >/dev/null 2>&1").c_str());

  ASSERT_GE(rows.size(), 25u);
  EXPECT_EQ(rows[24].substr(0, 18), "STATUS LINE ROW 25");
  // Rows 1-23 hold the last 23 lines, row 24 the text after them.
  for (int r = 0; r < 23; ++r) EXPECT_EQ(rows[r], "line " + std::to_string(38 + r)) << "row " << r + 1;
  EXPECT_EQ(rows[23], "done");
}

}  // namespace
