// The configuration converter on a real terminal emulator (tmux): its frame, its message row,
// the typed answers, and the file it writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// A screen row as characters (UTF-8 sequences taken whole), so that columns count right.
using ScreenRow = std::vector<std::string>;

ScreenRow Characters(const std::string& line) {
  ScreenRow row;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t n = 1;
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0xF0) n = 4;
    else if (c >= 0xE0) n = 3;
    else if (c >= 0xC0) n = 2;
    row.push_back(line.substr(i, n));
    i += n;
  }
  return row;
}

// The text of a row from a column (1-based) on, `width` characters.
std::string At(const ScreenRow& row, int column, int width) {
  std::string text;
  for (int c = column; c < column + width; ++c) {
    text += c - 1 < static_cast<int>(row.size()) ? row[c - 1] : " ";
  }
  return text;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The converter in a tmux pane of 80 x 25 in a scratch board directory. The pane stays
// after the program ends, so that its last screen can be read.
class ConverterPane {
 public:
  explicit ConverterPane(const std::string& words) {
    dir_.Write("tmux.conf", "set -g remain-on-exit on\nset -g history-limit 200\n");
    std::string old = "\"17.3C\"";
    for (int i = 2; i <= 315; ++i) old += std::string(i % 20 == 0 ? "\r\n" : ",") + "0";
    dir_.Write("OLD.DEF", old + "\r\n");
    tmux_ = "tmux -u -L morv-defshift-" + std::to_string(getpid()) + " -f '" + dir_ / "tmux.conf" + "' ";
    started_ = std::system((tmux_ + "new-session -d -x 80 -y 25 -c '" + dir_.path() + "' '" +
                            BuiltProgram("defshift") + words + "'")
                               .c_str()) == 0;
  }
  ~ConverterPane() { (void)std::system((tmux_ + "kill-server >/dev/null 2>&1").c_str()); }

  bool started() const { return started_; }
  void Keys(const std::string& keys) {
    (void)std::system((tmux_ + "send-keys -t 0 " + keys).c_str());
  }
  // Waits until the text shows; then the frame's rows, row 1 first (lines that the program's
  // last line end scrolled away are taken from the history).
  std::vector<ScreenRow> WaitFor(const std::string& text) {
    std::string pane;
    for (int tries = 0; tries < 600; ++tries) {  // the program writes at its own pace
      pane = CommandOutput(tmux_ + "capture-pane -p -S -30 -t 0");
      if (pane.find(text) != std::string::npos) break;
      usleep(20000);
    }
    std::vector<ScreenRow> rows;
    std::size_t start = 0;
    bool inFrame = false;
    for (std::size_t end; (end = pane.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = pane.substr(start, end - start);
      if (!inFrame && line.rfind("    \u2554", 0) != 0) continue;  // the frame's top
      if (!inFrame) rows.clear();
      inFrame = true;
      rows.push_back(Characters(line));
    }
    rows.resize(25);
    return rows;
  }
  std::string File(const std::string& name) const { return dir_.Read(name); }

 private:
  ScratchDir dir_;
  std::string tmux_;
  bool started_ = false;
};

void ExpectFrame(const std::vector<ScreenRow>& rows) {
  EXPECT_EQ(At(rows[0], 1, 73), "    \u2554" + Repeat("\u2550", 67) + "\u2557");
  for (int r = 2; r <= 17; ++r) {
    EXPECT_EQ(At(rows[r - 1], 5, 1), "\u2551") << "row " << r;
    EXPECT_EQ(At(rows[r - 1], 73, 1), "\u2551") << "row " << r;
  }
  EXPECT_EQ(At(rows[17], 1, 73), "    \u255a" + Repeat("\u2550", 67) + "\u255d");
  EXPECT_EQ(At(rows[1], 7, 57), "           MORV-PC VERSION 17.4  CONFIGURATION CONVERSION");
}

void ExpectNewFile(const std::string& bytes) {
  ASSERT_EQ(bytes.substr(0, 14), "\"17.4\",\"0\",\"0\"");
  int lines = 0;
  for (std::size_t at = 0; (at = bytes.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  EXPECT_EQ(lines, 14);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  EXPECT_EQ(bytes.find('\n'), bytes.find("\r\n") + 1);
}

bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

TEST(ConverterScreen, AskedOnTheScreen) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ConverterPane pane("");
  ASSERT_TRUE(pane.started());

  std::vector<ScreenRow> rows = pane.WaitFor("Press any key to continue");
  ExpectFrame(rows);
  // 25 characters centred on column 40: from column 27.
  EXPECT_EQ(At(rows[16], 6, 67), Repeat(" ", 21) + "Press any key to continue" + Repeat(" ", 21));

  pane.Keys("x");
  rows = pane.WaitFor("Enter the name of your existing");
  EXPECT_EQ(At(rows[3], 12, 19), "Name of INPUT FILE:");
  EXPECT_EQ(At(rows[16], 11, 58), "Enter the name of your existing MORV-PC CONFIGURATION FILE");
  pane.Keys("old.def Enter");
  pane.Keys("17.1 Enter");  // refused: asked again
  pane.Keys("17.3c Enter new.def Enter");
  rows = pane.WaitFor("Is everything correct");
  EXPECT_EQ(At(rows[3], 32, 8), "old.def ");
  EXPECT_EQ(At(rows[4], 32, 6), "17.3c ");
  EXPECT_EQ(At(rows[5], 32, 8), "new.def ");
  pane.Keys("Y Enter");
  rows = pane.WaitFor("FINISHED.");
  ExpectFrame(rows);
  EXPECT_EQ(At(rows[7], 9, 33), "Is everything correct (Y or N)? Y");
  EXPECT_EQ(At(rows[9], 9, 16), "READING DATA....");
  EXPECT_EQ(At(rows[10], 9, 18), "CONVERTING DATA...");
  EXPECT_EQ(At(rows[11], 9, 15), "WRITING DATA...");
  EXPECT_EQ(At(rows[12], 9, 9), "FINISHED.");
  ExpectNewFile(pane.File("NEW.DEF"));
}

TEST(ConverterScreen, FromTheCommandLine) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  ConverterPane pane(" old.def 17.3c NEW.DEF");
  ASSERT_TRUE(pane.started());
  // The notice stays a few seconds, then the words are shown for the confirmation.
  std::vector<ScreenRow> rows = pane.WaitFor("Is everything correct");
  ExpectFrame(rows);
  EXPECT_EQ(At(rows[3], 12, 27), "Name of INPUT FILE: OLD.DEF");
  EXPECT_EQ(At(rows[4], 9, 28), "Version of INPUT FILE: 17.3C");
  EXPECT_EQ(At(rows[5], 11, 28), "Name of OUTPUT file: NEW.DEF");
  EXPECT_EQ(At(rows[16], 6, 67), Repeat(" ", 67));
  pane.Keys("y Enter");
  rows = pane.WaitFor("FINISHED.");
  EXPECT_EQ(At(rows[12], 9, 9), "FINISHED.");
  ExpectNewFile(pane.File("NEW.DEF"));
}

}  // namespace
}  // namespace morv
