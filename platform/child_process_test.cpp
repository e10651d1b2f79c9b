#include "platform/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/fake_clock.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// Runs a shell line in `dir` and returns what it wrote to standard output.
std::string ShellOutput(const std::string& command, const std::string& dir, ChildEnd* end = nullptr) {
  int pipeFds[2];
  EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  ChildOptions options;
  options.argv = ShellCommand(command);
  options.workingDirectory = dir;
  options.stdoutFd = pipeFds[1];
  ChildProcess child;
  EXPECT_TRUE(child.Start(options));
  close(pipeFds[1]);
  std::string out;
  char buffer[512];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  close(pipeFds[0]);
  FakeClock clock;
  ChildEnd how = child.Wait(clock, 0);
  if (end) *end = how;
  return out;
}

bool ProcessGone(pid_t pid) {
  for (int i = 0; i < 200; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    // A zombie waiting for init to reap it has ended too.
    std::size_t close = line.rfind(')');
    if (close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z') return true;
    usleep(10000);
  }
  return false;
}

TEST(ShellQuote, EveryValueComesBackAsTyped) {
  ScratchDir dir;
  for (const std::string value : {"", "plain", "two words", "it's", "''", "$(touch y)", "`touch y`",
                                  "a;touch y", "*.*", "-d..", "x\\y", "$HOME", "a\nb", "%file%"}) {
    SCOPED_TRACE(value);
    EXPECT_EQ(ShellOutput("printf '%s' " + ShellQuote(value), dir.path()), value);
  }
  EXPECT_FALSE(dir.Exists("y"));
  EXPECT_EQ(ShellQuote("it's"), "'it'\\''s'");
}

TEST(ChildProcess, RunsInItsDirectoryAndGroupWithNothingOfOurs) {
  ScratchDir dir;
  dir.MakeDir("work");
  // A descriptor opened without O_CLOEXEC must not reach the child all the same.
  int leaky = open("/dev/null", O_RDONLY);
  ASSERT_GE(leaky, 3);
  ChildEnd end;
  std::string out = ShellOutput(
      "pwd; cut -d' ' -f5 /proc/$$/stat; echo $$; ls /proc/$$/fd | tr '\\n' ' '; echo; "
      "cat; echo stdin-done",
      dir / "work", &end);
  close(leaky);
  EXPECT_EQ(end, ChildEnd::Exited);
  std::istringstream lines(out);
  std::string pwd, pgid, pid, fds, done;
  std::getline(lines, pwd);
  std::getline(lines, pgid);
  std::getline(lines, pid);
  std::getline(lines, fds);
  std::getline(lines, done);
  EXPECT_EQ(pwd, dir / "work");
  EXPECT_EQ(pgid, pid);  // its own process group
  EXPECT_EQ(fds, "0 1 2 ");
  EXPECT_EQ(done, "stdin-done");  // standard input is /dev/null: cat ends at once
}

TEST(ChildProcess, ReportsExitCodesAndProgramsThatCannotStart) {
  FakeClock clock;
  int code = 0;
  ChildOptions options;
  options.argv = ShellCommand("exit 7");
  EXPECT_EQ(RunChild(options, clock, 0, {}, &code), ChildEnd::Exited);
  EXPECT_EQ(code, 7);

  options.argv = {"no-such-program-here"};
  ChildProcess child;
  EXPECT_FALSE(child.Start(options));
  EXPECT_EQ(child.end(), ChildEnd::NotStarted);
  EXPECT_EQ(child.exitCode(), ENOENT);

  ScratchDir dir;
  options.argv = {"true"};
  options.workingDirectory = dir / "missing";
  EXPECT_EQ(RunChild(options, clock, 0, {}, &code), ChildEnd::NotStarted);
}

TEST(ChildProcess, TimeBoundAndStopEndTheWholeGroup) {
  ScratchDir dir;
  FakeClock clock;
  ChildOptions options;
  options.workingDirectory = dir.path();
  // A shell line that leaves a job in the background and waits for it.
  options.argv = ShellCommand("sleep 60 & echo $! > job; wait");
  ChildProcess child;
  ASSERT_TRUE(child.Start(options));
  int polls = 0;
  ChildEnd end = child.Wait(
      clock, 5000,
      [&] {
        clock.AdvanceMillis(1000);  // each slice counts a second on the test's clock
        ++polls;
        return true;
      },
      20);
  EXPECT_EQ(end, ChildEnd::Stopped);
  EXPECT_GE(polls, 5);
  EXPECT_LE(polls, 6);
  ASSERT_TRUE(dir.Exists("job"));
  pid_t job = std::stoi(dir.Read("job"));
  EXPECT_TRUE(ProcessGone(job));

  // A caller that no longer wants it (the line dropped) stops it at the next slice.
  options.argv = ShellCommand("sleep 60");
  ASSERT_TRUE(child.Start(options));
  pid_t pid = child.pid();
  EXPECT_EQ(child.Wait(clock, 0, [] { return false; }, 20), ChildEnd::Stopped);
  EXPECT_TRUE(ProcessGone(pid));

  // Stop with a grace time lets a program that ends on SIGTERM end by itself.
  ASSERT_TRUE(child.Start(options));
  child.Stop(2000);
  EXPECT_EQ(child.end(), ChildEnd::Stopped);
  EXPECT_FALSE(child.running());
}

TEST(ChildProcess, FileSizeLimitCutsAFileAndSaysSo) {
  ScratchDir dir;
  FakeClock clock;
  ChildOptions options;
  options.workingDirectory = dir.path();
  options.fileSizeLimit = 64 * 1024;
  options.argv = ShellCommand("head -c 200000 /dev/zero > big");
  EXPECT_EQ(RunChild(options, clock, 0), ChildEnd::FileTooBig);
  struct stat st {};
  ASSERT_EQ(stat((dir / "big").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 64 * 1024);

  // Under the limit nothing is cut, even when the parent ignores SIGXFSZ itself.
  signal(SIGXFSZ, SIG_IGN);
  options.argv = ShellCommand("head -c 1000 /dev/zero > small");
  EXPECT_EQ(RunChild(options, clock, 0), ChildEnd::Exited);
  options.argv = ShellCommand("head -c 200000 /dev/zero > big2");
  EXPECT_EQ(RunChild(options, clock, 0), ChildEnd::FileTooBig);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(dir.Read("small").size(), 1000u);
}

}  // namespace
}  // namespace morv
