/*
 * Runs a program on a new pseudo-terminal and drives it by typed text and awaited output. What the
 * program writes gathers in one growing buffer that is filled only while WaitFor or WaitExit runs,
 * so Output() shows nothing that came after the last of those calls. PlaySession builds on this:
 * it awaits a prompt, notes where the buffer ends and types the reply. The other helpers strip
 * escape sequences, run shell commands, and locate built programs and the sample board through
 * environment variables.
 */
#include "tests/support/pty_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <regex>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace morv {
namespace {

// Steady clock: a change of the system time can't stretch or cut a deadline.
int64_t NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

PtyProcess::PtyProcess(const std::string& program, const std::vector<std::string>& args,
                       const std::string& directory, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  pid_ = forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) throw std::runtime_error("forkpty failed");
  if (pid_ == 0) {
    // From here to the second _exit the child runs. It leaves by _exit so that the test's exit
    // handlers and buffered output don't run twice; WaitExit then reports 127.
    if (chdir(directory.c_str()) != 0) _exit(127);
    setenv("TERM", "xterm", 1);
    setenv("LANG", "C.UTF-8", 1);
    // The pointers borrow the strings of `program` and `args`, which live until execv replaces the
    // process; execv needs the null entry as the end of the list.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // Programs started later don't inherit the master side; a copy held by one of them would keep
  // this terminal open after the destructor closes it.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtyProcess::~PtyProcess() {
  // -2 means that the exit was not collected yet. After waitpid has collected it, the process
  // number can belong to another process and must not be killed.
  if (exitCode_ == -2 && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtyProcess::Type(std::string_view bytes) {
  while (!bytes.empty()) {
    // A terminal may take only part of the bytes, so the rest is offered again.
    ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// One wait and at most one read of 4096 bytes. A time-out, an error and the end of the terminal
// all leave output_ as it was; callers find out by their own deadline.
void PtyProcess::ReadAvailable(int timeoutMillis) {
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, timeoutMillis) <= 0) return;
  char buffer[4096];
  ssize_t n = read(master_, buffer, sizeof buffer);
  if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
}

bool PtyProcess::WaitFor(std::string_view text, int timeoutMillis, std::size_t from) {
  int64_t until = NowMillis() + timeoutMillis;
  // The buffer is searched before the time is checked, so text that is already there is found even
  // with a time-out of 0.
  while (output_.find(text, from) == std::string::npos) {
    int64_t left = until - NowMillis();
    if (left <= 0) return false;
    ReadAvailable(static_cast<int>(left < 50 ? left : 50));
  }
  return true;
}

int PtyProcess::WaitExit(int timeoutMillis) {
  if (exitCode_ != -2) return exitCode_;
  int64_t until = NowMillis() + timeoutMillis;
  for (;;) {
    // Reading goes on during the wait: a program that fills the terminal's buffer would block in
    // its write and not reach its exit.
    ReadAvailable(20);
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Output written just before the end can still be in the terminal; these reads fetch up to 5
      // * 4096 = 20480 bytes of it.
      for (int i = 0; i < 5; ++i) ReadAvailable(10);
      // Death by a signal is reported as a shell does it: SIGKILL, 9, gives 137.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exitCode_;
    }
    if (NowMillis() > until) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
      exitCode_ = -1;
      return -1;
    }
  }
}

std::string PlainScreen(std::string_view screen) {
  // Removes ESC [, then digits, ";" or "?", then one letter: ESC[1;33mHi becomes Hi. Text stays in
  // the order written, not where the cursor put it.
  return std::regex_replace(std::string(screen), std::regex("\x1b\\[[0-9;?]*[A-Za-z]"), "");
}

SessionScript NewCallerLogon(const std::string& name, const std::string& city, const std::string& password) {
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string lower = password;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The pairs must stand in the order the prompts appear, since PlaySession searches only forward.
  // An empty reply is a bare Enter. The default password is typed as "Secret1", then verified as
  // "secret1".
  return {{"What is your FIRST name?", name},
          {"Are you '" + upper + "' ([Y],N)?", ""},
          {"What is your CITY and STATE?", city},
          {"[R]egister?", ""},
          {"Enter PASSWORD you'll use to logon again", password},
          {"Re-Enter password for Verification", lower},
          {"quits)", ""},              // the graphics mode: unchanged
          {"colorized prompts", "n"},
          {"Use TurboKey (Y,[N])?", ""},
          // The sample board's new-caller questionnaire.
          {"Where did you hear of this board?", "a friend"},
          {"What computer do you use?", "a PC"},
          {"More ", ""},  // the welcome, the news and the bulletin menu fill a page
          {"Read what bulletin(s)", ""},
          {"Check mail in MAIN ([Y],N)?", "n"},
          {"Read them now? ([Y],N)", "n"}};
}

bool PlaySession(PtyProcess& program, const SessionScript& script, std::string& missed,
                 std::vector<std::size_t>* marks) {
  std::size_t mark = 0;
  for (const auto& [prompt, reply] : script) {
    if (!program.WaitFor(prompt, 20000, mark)) {
      missed = prompt;
      return false;
    }
    // The next search starts after all output read so far, so a prompt's wording seen earlier
    // can't match again.
    mark = program.Output().size();
    if (marks) marks->push_back(mark);
    program.Type(reply + "\r");
  }
  return true;
}

std::string CommandOutput(const std::string& command, int* exitCode) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    if (exitCode) *exitCode = -1;
    return out;
  }
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  // pclose has waited for the command; a death by signal has no exit code and gives -1.
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string BuiltProgram(const std::string& name) {
  const char* build = std::getenv("MORV_BUILD");
  return std::string(build ? build : ".") + "/" + name;
}

void CopySampleBoard(const std::string& directory) {
  const char* source = std::getenv("MORV_SOURCE");
  std::filesystem::path sample = std::filesystem::path(source ? source : "..") / "sample";
  std::filesystem::copy(sample, directory,
                        std::filesystem::copy_options::recursive |
                            std::filesystem::copy_options::overwrite_existing);
  // Sets the mode outright to 0600, whatever mode the sample's file has.
  std::filesystem::permissions(std::filesystem::path(directory) / "USERS",
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::owner_write);
}

}  // namespace morv
