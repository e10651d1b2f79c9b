// A real program on a pseudo-terminal of its own, as the sysop's terminal or a caller's
// line would run it: the test types into it and reads what it shows.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morv {

class PtyProcess {
 public:
  PtyProcess(const std::string& program, const std::vector<std::string>& args,
             const std::string& directory, int rows = 25, int columns = 80);
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  void Type(std::string_view bytes);
  // Reads until `text` has appeared in the output (after `from`), or the time is up.
  bool WaitFor(std::string_view text, int timeoutMillis, std::size_t from = 0);
  // Everything the program wrote so far.
  const std::string& Output() const { return output_; }
  // The exit code, or -1 when it did not end in time (it is then killed).
  int WaitExit(int timeoutMillis);
  // The program's process (to signal it) and the terminal's master side (its modes).
  pid_t pid() const { return pid_; }
  int master() const { return master_; }

 private:
  void ReadAvailable(int timeoutMillis);

  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
  int exitCode_ = -2;
};

// The screen without its colour and cursor sequences.
std::string PlainScreen(std::string_view screen);

// A session as the caller types it: each prompt awaited, then its reply and Enter.
using SessionScript = std::vector<std::pair<std::string, std::string>>;
// A new caller registering on the sample board (no mail read), up to the first command prompt.
SessionScript NewCallerLogon(const std::string& name = "jane roe", const std::string& city = "springfield il",
                             const std::string& password = "Secret1");
// Plays the script; false (with the step missed in `missed`) when a prompt did not come within
// 20 s. `marks` gets, for each step, where the output stood when its reply was typed.
bool PlaySession(PtyProcess& program, const SessionScript& script, std::string& missed,
                 std::vector<std::size_t>* marks = nullptr);

// A shell command's standard output, and its exit code (-1 when it did not end normally).
std::string CommandOutput(const std::string& command, int* exitCode = nullptr);

// The host path of a program built beside the tests.
std::string BuiltProgram(const std::string& name);
// Copies the sample board into `directory`.
void CopySampleBoard(const std::string& directory);

}  // namespace morv
