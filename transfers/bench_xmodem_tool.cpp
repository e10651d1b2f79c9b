// Benchmark of the node's block engines against lrzsz's on the same line: a pseudo-terminal
// is the caller's line; in the node's seat either the node's engine (SendXmodem,
// ReceiveXmodem) or lrzsz's program runs on it, and on the caller's end lrzsz's program runs
// (on a terminal of its own that a pump joins to the line, as a modem would). Each way, Y
// (1024-byte blocks, `sx -k`) and C (Xmodem-CRC, `sx`), with `rx -c` receiving; the line
// delays every passage by a millisecond. Prints KB/s of each run and the CPU seconds per MB
// that the seat's side took.
//
//   bench-xmodem [megabytes [letters]]     (default 4, YC)

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/node.h"
#include "files/directory_listing.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "tests/support/terminal_fixture.h"
#include "transfers/xmodem.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr useconds_t kLatencyMicros = 1000;

double Seconds(const timeval& a, const timeval& b) {
  return static_cast<double>(a.tv_sec + b.tv_sec) + static_cast<double>(a.tv_usec + b.tv_usec) / 1e6;
}

double ThreadCpu() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return Seconds(usage.ru_utime, usage.ru_stime);
}

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 13 + i / 256 + 1) & 0xFF);
  return s;
}

// Starts `argv` in `directory` with the given input and output; -1 when it could not start.
pid_t Start(const std::vector<std::string>& argv, const std::string& directory, int in, int out) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  if (chdir(directory.c_str()) != 0) _exit(127);
  dup2(in, 0);
  dup2(out, 1);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

struct Ended {
  int status = -1;
  double cpu = 0;
};

Ended WaitFor(pid_t pid, int boundSeconds) {
  Ended e;
  const auto until = Clock::now() + std::chrono::seconds(boundSeconds);
  for (;;) {
    int status = 0;
    rusage usage{};
    const pid_t got = wait4(pid, &status, WNOHANG, &usage);
    if (got == pid) {
      e.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      e.cpu = Seconds(usage.ru_utime, usage.ru_stime);
      return e;
    }
    if (Clock::now() > until) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return e;
    }
    usleep(2000);
  }
}

// The line and the caller's end of it.
struct Line {
  int master = -1;
  std::string slaveName;
  int callerMaster = -1;
  int callerSlave = -1;
  int fromCaller[2] = {-1, -1};
  std::atomic<bool> stop{false};
  std::atomic<int64_t> firstByteNanos{0};  // when the first byte crossed, either way
  std::thread pump;

  bool Open() {
    int slave = -1;
    char name[256] = {0};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) return false;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    close(slave);
    slaveName = name;
    if (openpty(&callerMaster, &callerSlave, nullptr, nullptr, nullptr) != 0) return false;
    fcntl(callerMaster, F_SETFD, FD_CLOEXEC);
    if (pipe2(fromCaller, O_CLOEXEC) != 0) return false;
    pump = std::thread([this] {
      char buffer[8192];
      while (!stop) {
        pollfd fds[2] = {{master, POLLIN, 0}, {fromCaller[0], POLLIN, 0}};
        if (poll(fds, 2, 20) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
          if ((fds[i].revents & POLLIN) == 0) continue;
          const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
          // The line takes a millisecond each way. (Unthrottled, a block can reach rx before
          // the input purge rx makes after each ACK: it is lost and costs rx's 5-second
          // time-out, whoever sends.)
          if (n > 0) usleep(kLatencyMicros);
          if (n > 0 && firstByteNanos == 0)
            firstByteNanos = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 Clock::now().time_since_epoch())
                                 .count();
          for (ssize_t done = 0; n > 0 && done < n;) {
            const ssize_t w = write(i == 0 ? callerMaster : master, buffer + done,
                                    static_cast<std::size_t>(n - done));
            if (w <= 0) break;
            done += w;
          }
        }
      }
    });
    return true;
  }
  ~Line() {
    stop = true;
    if (pump.joinable()) pump.join();
    for (int fd : {master, callerMaster, callerSlave, fromCaller[0], fromCaller[1]})
      if (fd >= 0) close(fd);
  }
  pid_t StartCaller(const std::vector<std::string>& argv, const std::string& directory, bool waitForRaw) {
    const pid_t pid = Start(argv, directory, callerSlave, fromCaller[1]);
    for (int i = 0; waitForRaw && i < 300; ++i) {
      termios mode{};
      if (tcgetattr(callerMaster, &mode) == 0 && (mode.c_lflag & ICANON) == 0) break;
      usleep(10000);
    }
    return pid;
  }
  double SinceFirstByte() const {
    const int64_t now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
    return static_cast<double>(now - firstByteNanos) / 1e9;
  }
};

struct Result {
  bool ok = false;
  double seconds = 0;
  double cpu = 0;
  int repeats = -1;  // blocks the node sent again or refused (not known for lrzsz)
};

bool SameUpToPadding(const std::string& got, const std::string& sent) {
  if (got.size() < sent.size() || got.size() - sent.size() >= 1024) return false;
  if (got.compare(0, sent.size(), sent) != 0) return false;
  return got.find_first_not_of('\x1a', sent.size()) == std::string::npos;
}

