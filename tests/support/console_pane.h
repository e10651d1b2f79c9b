// The sysop's terminal for end-to-end tests: a program in a pane of 80 x 25 of a real
// terminal emulator (a tmux server of its own), its keys sent as tmux names them ("F1",
// "C-End", "PPage"), its screen read back row by row. Everything the program writes to the
// pane is kept as well: rows that scroll out of a window with a fixed bottom row are gone
// from the emulator, but not from that record.
#pragma once

#include <string>

#include "tests/support/scratch_dir.h"

namespace morv {

class ConsolePane {
 public:
  // Whether tmux is installed (a test without it is skipped).
  static bool Available();

  // Runs the shell command line `command` in `directory`; `name` tells the tmux server
  // apart from other tests'.
  ConsolePane(const std::string& name, const std::string& directory, const std::string& command);
  // The server ends, and the program with it.
  ~ConsolePane();
  ConsolePane(const ConsolePane&) = delete;
  ConsolePane& operator=(const ConsolePane&) = delete;

  bool started() const { return started_; }

  // tmux send-keys arguments, e.g. "F6", "C-End", "'echo hi' Enter". False when tmux refused.
  bool Keys(const std::string& keys);
  // The screen as shown now: 25 rows, each ending in a line feed.
  std::string Screen();
  // Row `number` (1-25) as shown now, without trailing blanks; "" when there is no such row.
  std::string Row(int number);
  // Waits until the screen (or, with row > 0, that row) holds `text`; false when the time is up.
  bool WaitForScreen(const std::string& text, int boundMillis = 20000, int row = 0);
  // Every byte the program wrote to the pane so far.
  std::string Written() const;
  // The program's exit code once it has ended, -1 when it did not end within the bound.
  int WaitExit(int boundMillis = 20000);

 private:
  ScratchDir own_;  // the record of the pane's output and the exit code
  std::string tmux_;
  bool started_ = false;
};

}  // namespace morv
