// scripted-modem: a Hayes-style modem on the master side of a pseudo-terminal, for tests.
//
// The node opens the slave side as its serial line. The test drives the modem through
// standard input, one command a line, and reads what happened on standard output, one event
// a line. Bytes in both are escaped (\r, \n, \\, \xHH) so that every line stays one line.
//
//   scripted-modem [--link PATH] [--echo]
//
// --link keeps a symbolic link at PATH pointing at the current slave device; the node's
// DOS name map points COMn at that path. A hang-up closes the pseudo-terminal and opens a
// new one behind the same link, so the node can wait for the next call.
//
// Commands (standard input):
//   RING [n]          send n RING lines (default 1), counting them in register S1
//   RINGRESET         the ring sequence ended: S1 := 0
//   ANSWER <bytes>    what the modem sends on answering (default "\r\nCONNECT 2400\r\n")
//   SEND <bytes>      send bytes down the line (in either mode)
//   CARRIER ON|OFF    raise or drop carrier detect without changing the mode
//   ECHO ON|OFF       echo commands as a modem in E1 does
//   HANGUP            drop carrier and close the line, with a new line behind the link;
//                     back in command mode
//   QUIT              close the line and end
//   RUN [FLIP=n] [DIR=path] <program> <args>
//                     runs a caller-side program until it ends: it reads a terminal of its
//                     own and writes into a pipe (transfer programs flush their terminal as
//                     they end, which would drop a last byte not yet passed on), both joined
//                     to the line; FLIP=n inverts the n-th byte (1-based) the program sends
//                     towards the node; DIR=path is its working directory. Answered with
//                     "RAN <exit status>" (-1 when it could not start or was killed)
// Each command is acknowledged with "OK <command word>" once it has been carried out.
//
// Events (standard output):
//   READY <path>      a line is ready for the node (the link, or the slave device)
//   OPENED            the node opened the line
//   CMD <bytes>       a command line the node sent in command mode (without its CR)
//   CONNECTED         the modem answered; carrier detect is up; bytes are data from now on
//   DATA <bytes>      bytes the node sent while online
//   DTRDROP           the node closed the line (dropped DTR): the call, if any, is over
//   ERROR <text>
//
// In command mode every line that begins with "AT" is answered: "A" right after "AT"
// answers the call, "S1?" reports the ring count as three digits, "Z" clears the count,
// anything else gets "OK". Lines that do not begin with "AT" are ignored (reported as CMD).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pty_lines.h"
#include "tests/support/line_escape.h"
#include "tests/support/reading_input.h"

namespace {

std::string Escape(std::string_view bytes) { return morv::EscapeLineBytes(bytes); }

std::string Unescape(std::string_view text) { return morv::UnescapeLineBytes(text); }

void Event(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

class Modem {
 public:
  Modem(std::string link, bool echo) : link_(std::move(link)), echo_(echo) {}

  bool OpenLine() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      Event(std::string("ERROR cannot open a pseudo-terminal: ") + std::strerror(errno));
      return false;
    }
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    const char* slave = ptsname(master_);
    if (slave == nullptr) return false;
    slavePath_ = slave;
    // Raw from the start, so nothing is echoed or changed before the node sets the line.
    // Opening and closing the slave once also puts the master in its "no one holds the
    // line" state, which the node's first open then ends.
    int fd = open(slave, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
      termios raw{};
      if (tcgetattr(fd, &raw) == 0) {
        cfmakeraw(&raw);
        raw.c_cflag |= CLOCAL | CREAD;
        tcsetattr(fd, TCSANOW, &raw);
      }
      close(fd);
    }
    lineHeld_ = false;
    online_ = false;
    commandLine_.clear();
    SetLines();
    if (!link_.empty()) {
      std::string temporary = link_ + ".new";
      unlink(temporary.c_str());
      if (symlink(slave, temporary.c_str()) != 0 || rename(temporary.c_str(), link_.c_str()) != 0) {
        Event(std::string("ERROR cannot link ") + link_ + ": " + std::strerror(errno));
        return false;
      }
    }
    Event("READY " + (link_.empty() ? slavePath_ : link_));
    return true;
  }

