/*
 * Drives the console through a real terminal in both directions: what it writes is drained from
 * the master side, and key bytes typed there must come back from ReadKey. In the terminal tests
 * the Pty is built before the console and so outlives it, which keeps the slave open for reading
 * its mode after the console is gone. The last test swaps in a pipe, where the console must stay
 * inactive and write nothing.
 */
#include "platform/terminal_console.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace morv {
namespace {

// A real pseudo-terminal: the console on its slave side, the test on the master side.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave can be opened only after grantpt and unlockpt. On failure slave stays -1, which
    // the tests check before they build a console.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  }
  ~Pty() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  // Everything the console wrote so far.
  std::string Drain() {
    std::string out;
    char buffer[4096];
    pollfd p{master, POLLIN, 0};
    // Ends after 50 ms without new bytes, so draining a silent terminal returns an empty string
    // instead of blocking.
    while (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
  }
  // A failed ASSERT leaves only this method, and the test goes on. It also needs a function that
  // returns void.
  void Type(const std::string& bytes) { ASSERT_EQ(write(master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
  termios Mode() const {
    termios mode{};
    tcgetattr(slave, &mode);
    return mode;
  }
};

// Reads keys until one comes, for at most about a second of real time.
std::string NextKey(TerminalConsole& console) {
  for (int i = 0; i < 100; ++i) {
    std::string key = console.ReadKey();
    if (!key.empty()) return key;
    usleep(10000);
  }
  return {};
}

TEST(TerminalConsole, SetsUpTheWindowAndGivesTheTerminalBack) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  const termios before = pty.Mode();
  // Echo must be on at the start, or finding it off later would prove nothing. A failed tcgetattr
  // leaves the mode zeroed and stops the test here too.
  ASSERT_TRUE(before.c_lflag & ECHO);
  {
    TerminalConsole console(pty.slave, pty.slave);
    ASSERT_TRUE(console.active());
    const termios raw = pty.Mode();
    EXPECT_FALSE(raw.c_lflag & (ECHO | ICANON));
    // Ctrl-C alone stops the node; quit and suspend are plain keys.
    EXPECT_TRUE(raw.c_lflag & ISIG);
    EXPECT_EQ(raw.c_cc[VINTR], 3);
    EXPECT_EQ(raw.c_cc[VQUIT], _POSIX_VDISABLE);
    EXPECT_EQ(raw.c_cc[VSUSP], _POSIX_VDISABLE);
    EXPECT_FALSE(raw.c_iflag & (IXON | ICRNL));
    // Taking the setup bytes out now leaves only the later writes for the next Drain.
    std::string setup = pty.Drain();
    EXPECT_NE(setup.find("\x1b[1;24r"), std::string::npos);
    EXPECT_EQ(console.CursorRow(), 24);

    console.WriteStatusLine("\x1b[1;36;44mNode 1\x1b[K");
    console.Write("\x1b[31mHello\xb3\x1b]0;title\x07");
    std::string out = pty.Drain();
    EXPECT_NE(out.find("\x1b[25;1H\x1b[0m\x1b[1;36;44mNode 1\x1b[0K"), std::string::npos);
    EXPECT_NE(out.find("\x1b[31mHello\xe2\x94\x82"), std::string::npos);
    EXPECT_EQ(out.find("title"), std::string::npos);
    // From column 1, five letters and one line glyph fill six cells, which puts the cursor on
    // column 7; the colour and title sequences take no cells.
    EXPECT_EQ(console.CursorColumn(), 7);
  }
  // The console was destroyed at the end of the inner block, so this is the mode it restored.
  const termios after = pty.Mode();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_NE(pty.Drain().find("\x1b[r"), std::string::npos);
}

TEST(TerminalConsole, StatusLineOnAnEarlierRowShortensTheWindow) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  TerminalConsole console(pty.slave, pty.slave, 24);
  EXPECT_EQ(console.statusRow(), 24);
  std::string setup = pty.Drain();
  EXPECT_NE(setup.find("\x1b[1;23r"), std::string::npos);
  EXPECT_EQ(console.CursorRow(), 23);
  console.WriteStatusLine("Glimp");
  EXPECT_NE(pty.Drain().find("\x1b[24;1H\x1b[0mGlimp"), std::string::npos);
  // Scrolling and cursor moves stay inside rows 1-23: the status row is never written over.
  console.Write("a\nb\n\x1b[30;1Hc");
  // Row 30 is asked for, but the window ends at row 23, so the cursor is held there.
  EXPECT_EQ(console.CursorRow(), 23);
  console.Clear();
  std::string cleared = pty.Drain();
  EXPECT_NE(cleared.find("\x1b[23;1H\x1b[2K"), std::string::npos);
  EXPECT_EQ(cleared.find("\x1b[24;1H"), std::string::npos);
}

TEST(TerminalConsole, ReadsKeysInPcForm) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  TerminalConsole console(pty.slave, pty.slave);
  pty.Drain();
  pty.Type("\x1bOP");
  // An extended key is two bytes, a zero byte and a code. The zero is built by count because a
  // "\0" literal would convert to an empty string.
  EXPECT_EQ(NextKey(console), std::string(1, '\0') + char(59));
  // The "a" directly behind the sequence shows that one ReadKey takes one key and keeps the rest
  // for the next call.
  pty.Type("\x1b[21;3~a");
  EXPECT_EQ(NextKey(console), std::string(1, '\0') + char(113));
  EXPECT_EQ(NextKey(console), "a");
  pty.Type("\x1b[12;40R\x1b]11;rgb:0/0/0\x07q");  // terminal answers, then a key
  EXPECT_EQ(NextKey(console), "q");
  pty.Type("\x1b");  // a lone Esc comes out after the short wait
  EXPECT_EQ(NextKey(console), "\x1b");
  EXPECT_EQ(console.ReadKey(), "");
}

TEST(TerminalConsole, SilentWithoutATerminal) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  {
    TerminalConsole console(fds[0], fds[1]);
    EXPECT_FALSE(console.active());
    console.Write("text");
    console.WriteStatusLine("status");
    console.Clear();
    EXPECT_EQ(console.ReadKey(), "");
  }
  // With the write end closed, an empty pipe reads as end of file (0) instead of blocking; a stray
  // byte from the console would give 1.
  close(fds[1]);
  char c;
  EXPECT_EQ(read(fds[0], &c, 1), 0);  // nothing was written
  close(fds[0]);
}

}  // namespace
}  // namespace morv
