#include "platform/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <linux/close_range.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

namespace morv {

namespace {

// What the child does between fork and exec: only async-signal-safe calls. Reports errno
// through `report` when something fails, then ends.
[[noreturn]] void BecomeChild(const ChildOptions& options, char* const* argv, int report) {
  auto fail = [report]() {
    int error = errno;
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
  };
  if (options.newSession) {
    if (setsid() < 0) fail();
  } else {
    setpgid(0, 0);
  }

  // Signals the parent ignores or blocks would stay ignored across exec.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  for (int s : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTTOU, SIGTTIN}) {
    signal(s, SIG_DFL);
  }

  if (!options.workingDirectory.empty() && chdir(options.workingDirectory.c_str()) != 0) fail();

  // Move every source out of the way first, so that handing fd 1 to 0 and 0 to 1 works.
  const int wanted[3] = {options.stdinFd, options.stdoutFd, options.stderrFd};
  int source[3];
  for (int i = 0; i < 3; ++i) {
    if (wanted[i] == ChildOptions::Inherit) {
      source[i] = -1;
      continue;
    }
    int from = wanted[i] >= 0 ? wanted[i] : open("/dev/null", i == 0 ? O_RDONLY : O_WRONLY);
    if (from < 0) fail();
    source[i] = fcntl(from, F_DUPFD, 10);
    if (source[i] < 0) fail();
  }
  for (int i = 0; i < 3; ++i) {
    if (source[i] >= 0 && dup2(source[i], i) < 0) fail();
  }
  // Neither step is fatal: a line that is no terminal (a test's pipe) still carries a child.
  if (options.newSession) {
    ioctl(0, TIOCSCTTY, 0);
  } else if (options.foregroundTerminal && isatty(0)) {
    // A background group asking for the terminal is stopped by SIGTTOU unless it blocks it.
    sigset_t ttou;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, nullptr);
    tcsetpgrp(0, getpgrp());
    sigprocmask(SIG_UNBLOCK, &ttou, nullptr);
  }

  if (options.fileSizeLimit > 0) {
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    rlim_t wantedLimit = static_cast<rlim_t>(options.fileSizeLimit);
    if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max > wantedLimit) limit.rlim_max = wantedLimit;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) fail();
  }

  // No descriptor of ours beyond the three reaches the program, whatever its flags.
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != report) close(fd);
    }
  }
  execvp(argv[0], argv);
  fail();
  _exit(127);
}

int64_t RealMillis() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

std::vector<std::string> ShellCommand(std::string_view command) {
  return {"/bin/sh", "-c", std::string(command)};
}

std::string ShellQuote(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  quoted += '\'';
  return quoted;
}

ChildProcess::~ChildProcess() {
  if (running()) Stop();
  CloseWatch();
}

void ChildProcess::CloseWatch() {
  if (pidFd_ >= 0) close(pidFd_);
  pidFd_ = -1;
}

bool ChildProcess::Start(const ChildOptions& options) {
  if (running()) Stop();
  CloseWatch();
  pid_ = -1;
  exitCode_ = 0;
  end_ = ChildEnd::NotStarted;
  if (options.argv.empty()) {
    exitCode_ = EINVAL;
    return false;
  }
  std::vector<char*> argv;
  for (const std::string& a : options.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    exitCode_ = errno;
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) {
    exitCode_ = errno;
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (pid == 0) {
    close(report[0]);
    BecomeChild(options, argv.data(), report[1]);
  }
  close(report[1]);
  // Also here, so that a Stop right after Start reaches the group (a session leader has its
  // group already, and must not be given one before its setsid).
  if (!options.newSession) setpgid(pid, pid);
  int error = 0;
  ssize_t n;
  do {
    n = read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  close(report[0]);
  pid_ = pid;
  if (n == static_cast<ssize_t>(sizeof error)) {
    // The exec failed: the child has ended already.
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    exitCode_ = error;
    end_ = ChildEnd::NotStarted;
    return false;
  }
  end_ = ChildEnd::Running;
  pidFd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return true;
}

void ChildProcess::Reaped(int status) {
  if (WIFEXITED(status)) {
    exitCode_ = WEXITSTATUS(status);
    // A shell reports a command that a signal ended as 128 + the signal.
    end_ = exitCode_ == 128 + SIGXFSZ ? ChildEnd::FileTooBig : ChildEnd::Exited;
  } else if (WIFSIGNALED(status)) {
    exitCode_ = WTERMSIG(status);
    end_ = exitCode_ == SIGXFSZ ? ChildEnd::FileTooBig : ChildEnd::Signalled;
  }
  // What the child left running in its group (a background job of a shell line) ends with
  // it; the group's number stays reserved while any member lives, so this reaches no other.
  kill(-pid_, SIGKILL);
  CloseWatch();
}

bool ChildProcess::Poll(int timeoutMillis) {
  if (!running()) return true;
  const int64_t deadline = RealMillis() + std::max(timeoutMillis, 0);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      Reaped(status);
      return true;
    }
    if (r < 0 && errno != EINTR) {
      // Someone else reaped it (SIGCHLD set to be ignored): it has ended all the same.
      end_ = ChildEnd::Exited;
      exitCode_ = 0;
      CloseWatch();
      return true;
    }
    const int64_t left = deadline - RealMillis();
    if (left <= 0) return false;
    if (pidFd_ >= 0) {
      pollfd p{pidFd_, POLLIN, 0};
      poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 1000)));
    } else {
      timespec pause{0, std::min<int64_t>(left, 20) * 1000000L};
      nanosleep(&pause, nullptr);
    }
  }
}

void ChildProcess::KillGroup(int signal) {
  if (pid_ > 0) kill(-pid_, signal);
}

void ChildProcess::Stop(int graceMillis) {
  if (!running()) return;
  if (graceMillis > 0) {
    KillGroup(SIGTERM);
    if (Poll(graceMillis)) {
      end_ = ChildEnd::Stopped;
      return;
    }
  }
  KillGroup(SIGKILL);
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  Reaped(status);
  end_ = ChildEnd::Stopped;
}

ChildEnd ChildProcess::Wait(Clock& clock, int64_t boundMillis,
                            const std::function<bool()>& stillWanted, int sliceMillis) {
  const int64_t start = clock.MonotonicMillis();
  while (running()) {
    if (Poll(sliceMillis)) break;
    if (boundMillis > 0 && clock.MonotonicMillis() - start >= boundMillis) {
      Stop();
      break;
    }
    if (stillWanted && !stillWanted()) {
      Stop();
      break;
    }
  }
  return end_;
}

void ReclaimTerminal(int terminalFd) {
  if (!isatty(terminalFd)) return;
  sigset_t ttou;
  sigset_t before;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &before);
  tcsetpgrp(terminalFd, getpgrp());
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

ChildEnd RunChild(const ChildOptions& options, Clock& clock, int64_t boundMillis,
                  const std::function<bool()>& stillWanted, int* exitCode) {
  ChildProcess child;
  if (child.Start(options)) child.Wait(clock, boundMillis, stillWanted);
  if (exitCode) *exitCode = child.exitCode();
  return child.end();
}

}  // namespace morv