// The node's engine in the seat. `send` true: the node sends, `rx -c` receives.
Result NodeRun(char letter, bool send, const std::string& data) {
  Result r;
  r.repeats = 0;
  morv::TerminalFixture f;
  Line line;
  if (!line.Open()) return r;
  f.node.platform.console = std::make_unique<morv::FakeConsole>();
  f.node.platform.clock = std::make_unique<morv::SystemClock>();
  auto port = std::make_unique<morv::SerialPort>(line.slaveName);
  port->Open(morv::PortSettings{});
  f.node.platform.port = std::move(port);
  f.node.cycle.core.FileSectionCode = morv::FileResultDone;
  f.node.cycle.terminal.EightBitLine = true;
  f.node.config.KeyboardTimeout = 30;
  morv::SetEngineForLetter(f.node, letter);
  pid_t caller = -1;
  double cpu = 0;
  bool succeeded = false;
  if (send) {
    f.dir.Write("FILE.DAT", data);
    f.node.cycle.terminal.WorkFileName = "FILE.DAT";
    // The node drops what came before its engine started: rx asks after a second.
    caller = line.StartCaller({"rx", "-b", "-q", "-c", "--delay-startup", "1", "GOT.DAT"}, f.dir.path(), false);
    const double before = ThreadCpu();
    morv::SendXmodem(f.node);
    cpu = ThreadCpu() - before;
    succeeded = f.node.cycle.library.transfer.TransferSucceeded;
  } else {
    f.dir.Write("SENT.DAT", data);
    f.node.cycle.terminal.WorkFileName = "NEW.DAT";
    std::vector<std::string> argv{"sx", "-b", "-q"};
    if (letter == 'Y') argv.push_back("-k");
    argv.push_back("SENT.DAT");
    caller = line.StartCaller(argv, f.dir.path(), true);
    const double before = ThreadCpu();
    morv::ReceiveXmodem(f.node);
    cpu = ThreadCpu() - before;
    r.seconds = line.SinceFirstByte();
    succeeded = f.node.cycle.library.transfer.ReceiveSucceeded;
  }
  const Ended ended = WaitFor(caller, send ? 600 : 30);
  if (send) r.seconds = line.SinceFirstByte();
  r.cpu = cpu;
  const std::string local = static_cast<morv::FakeConsole*>(f.node.platform.console.get())->text();
  const std::vector<std::string> words =
      send ? std::vector<std::string>{"retrans"} : std::vector<std::string>{"Error", "Short Blk", "Long Blk", "Timeout"};
  for (const std::string& word : words)
    for (std::size_t at = local.find(word); at != std::string::npos; at = local.find(word, at + 1)) ++r.repeats;
  r.ok = succeeded && (ended.status == 0 || !send) &&
         SameUpToPadding(f.dir.Read(send ? "GOT.DAT" : "NEW.DAT"), data);
  return r;
}

// lrzsz's program in the seat, on the line's terminal.
Result LrzszRun(char letter, bool send, const std::string& data) {
  Result r;
  morv::ScratchDir dir;
  Line line;
  if (!line.Open()) return r;
  const int seat = open(line.slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (seat < 0) return r;
  std::vector<std::string> sx{"sx", "-b", "-q"};
  if (letter == 'Y') sx.push_back("-k");
  sx.push_back("SENT.DAT");
  const std::vector<std::string> rx{"rx", "-b", "-q", "-c", "GOT.DAT"};
  dir.Write("SENT.DAT", data);
  pid_t seated = -1;
  pid_t caller = -1;
  if (send) {
    seated = Start(sx, dir.path(), seat, seat);
    usleep(200000);  // sx's terminal raw before rx asks
    caller = line.StartCaller(rx, dir.path(), false);
  } else {
    caller = line.StartCaller(sx, dir.path(), true);
    seated = Start(rx, dir.path(), seat, seat);
  }
  // The time until the receiver has the file and has ended. (A program ending flushes its
  // terminal: rx in the seat can drop its last ACK that way, and sx then waits on for it.)
  const Ended mine = WaitFor(seated, 600);
  if (!send) r.seconds = line.SinceFirstByte();
  const Ended theirs = WaitFor(caller, send ? 600 : 30);
  if (send) r.seconds = line.SinceFirstByte();
  close(seat);
  r.cpu = mine.cpu;
  r.ok = mine.status == 0 && (theirs.status == 0 || !send) && SameUpToPadding(dir.Read("GOT.DAT"), data);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  const long megabytes = argc > 1 ? std::max(1L, std::strtol(argv[1], nullptr, 10)) : 4;
  const std::string data = Pattern(static_cast<std::size_t>(megabytes) * 1024 * 1024);
  const double mb = static_cast<double>(data.size()) / (1024.0 * 1024.0);
  const double kb = static_cast<double>(data.size()) / 1024.0;
  int status = 0;
  std::printf("%ld MB each way on one pseudo-terminal; the caller's end is lrzsz (rx -c / sx [-k])\n",
              megabytes);
  std::printf("%-8s %-9s %-7s %10s %10s %12s %8s\n", "letter", "way", "seat", "seconds", "KB/s", "CPU s/MB",
              "repeats");
  const std::string letters = argc > 2 ? argv[2] : "YC";
  for (char letter : letters) {
    if (letter != 'Y' && letter != 'C') continue;
    for (bool send : {true, false}) {
      for (bool node : {true, false}) {
        const Result r = node ? NodeRun(letter, send, data) : LrzszRun(letter, send, data);
        std::printf("%-8c %-9s %-7s %10.2f %10.1f %12.3f %8s%s\n", letter, send ? "download" : "upload",
                    node ? "node" : "lrzsz", r.seconds, kb / r.seconds, r.cpu / mb,
                    r.repeats < 0 ? "-" : std::to_string(r.repeats).c_str(), r.ok ? "" : "  FAILED");
        std::fflush(stdout);
        if (!r.ok) status = 1;
      }
    }
  }
  return status;
}
