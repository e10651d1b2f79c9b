// glimp as the caller and the sysop meet it: the real program, the caller on a
// pseudo-terminal mapped as COM1, the sysop's screen another pseudo-terminal or tmux.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// The caller's end of the line: the master of a pseudo-terminal whose slave glimp opens.
class CallerLine {
 public:
  CallerLine() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    grantpt(master_);
    unlockpt(master_);
    path_ = ptsname(master_);
  }
  ~CallerLine() { Hang(); }
  const std::string& path() const { return path_; }
  void Type(const std::string& text) { ASSERT_EQ(write(master_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  // Reads until the text shows (after `from`) or 10 s pass.
  bool WaitFor(const std::string& text, std::size_t from = 0) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen_.find(text, from) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) return false;
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) seen_.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return true;
  }
  const std::string& seen() const { return seen_; }
  void Hang() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string path_;
  std::string seen_;
};

std::string SampleFile(const std::string& relative) {
  const char* source = std::getenv("MORV_SOURCE");
  std::ifstream in(std::string(source ? source : "..") + "/sample/" + relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A board directory with the sample's viewer files; COM1 is the caller's line and the
// viewer drives it itself ("fossil" off).
void SetUpBoard(const ScratchDir& dir, const std::string& com1) {
  dir.Write("DRIVES.MAP", "C: .\nCOM1: " + com1 + "\n");
  std::string config = SampleFile("glimp.cfg");
  config.replace(config.find("fossil=1"), 8, "fossil=0");
  dir.Write("glimp.cfg", config);
  dir.Write("GLIMP/SAMPLE.ZIP", SampleFile("GLIMP/SAMPLE.ZIP"));
}

bool WorkDirectoryEmpty(const ScratchDir& dir) {
  std::error_code error;
  return std::filesystem::is_empty(dir / "G$P_VIEW.VUE", error) && !error;
}

TEST(GlimpDoor, CallerListsViewsSearchesAndQuits) {
  ScratchDir dir;
  CallerLine caller;
  SetUpBoard(dir, caller.path());
  PtyProcess glimp(BuiltProgram("glimp"), {"GLIMP\\SAMPLE.ZIP", "-p1"}, dir.path());
  ASSERT_TRUE(caller.WaitFor("[Main - 60 min left] <L,#,?=Help,[Enter]=Exit> ")) << caller.seen();
  EXPECT_NE(caller.seen().find("  1)      2410  2026-01-15 12:00   README.TXT\n\r"), std::string::npos);
  caller.Type("1\r");
  ASSERT_TRUE(caller.WaitFor("[List - 60 min left 39% done]"));
  caller.Type("S\rtreasure\r");
  ASSERT_TRUE(caller.WaitFor("Found!!\n\r\n\rLine 45")) << caller.seen();
  ASSERT_TRUE(caller.WaitFor("Done viewing README.TXT."));
  std::size_t at = caller.seen().find("Done viewing README.TXT.");
  ASSERT_TRUE(caller.WaitFor("[Main - ", at));
  caller.Type("Q\r");
  ASSERT_TRUE(caller.WaitFor("\n\rThanks for using Glimp!\n\r"));
  EXPECT_EQ(glimp.WaitExit(10000), 0);
  EXPECT_TRUE(WorkDirectoryEmpty(dir));
  // The sysop's screen showed the same, with the status line.
  EXPECT_NE(glimp.Output().find("Thanks for using Glimp!"), std::string::npos);
  EXPECT_NE(glimp.Output().find(" File: GLIMP\\SAMPLE.ZIP"), std::string::npos);
}

TEST(GlimpDoor, CallerHangingUpEndsTheViewer) {
  ScratchDir dir;
  CallerLine caller;
  SetUpBoard(dir, caller.path());
  PtyProcess glimp(BuiltProgram("glimp"), {"GLIMP\\SAMPLE.ZIP", "-p1"}, dir.path());
  ASSERT_TRUE(caller.WaitFor("Viewing SAMPLE.ZIP..."));
  caller.Hang();
  EXPECT_EQ(glimp.WaitExit(10000), 0);
  EXPECT_TRUE(WorkDirectoryEmpty(dir));
}

TEST(GlimpDoor, LineHandedOverAsStandardInputAndOutput) {
  // As the node starts a door: the caller's line is the viewer's standard input and output
  // ("fossil"), and with no other terminal for the sysop the local screen stays silent.
  ScratchDir dir;
  dir.Write("glimp.cfg", SampleFile("glimp.cfg"));
  dir.Write("GLIMP/SAMPLE.LZH", SampleFile("GLIMP/SAMPLE.LZH"));
  PtyProcess glimp(BuiltProgram("glimp"), {"GLIMP\\SAMPLE.LZH", "-p1", "-wNODE1"}, dir.path());
  ASSERT_TRUE(glimp.WaitFor("[Main - 60 min left] <L,#,?=Help,[Enter]=Exit> ", 10000)) << glimp.Output();
  glimp.Type("1\r");
  ASSERT_TRUE(glimp.WaitFor("This text came out of an LZH archive.", 10000));
  ASSERT_TRUE(glimp.WaitFor("Done viewing", 10000));
  std::size_t at = glimp.Output().find("Done viewing");
  ASSERT_TRUE(glimp.WaitFor("[Main - ", 10000, at));
  glimp.Type("\r");
  ASSERT_TRUE(glimp.WaitFor("Thanks for using Glimp!", 10000));
  EXPECT_EQ(glimp.WaitExit(10000), 0);
  EXPECT_EQ(glimp.Output().find(" File: "), std::string::npos);  // no status line on the line
  std::error_code error;
  EXPECT_TRUE(std::filesystem::is_empty(dir / "NODE1", error) && !error);
}

TEST(GlimpDoor, StatusLineOnRow24OfTheSysopsScreen) {
  if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
  ScratchDir dir;
  dir.Write("glimp.cfg", SampleFile("glimp.cfg"));
  dir.Write("GLIMP.TXT", SampleFile("GLIMP/GLIMP.TXT"));
  const std::string socket = "morv-glimp-" + std::to_string(getpid());
  const std::string tmux = "tmux -L " + socket + " -f /dev/null ";
  const std::string command = "cd '" + dir.path() + "' && '" + BuiltProgram("glimp") + "' GLIMP.TXT -p0";
  ASSERT_EQ(std::system((tmux + "new-session -d -x 80 -y 25 \"" + command + "\"").c_str()), 0);
  std::vector<std::string> rows;
  for (int tries = 0; tries < 500; ++tries) {
    rows.clear();
    FILE* pipe = popen((tmux + "capture-pane -p -t 0").c_str(), "r");
    char line[512];
    while (pipe && fgets(line, sizeof line, pipe)) rows.push_back(line);
    if (pipe) pclose(pipe);
    if (rows.size() >= 24 && rows[22].find("[List - ") == 0) break;
    usleep(20000);
  }
  (void)std::system((tmux + "send-keys -t 0 q Enter").c_str());
  usleep(200000);
  (void)std::system((tmux + "kill-server >/dev/null 2>&1").c_str());
  ASSERT_GE(rows.size(), 24u);
  EXPECT_EQ(rows[22].find("[List - 60 min left"), 0u) << rows[22];
  EXPECT_EQ(rows[23].find(" File: GLIMP.TXT                       Port:  0  Remain: "), 0u) << rows[23];
}

}  // namespace
}  // namespace morv