  void CloseLine() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  int Run() {
    if (!OpenLine()) return 1;
    std::string control;
    for (;;) {
      // While no one holds the line the master reports a hang-up on every poll, so it is
      // looked at again on a short timer instead of being polled.
      pollfd fds[2] = {{0, POLLIN, 0}, {lineHeld_ ? master_ : -1, POLLIN, 0}};
      int ready = poll(fds, 2, lineHeld_ ? -1 : 20);
      if (ready < 0 && errno != EINTR) return 1;
      if (fds[0].revents & (POLLIN | POLLHUP)) {
        char buffer[512];
        ssize_t n = read(0, buffer, sizeof buffer);
        if (n <= 0) return 0;  // the test is gone
        control.append(buffer, static_cast<std::size_t>(n));
        std::size_t end;
        while ((end = control.find('\n')) != std::string::npos) {
          std::string line = control.substr(0, end);
          control.erase(0, end + 1);
          if (!line.empty() && line.back() == '\r') line.pop_back();
          if (!Control(line)) return 0;
        }
      }
      if (lineHeld_) {
        if (fds[1].revents & POLLIN) ReadLine();
        if (fds[1].revents & POLLHUP) LineDropped();
      } else if (master_ >= 0 && !MasterHungUp()) {
        lineHeld_ = true;
        Event("OPENED");
      }
    }
  }

 private:
  bool MasterHungUp() {
    pollfd fd{master_, POLLIN, 0};
    return poll(&fd, 1, 0) > 0 && (fd.revents & POLLHUP) != 0;
  }

  void SetLines() { morv::SetPtyModemLines(master_, {carrier_, false}); }

