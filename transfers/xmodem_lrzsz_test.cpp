// The node's block engines against lrzsz's Xmodem programs: the node on a pseudo-terminal
// as on a caller's line; the program reads a terminal of its own and writes into a pipe,
// both joined to the line by a pump as a modem would be. (The programs flush their terminal
// as they end, which on a pseudo-terminal can drop a last ACK not yet passed on; a UART
// would have sent it already.)
//
// rx flushes its terminal's input right after each answer it writes (its "C" or NAK, each
// ACK). On a real line the node's next block is still on its way then; through the pump it
// can be there within microseconds, and when rx is held up between its write and its flush
// (a loaded machine) the block is thrown away and rx waits 6 s before it asks again. So the
// pump hands the node's bytes to rx once rx is waiting in its read, as a line's delay would.
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <poll.h>
#include <sys/syscall.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/node.h"
#include "files/directory_listing.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "tests/support/terminal_fixture.h"
#include "transfers/xmodem.h"

namespace morv {
namespace {

// True when `pid` is blocked reading its standard input, or is gone: bytes written to its
// terminal now meet the read, not a flush.
bool ReadingItsInput(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
  std::string number;
  std::string fd;
  if (!(in >> number)) return true;
  return number == std::to_string(SYS_read) && (in >> fd) && fd == "0x0";
}

bool HaveLrzsz() { return ::access("/usr/bin/rx", X_OK) == 0 && ::access("/usr/bin/sx", X_OK) == 0; }

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + i / 256 + 1) & 0xFF);
  return s;
}

struct LrzszLine {
  TerminalFixture f;
  int master = -1;       // the line's far end
  int childMaster = -1;  // the program's terminal
  int childSlave = -1;
  int fromChild[2] = {-1, -1};
  ChildProcess child;
  std::atomic<bool> stop{false};
  std::atomic<pid_t> reader{0};  // a program whose terminal gets the node's bytes only when it reads
  std::thread pump;

  LrzszLine() {
    int slave = -1;
    char name[256] = {0};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) return;
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::close(slave);
    // A real clock for a real peer (the fake console asked the fake clock for the time).
    f.node.platform.console = std::make_unique<FakeConsole>();
    f.node.platform.clock = std::make_unique<SystemClock>();
    auto port = std::make_unique<SerialPort>(name);
    port->Open(PortSettings{});
    f.node.platform.port = std::move(port);
    f.node.cycle.core.FileSectionCode = FileResultDone;
    f.node.cycle.terminal.EightBitLine = true;
    f.node.config.KeyboardTimeout = 30;
  }
  ~LrzszLine() {
    child.Stop();
    stop = true;
    if (pump.joinable()) pump.join();
    if (childMaster >= 0) ::close(childMaster);
    if (childSlave >= 0) ::close(childSlave);
    for (int fd : fromChild) {
      if (fd >= 0) ::close(fd);
    }
    if (master >= 0) ::close(master);
  }
  // `paced`: the node's bytes reach the program's terminal only while it waits in its read.
  bool Run(std::vector<std::string> argv, bool waitForRaw, bool paced = false) {
    char name[256] = {0};
    if (::openpty(&childMaster, &childSlave, name, nullptr, nullptr) != 0) return false;
    ::fcntl(childMaster, F_SETFD, FD_CLOEXEC);
    ::fcntl(childSlave, F_SETFD, FD_CLOEXEC);
    if (::pipe2(fromChild, O_CLOEXEC) != 0) return false;
    pump = std::thread([this] {
      char buffer[4096];
      while (!stop) {
        pollfd fds[2] = {{master, POLLIN, 0}, {fromChild[0], POLLIN, 0}};
        if (::poll(fds, 2, 20) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
          if ((fds[i].revents & POLLIN) == 0) continue;
          const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
          // Bounded: a program busy for longer gets the bytes anyway.
          for (int waited = 0; i == 0 && n > 0 && reader > 0 && waited < 10000 && !stop; ++waited) {
            if (ReadingItsInput(reader)) break;
            ::usleep(500);
          }
          for (ssize_t done = 0; n > 0 && done < n;) {
            const ssize_t w = ::write(i == 0 ? childMaster : master, buffer + done, static_cast<std::size_t>(n - done));
            if (w <= 0) break;
            done += w;
          }
        }
      }
    });
    ChildOptions options;
    options.argv = std::move(argv);
    options.workingDirectory = f.dir.path();
    options.stdinFd = childSlave;
    options.stdoutFd = fromChild[1];
    if (!child.Start(options)) return false;
    if (paced) reader = child.pid();
    // The program is ready once its terminal is raw: what the node sends before then would
    // be dropped with the terminal's cooked input.
    for (int i = 0; waitForRaw && i < 300; ++i) {
      termios mode{};
      if (::tcgetattr(childMaster, &mode) == 0 && (mode.c_lflag & ICANON) == 0) break;
      ::usleep(10000);
    }
    return true;
  }
  int Finish() {
    SystemClock clock;
    child.Wait(clock, 60000);
    return child.end() == ChildEnd::Exited ? child.exitCode() : -1;
  }
  TransferState& x() { return f.node.cycle.library.transfer; }
};

