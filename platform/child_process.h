// Outside programs run as children: archivers, doors, transfer protocols, batch files.
//
// A child gets its own process group (so that stopping it stops what it started), a working
// directory, standard input from /dev/null or a descriptor the caller hands over, and no
// other descriptor of ours: everything above standard error is closed on exec whatever
// flags it was opened with. Waits are polls with a time-out, so a caller can test its line
// between them and stop the child when the line drops.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace morv {

struct ChildOptions {
  // Inherit the parent's descriptor instead of /dev/null (for stdoutFd and stderrFd too).
  static constexpr int Inherit = -2;
  // /dev/null.
  static constexpr int Null = -1;

  std::vector<std::string> argv;     // argv[0] is found along PATH when it has no "/"
  std::string workingDirectory;      // "" keeps the parent's
  int stdinFd = Null;                // a descriptor of ours, Null or Inherit
  int stdoutFd = Null;
  int stderrFd = Null;
  int64_t fileSizeLimit = 0;         // bytes one file of the child may reach; 0 = no limit
  // A session of its own, with the terminal on its standard input as its controlling
  // terminal (a door on the caller's line: the line's hang-up reaches it as SIGHUP).
  bool newSession = false;
  // Its process group becomes the foreground group of the terminal on its standard input
  // (a child on the node's own terminal); ReclaimTerminal takes it back afterwards.
  bool foregroundTerminal = false;
};

// The argument vector that runs a command line through the shell: /bin/sh -c command.
std::vector<std::string> ShellCommand(std::string_view command);

// The text as one shell word that stands for itself: single quotes around it, each single
// quote inside written as '\''. No expansion, globbing or word splitting reaches it.
std::string ShellQuote(std::string_view text);

enum class ChildEnd {
  Running,    // not ended yet
  Exited,     // ended by itself; exitCode holds its code
  Signalled,  // ended by a signal (exitCode holds the signal number)
  FileTooBig, // ended by SIGXFSZ (or a shell's exit code 128 + SIGXFSZ): a file reached
              // the file-size limit
  Stopped,    // stopped by us (Stop, a time bound or a "still wanted" that said no)
  NotStarted, // the program could not be started (exitCode holds errno)
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // stops a child still running
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the child; false (end NotStarted) when it could not be run.
  bool Start(const ChildOptions& options);

  // Waits up to timeoutMillis (0: just looks) for the child to end; true once it has.
  bool Poll(int timeoutMillis);

  // Waits until the child ends, at most `boundMillis` on `clock` (0: no bound), asking
  // `stillWanted` between slices of at most `sliceMillis` real time; a child past its bound
  // or no longer wanted is stopped. Returns how it ended.
  ChildEnd Wait(Clock& clock, int64_t boundMillis, const std::function<bool()>& stillWanted = {},
                int sliceMillis = 250);

  // Ends the child and everything in its process group: SIGTERM, then SIGKILL after
  // `graceMillis` (0: SIGKILL at once). Safe to call when it has ended.
  void Stop(int graceMillis = 0);

  bool running() const { return pid_ > 0 && end_ == ChildEnd::Running; }
  pid_t pid() const { return pid_; }
  ChildEnd end() const { return end_; }
  int exitCode() const { return exitCode_; }

 private:
  void Reaped(int status);
  void KillGroup(int signal);
  void CloseWatch();

  pid_t pid_ = -1;
  int pidFd_ = -1;  // readable once the child has ended
  ChildEnd end_ = ChildEnd::NotStarted;
  int exitCode_ = 0;
};

// Makes our process group the terminal's foreground group again after a child with
// foregroundTerminal ended. Nothing when the descriptor is no terminal.
void ReclaimTerminal(int terminalFd);

// Starts the child and waits for it as ChildProcess::Wait does.
ChildEnd RunChild(const ChildOptions& options, Clock& clock, int64_t boundMillis,
                  const std::function<bool()>& stillWanted = {}, int* exitCode = nullptr);

}  // namespace morv
