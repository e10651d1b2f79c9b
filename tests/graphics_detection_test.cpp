// The graphics test against a real terminal emulator: the caller's line is a tmux pane's
// terminal, and tmux itself answers the cursor-position request.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/node.h"
#include "terminal/colours.h"
#include "terminal/serial_line.h"
#include "tests/support/pty_process.h"
#include "tests/support/line_platform.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

TEST(GraphicsDetection, ATerminalEmulatorAnswersTheCursorReport) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  const std::string tmux = "tmux -L morv-graphics-" + std::to_string(getpid()) + " -f /dev/null ";
  // The pane's program never reads, so what the terminal answers reaches the node.
  ASSERT_EQ(std::system((tmux + "new-session -d -x 80 -y 25 'sleep 60'").c_str()), 0);
  std::string tty = CommandOutput(tmux + "display -p -t 0 '#{pane_tty}'");
  while (!tty.empty() && (tty.back() == '\n' || tty.back() == '\r')) tty.pop_back();
  ASSERT_FALSE(tty.empty());

  const ScratchDir dir;
  {
    Node node(LinePlatform(tty, dir.path(), 3000));
    node.config.GraphicsTestWait = 2;
    OpenCallerPort(node, "9600", ",N,8,1");
    DetectGraphics(node);
    EXPECT_TRUE(node.cycle.terminal.GraphicsDetected);
    EXPECT_FALSE(node.cycle.terminal.ColorsOff);
    EXPECT_FALSE(node.cycle.terminal.RipEnabled);
  }
  const std::string screen = CommandOutput(tmux + "capture-pane -p -t 0");
  (void)std::system((tmux + "kill-server >/dev/null 2>&1").c_str());
  EXPECT_NE(screen.find("Testing GRAPHICS, Please Wait..."), std::string::npos) << screen;
  // The terminal takes the RIP query's unfinished sequence to end at the next letter, so an
  // ANSI terminal loses the line's first one.
  EXPECT_NE(screen.find("NSI detected!"), std::string::npos) << screen;
}

}  // namespace
}  // namespace morv