// What arrived equals what was sent, the rest Ctrl-Z padding of the last block.
void ExpectEqualUpToPadding(const std::string& got, const std::string& sent, const std::string& what) {
  ASSERT_GE(got.size(), sent.size()) << what;
  EXPECT_LT(got.size() - sent.size(), 1024u) << what;
  EXPECT_TRUE(got.compare(0, sent.size(), sent) == 0) << what;
  EXPECT_EQ(got.substr(sent.size()), std::string(got.size() - sent.size(), 26)) << what;
}

TEST(XmodemWithLrzsz, NodeSendsToRx) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is not installed";
  struct Case {
    char letter;
    std::vector<std::string> rxOptions;
  } cases[] = {{'X', {}}, {'C', {"-c"}}, {'Y', {"-c"}}, {'C', {"-c", "--errors", "3000"}}};
  for (const Case& c : cases) {
    for (std::size_t size : {std::size_t(1), std::size_t(1000), std::size_t(40 * 1024)}) {
      const std::string what = std::string(1, c.letter) + " " + std::to_string(size) +
                               (c.rxOptions.size() > 1 ? " with errors" : "");
      LrzszLine line;
      ASSERT_GE(line.master, 0);
      const std::string data = Pattern(size);
      line.f.dir.Write("FILE.DAT", data);
      line.f.node.cycle.terminal.WorkFileName = "FILE.DAT";
      SetEngineForLetter(line.f.node, c.letter);
      // rx asks at once; the node drops what came before its engine started.
      std::vector<std::string> argv{"rx", "-b", "-q", "--delay-startup", "1"};
      argv.insert(argv.end(), c.rxOptions.begin(), c.rxOptions.end());
      argv.push_back("GOT.DAT");
      ASSERT_TRUE(line.Run(argv, false, true));
      SendXmodem(line.f.node);
      EXPECT_EQ(line.Finish(), 0) << what;
      EXPECT_TRUE(line.x().TransferSucceeded)
          << what << "\n" << static_cast<FakeConsole*>(line.f.node.platform.console.get())->text();
      ExpectEqualUpToPadding(line.f.dir.Read("GOT.DAT"), data, what);
    }
  }
}

TEST(XmodemWithLrzsz, NodeReceivesFromSx) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is not installed";
  struct Case {
    char letter;
    std::vector<std::string> sxOptions;
  } cases[] = {{'X', {}}, {'C', {}}, {'Y', {"-k"}}, {'C', {"-k"}}};
  for (const Case& c : cases) {
    for (std::size_t size : {std::size_t(1), std::size_t(1000), std::size_t(40 * 1024)}) {
      const std::string what = std::string(1, c.letter) + " " + std::to_string(size) +
                               (c.sxOptions.empty() ? "" : " 1k");
      LrzszLine line;
      ASSERT_GE(line.master, 0);
      const std::string data = Pattern(size);
      line.f.dir.Write("SENT.DAT", data);
      line.f.node.cycle.terminal.WorkFileName = "NEW.DAT";
      SetEngineForLetter(line.f.node, c.letter);
      std::vector<std::string> argv{"sx", "-b", "-q"};
      argv.insert(argv.end(), c.sxOptions.begin(), c.sxOptions.end());
      argv.push_back("SENT.DAT");
      ASSERT_TRUE(line.Run(argv, true));
      ReceiveXmodem(line.f.node);
      EXPECT_EQ(line.Finish(), 0) << what;
      EXPECT_TRUE(line.x().ReceiveSucceeded)
          << what << "\n" << static_cast<FakeConsole*>(line.f.node.platform.console.get())->text();
      ExpectEqualUpToPadding(line.f.dir.Read("NEW.DAT"), data, what);
    }
  }
}

}  // namespace
}  // namespace morv