  void Send(std::string_view bytes) {
    while (!bytes.empty() && master_ >= 0) {
      ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        Event(std::string("ERROR write: ") + std::strerror(errno));
        return;
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  void ReadLine() {
    char buffer[512];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return;  // EIO: the slave side closed; the hang-up is seen next
    std::string_view bytes(buffer, static_cast<std::size_t>(n));
    if (online_) {
      Event("DATA " + Escape(bytes));
      return;
    }
    for (char c : bytes) {
      if (echo_) Send(std::string_view(&c, 1));
      if (c == '\r') {
        CommandLine(commandLine_);
        commandLine_.clear();
      } else if (c != '\n' && commandLine_.size() < 256) {
        commandLine_ += c;
      }
    }
  }

  void CommandLine(const std::string& line) {
    if (line.empty()) return;
    Event("CMD " + Escape(line));
    std::string command = Upper(line);
    if (command.compare(0, 2, "AT") != 0) return;
    if (command.size() > 2 && command[2] == 'A') {
      carrier_ = true;
      SetLines();
      online_ = true;
      Send(answer_);
      Event("CONNECTED");
      return;
    }
    if (command.find("S1?") != std::string::npos) {
      char reply[32];
      std::snprintf(reply, sizeof reply, "\r\n%03d\r\n\r\nOK\r\n", rings_ % 1000);
      Send(reply);
      return;
    }
    if (command.compare(0, 3, "ATZ") == 0) rings_ = 0;
    Send("\r\nOK\r\n");
  }

  void LineDropped() {
    // Take the data the node sent before it let go. Only what is there already, and only
    // while online: a node that drops DTR only briefly may have opened the line again and
    // sent its next commands, which are read as commands once the line is seen held again.
    while (online_) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 0) <= 0 || (fd.revents & POLLIN) == 0) break;
      char buffer[512];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      Event("DATA " + Escape(std::string_view(buffer, static_cast<std::size_t>(n))));
    }
    lineHeld_ = false;
    online_ = false;
    carrier_ = false;
    commandLine_.clear();
    SetLines();
    Event("DTRDROP");
  }

  bool Control(const std::string& line) {
    std::size_t blank = line.find(' ');
    std::string word = Upper(line.substr(0, blank));
    std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (word.empty()) return true;
    if (word == "RING") {
      int count = rest.empty() ? 1 : std::atoi(rest.c_str());
      for (int i = 0; i < count; ++i) {
        ++rings_;
        Send("\r\nRING\r\n");
      }
    } else if (word == "RINGRESET") {
      rings_ = 0;
    } else if (word == "ANSWER") {
      answer_ = Unescape(rest);
    } else if (word == "SEND") {
      Send(Unescape(rest));
    } else if (word == "CARRIER") {
      carrier_ = Upper(rest) == "ON";
      SetLines();
    } else if (word == "ECHO") {
      echo_ = Upper(rest) == "ON";
    } else if (word == "HANGUP") {
      carrier_ = false;
      online_ = false;
      rings_ = 0;
      if (master_ >= 0) SetLines();
      // The new line stands behind the link before the old one closes, so a node that
      // opens the link again after the hang-up always finds a line there.
      int old = master_;
      master_ = -1;
      bool opened = OpenLine();
      if (old >= 0) close(old);
      if (!opened) return false;
    } else if (word == "RUN") {
      Event("RAN " + std::to_string(RunProgram(rest)));
      return true;
    } else if (word == "QUIT") {
      CloseLine();
      if (!link_.empty()) unlink(link_.c_str());
      Event("OK QUIT");
      return false;
    } else {
      Event("ERROR unknown command " + word);
      return true;
    }
    Event("OK " + word);
    return true;
  }

  // The program runs on a pseudo-terminal of its own (transfer programs want a terminal);
  // the modem carries the bytes between it and the line.
  int RunProgram(const std::string& rest) {
    std::vector<std::string> args;
    long flip = 0;
    std::size_t at = 0;
    while (at < rest.size()) {
      std::size_t end = rest.find(' ', at);
      if (end == std::string::npos) end = rest.size();
      if (end > at) args.push_back(rest.substr(at, end - at));
      at = end + 1;
    }
    std::string directory;
    while (!args.empty() && (args[0].compare(0, 5, "FLIP=") == 0 || args[0].compare(0, 4, "DIR=") == 0)) {
      if (args[0][0] == 'F') flip = std::atol(args[0].c_str() + 5);
      else directory = args[0].substr(4);
      args.erase(args.begin());
    }
    if (args.empty() || master_ < 0) return -1;
    int child = posix_openpt(O_RDWR | O_NOCTTY);
    if (child < 0 || grantpt(child) != 0 || unlockpt(child) != 0) return -1;
    fcntl(child, F_SETFD, FD_CLOEXEC);
    const std::string slave = ptsname(child);
    int output[2];
    if (pipe(output) != 0) return -1;
    fcntl(output[0], F_SETFD, FD_CLOEXEC);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
      setsid();
      if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
      int fd = open(slave.c_str(), O_RDWR);
      if (fd < 0) _exit(127);
      termios raw{};
      if (tcgetattr(fd, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
      }
      dup2(fd, 0);
      dup2(output[1], 1);
      close(output[1]);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, 2);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execvp(argv[0], argv.data());
      _exit(127);
    }
    close(output[1]);
    // lrzsz's Xmodem and Ymodem receivers throw away what arrives between an answer and
    // their flush after it: they get the node's bytes only while they read, as on a line.
    const std::string program = args[0].substr(args[0].rfind('/') == std::string::npos ? 0 : args[0].rfind('/') + 1);
    const bool paced = program == "rx" || program == "rb";
    long sentToNode = 0;
    int status = -1;
    bool exited = false;
    for (;;) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {output[0], POLLIN, 0}};
      poll(fds, 2, 50);
      char buffer[4096];
      if (fds[0].revents & POLLIN) {
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0 && exited) {
          // The program has ended: what the node sends now is for the caller's screen.
          Event("DATA " + Escape(std::string_view(buffer, static_cast<std::size_t>(n))));
        } else if (n > 0) {
          if (paced) morv::WaitUntilReading(pid);
          for (ssize_t done = 0; done < n;) {
            ssize_t w = write(child, buffer + done, static_cast<std::size_t>(n - done));
            if (w <= 0) break;
            done += w;
          }
        }
      }
      bool childOutput = false;
      if (fds[1].revents & POLLIN) {
        ssize_t n = read(output[0], buffer, sizeof buffer);
        if (n > 0) {
          childOutput = true;
          for (ssize_t i = 0; i < n; ++i) {
            if (++sentToNode == flip) buffer[i] = static_cast<char>(~buffer[i]);
          }
          Send(std::string_view(buffer, static_cast<std::size_t>(n)));
        }
      }
      if (!exited) {
        int st = 0;
        if (waitpid(pid, &st, WNOHANG) == pid) {
          exited = true;
          status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        }
      } else if (!childOutput) {
        break;  // ended and everything it wrote is on the line
      }
      if (fds[0].revents & POLLHUP) {
        // The node let go of the line: the program's caller is gone.
        kill(pid, SIGKILL);
        int st = 0;
        waitpid(pid, &st, 0);
        status = -1;
        break;
      }
    }
    close(child);
    close(output[0]);
    return status;
  }

  std::string link_;
  bool echo_ = false;
  int master_ = -1;
  std::string slavePath_;
  bool lineHeld_ = false;
  bool online_ = false;
  bool carrier_ = false;
  int rings_ = 0;
  std::string answer_ = "\r\nCONNECT 2400\r\n";
  std::string commandLine_;
};

}  // namespace

int main(int argc, char** argv) {
  std::string link;
  bool echo = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--link" && i + 1 < argc) {
      link = argv[++i];
    } else if (arg == "--echo") {
      echo = true;
    } else {
      std::fprintf(stderr, "usage: scripted-modem [--link PATH] [--echo]\n");
      return 2;
    }
  }
  return Modem(link, echo).Run();
}
