#include "callers/operator_chat.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/node.h"
#include "core/time_accounting.h"
#include "platform/cp437.h"
#include "tests/support/logon_fixture.h"

namespace morv {
namespace {

std::string Capture(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The 25 rows a terminal emulator (tmux, 80 x 25) shows after it was sent `bytes`, each
// row as CP437 bytes padded to 80 columns, so that a column is a byte.
std::vector<std::string> ScreenAfter(const std::string& bytes, const std::string& directory) {
  const std::string file = directory + "/screen.bin";
  FILE* out = fopen(file.c_str(), "wb");
  const std::string utf8 = Cp437ToUtf8(bytes, ControlBytes::kKeep);
  fwrite(utf8.data(), 1, utf8.size(), out);
  fclose(out);
  const std::string socket = "morv-chat-" + std::to_string(getpid());
  const std::string tmux = "tmux -L " + socket + " -f /dev/null ";
  std::vector<std::string> rows;
  if (std::system((tmux + "new-session -d -x 80 -y 25 'cat " + file + "; touch " + file +
                   ".done; sleep 60'").c_str()) != 0) {
    return rows;
  }
  for (int tries = 0; tries < 500 && access((file + ".done").c_str(), F_OK) != 0; ++tries) usleep(10000);
  usleep(50000);
  const std::string pane = Capture(tmux + "capture-pane -p -N -t 0");
  (void)std::system((tmux + "kill-server >/dev/null 2>&1").c_str());
  unlink((file + ".done").c_str());
  std::size_t start = 0;
  for (std::size_t end; (end = pane.find('\n', start)) != std::string::npos; start = end + 1) {
    rows.push_back(Utf8ToCp437(pane.substr(start, end - start)));
  }
  rows.resize(25);
  for (std::string& row : rows) row.resize(80, ' ');
  return rows;
}

// Columns `from`..`to` (1-based) of a row.
std::string Columns(const std::string& row, int from, int to) {
  return row.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

std::string Repeat(int count, char c) { return std::string(static_cast<std::size_t>(count), c); }

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

struct ChatTest : ::testing::Test, LogonFixture {
  ChatTest() {
    node.config.BoardName = "TEST BOARD";
    node.config.LocalScreenAnsi = -1;
    CallerState& caller = node.cycle.caller;
    caller.CallerName = "ANN LEE";
    caller.CallerFirstName = "ANN";
    node.cycle.terminal.GraphicsMode = 2;
    node.config.SessionMinutes = 60;
    SaveConfiguredTimeLimits(node);
    StartSessionClock(node);
    RecomputeSessionMinutes(node);
  }
  // A sysop key and caller bytes, each a little after the one before.
  void Sysop(const std::string& keys) {
    for (char c : keys) console->QueueKeyAt(At(when += 20), std::string(1, c));
  }
  void Caller(const std::string& bytes) {
    for (char c : bytes) port->QueueInputAt(At(when += 20), std::string(1, c));
  }
  double TimeLeft() { return node.cycle.core.SessionAllowedSeconds - SessionSeconds(node); }
  int64_t when = 0;
};

TEST_F(ChatTest, TheSplitScreenOnATerminal) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  // Each half wraps a word that would pass its last column, with the part drawn erased.
  Caller(Repeat(35, 'x') + " wrapword");
  Sysop(Repeat(35, 'y') + " sysopword");
  // Enter starts a line; backspace at a half's first column does nothing; a blank typed in
  // the last column starts a line and is not drawn.
  Sysop("\r\b" + Repeat(37, 'b') + " after");
  // A word of 38 characters takes the whole line; the next character starts another.
  Caller("\r" + Repeat(38, 'z') + "q");
  // Backspace rubs out.
  Caller("ab\bc");
  Sysop("\x1b");
  ClearChatScreen(node);
  DrawChatFrame(node);
  RunChatLoop(node);
  ASSERT_FALSE(node.gone());
  const std::vector<std::string> screen = ScreenAfter(port->output(), dir.path());
  ASSERT_EQ(screen.size(), 25u);
  const char shade = static_cast<char>(177);
  // The frame: title, board name centred on column 40, the separator, the names on row 24.
  EXPECT_EQ(Columns(screen[0], 1, 12), "Tattlo v1.5\xe1");
  EXPECT_EQ(Columns(screen[0], 13, 29), Repeat(17, shade));
  EXPECT_EQ(Columns(screen[0], 30, 49), " >>> TEST BOARD <<< ");
  EXPECT_EQ(Columns(screen[0], 50, 80), Repeat(29, shade) + "  ");
  for (int row = 2; row <= 23; ++row) EXPECT_EQ(screen[row - 1][39], '\xba') << "row " << row;
  // "JANE DOE" (8) at (40 - 8) / 2 = 16; "ANN LEE" (7) at 33 / 2 + 40 = 56.5, so 56.
  EXPECT_EQ(screen[23], Repeat(15, shade) + "JANE DOE" + Repeat(32, shade) + "ANN LEE" +
                            Repeat(16, shade) + "  ");
  // The sysop's half.
  EXPECT_EQ(Columns(screen[1], 1, 39), "Hi, ANN.  Go Ahead..." + Repeat(18, ' '));
  EXPECT_EQ(Columns(screen[3], 1, 39), Repeat(35, 'y') + Repeat(4, ' '));
  EXPECT_EQ(Columns(screen[4], 1, 39), "sysopword" + Repeat(30, ' '));
  EXPECT_EQ(Columns(screen[5], 1, 39), Repeat(37, 'b') + "  ");
  EXPECT_EQ(Columns(screen[6], 1, 39), "after" + Repeat(34, ' '));
  // The caller's half.
  EXPECT_EQ(Columns(screen[1], 41, 80), " " + Repeat(35, 'x') + Repeat(4, ' '));
  EXPECT_EQ(Columns(screen[2], 41, 80), " wrapword" + Repeat(31, ' '));
  EXPECT_EQ(Columns(screen[3], 41, 80), " " + Repeat(38, 'z') + " ");
  EXPECT_EQ(Columns(screen[4], 41, 80), " qac" + Repeat(36, ' '));
  EXPECT_EQ(screen[7], Repeat(39, ' ') + "\xba" + Repeat(40, ' '));
}

TEST_F(ChatTest, EachHalfClearsTheZoneAheadOfIt) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  // The sysop starts on row 4, the caller on row 2: both fill their half to row 23, start
  // again on row 2 (the upper zone cleared) and reach row 12 (the lower zone cleared).
  for (int i = 0; i < 20; ++i) Sysop("a\r");
  for (int i = 0; i < 22; ++i) Caller("c\r");
  for (int i = 0; i < 10; ++i) Sysop("b\r");
  for (int i = 0; i < 10; ++i) Caller("d\r");
  Sysop("\x1b");
  ClearChatScreen(node);
  DrawChatFrame(node);
  RunChatLoop(node);
  const std::vector<std::string> screen = ScreenAfter(port->output(), dir.path());
  ASSERT_EQ(screen.size(), 25u);
  for (int row = 2; row <= 23; ++row) {
    SCOPED_TRACE(row);
    const std::string& line = screen[row - 1];
    EXPECT_EQ(Columns(line, 1, 39), (row <= 11 ? "b" : " ") + Repeat(38, ' '));
    EXPECT_EQ(Columns(line, 40, 80), "\xba " + std::string(row <= 11 ? "d" : " ") + Repeat(38, ' '));
  }
  // Before the lower zones were cleared, they held the first round.
  const std::string& sent = port->output();
  EXPECT_NE(sent.find("\x1b[23;1Ha"), std::string::npos);
  EXPECT_NE(sent.find("\x1b[23;42Hc"), std::string::npos);
}

TEST_F(ChatTest, TheChatTimeIsGivenBackOnceAlsoForAChatInsideIt) {
  const double before = TimeLeft();
  // A ten-minute chat; the sysop's chat key two minutes in opens another for three minutes.
  console->QueueKeyAt(At(120000), std::string(1, '\0') + char(68));  // F10
  console->QueueKeyAt(At(300000), "\x1b");
  console->QueueKeyAt(At(600000), "\x1b");
  node.cycle.terminal.TypeAhead.clear();
  RunOperatorChat(node, ChatMode::SplitScreen);
  EXPECT_FALSE(node.gone());
  EXPECT_GE(Elapsed(), 600000);
  EXPECT_NEAR(TimeLeft(), before, 0.5);
  EXPECT_EQ(node.cycle.caller.ChatDepth, 0);
  EXPECT_FALSE(node.cycle.terminal.ChatActive);
  EXPECT_EQ(Count(port->output(), ChatOverText), 2);

  // A chat on its own.
  const double again = TimeLeft();
  console->QueueKeyAt(At(Elapsed() + 600000), "\x1b");
  RunOperatorChat(node, ChatMode::SplitScreen);
  EXPECT_NEAR(TimeLeft(), again, 0.5);
}

TEST_F(ChatTest, TheLineChatEndsAfterTheLineInProgressAndKeepsTheMessage) {
  // A chat opened while a message is typed.
  std::vector<std::string>& lines = node.cycle.messages.MessageLines;
  const std::vector<std::string> message = {"first line of a message", "second line", "third"};
  lines = message;
  node.cycle.terminal.NodeEchoes = true;
  // The caller types a line whose last word passes column 72 and wraps; the next line starts
  // with it, gets " and", then the sysop's Esc ends the chat.
  const std::string first = "hello sysop, this line is long enough for its last word to go" + Repeat(3, '.');
  ASSERT_EQ(first.size(), 64u);
  Caller(first + " wrapped and");
  Sysop("\x1b");
  RunOperatorChat(node, ChatMode::Line);
  ASSERT_FALSE(node.gone());
  EXPECT_EQ(lines, message);
  EXPECT_EQ(node.cycle.terminal.KeyPressed, "");
  const std::string sent = port->output();
  const std::string rubOut = Repeat(8, '\b') + Repeat(8, ' ');  // the word and its blank
  const std::size_t wrapped = sent.find(first + " wrapped" + rubOut);
  ASSERT_NE(wrapped, std::string::npos) << "the carried word is rubbed out at the line's end";
  const std::size_t next = sent.find("wrapped and", wrapped + first.size() + 1);
  ASSERT_NE(next, std::string::npos) << "the next line starts with the carried word";
  EXPECT_LT(next, sent.find(ChatOverText));
  EXPECT_NE(sent.find(std::string(ChatOverText) + "\r\n\r\n"), std::string::npos);
}

TEST_F(ChatTest, AQuietLineChatGoesOnWithoutATimeOut) {
  node.cycle.terminal.NodeEchoes = true;
  // 60 columns, a silence of twice the keyboard time-out, then a word that passes column 72
  // of the same line and wraps.
  Caller(Repeat(60, 'a'));
  when += 2 * 300 * 1000;
  Caller(" wrapword123");
  Sysop("\x1b");
  RunOperatorChat(node, ChatMode::Line);
  ASSERT_FALSE(node.gone());
  EXPECT_NE(port->output().find("wrapword123" + Repeat(12, '\b') + Repeat(12, ' ')), std::string::npos)
      << port->output();
  EXPECT_FALSE(node.cycle.terminal.ShortDeadlinePending) << "the next prompt keeps its full time";
}

TEST_F(ChatTest, TheAnsweredPageChoosesItsChat) {
  struct Row {
    bool detected;
    int16_t graphics;
    bool forceLine;
    int16_t localAnsi;
    bool split;
  };
  for (const Row& row : {Row{true, 0, false, -1, true}, Row{false, 2, false, -1, true},
                         Row{false, 1, false, -1, false}, Row{true, 2, true, -1, false},
                         Row{true, 2, false, 0, false}}) {
    SCOPED_TRACE(std::to_string(row.detected) + " " + std::to_string(row.graphics) + " " +
                 std::to_string(row.forceLine) + " " + std::to_string(row.localAnsi));
    node.cycle.terminal.GraphicsDetected = row.detected;
    node.cycle.terminal.GraphicsMode = row.graphics;
    node.cycle.core.ForceLineChat = row.forceLine;
    node.config.LocalScreenAnsi = row.localAnsi;
    console->QueueKeyAt(Elapsed() + start + 1000, "\x1b");
    EXPECT_EQ(RunPageChatEntry(node), Entry::CommandLoopTop);
    const std::string sent = port->TakeOutput();
    EXPECT_EQ(sent.find("Tattlo") != std::string::npos, row.split);
    EXPECT_EQ(sent.find("SysOp in!  ANN, this is JANE DOE, go ahead!") != std::string::npos, !row.split);
    EXPECT_NE(sent.find(ChatOverText), std::string::npos);
    console->TakeText();
    while (!console->ReadKey().empty()) {
    }
  }
}

TEST_F(ChatTest, ALostCallerEndsTheChat) {
  const double before = TimeLeft();
  port->DropCarrierAt(At(60000));
  RunOperatorChat(node, ChatMode::SplitScreen);
  EXPECT_TRUE(node.gone());
  EXPECT_NEAR(TimeLeft(), before, 0.5) << "the time is given back all the same";
  EXPECT_FALSE(node.cycle.terminal.ChatActive);
}

TEST_F(ChatTest, ACallersSequencesPassTheFilter) {
  Caller("a\x1b[31mb\x1b]0;title\x07" "c\x1b[6nd");
  Sysop("\x1b");
  RunChatLoop(node);
  const std::string sent = port->output();
  EXPECT_NE(sent.find("\x1b[31m"), std::string::npos) << "a colour passes";
  EXPECT_EQ(sent.find("title"), std::string::npos);
  EXPECT_EQ(sent.find("\x1b]"), std::string::npos);
  EXPECT_EQ(sent.find("\x1b[6n"), std::string::npos);
  EXPECT_EQ(node.cycle.caller.CallerChat.Column, 46) << "a, b, c and d took a column each";
}

}  // namespace
}  // namespace morv
