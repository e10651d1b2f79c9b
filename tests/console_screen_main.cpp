// A small program for the end-to-end console test: sets a status line, writes 60 lines of
// call output through the real terminal console, then waits for "q" (or gives up after a
// while) so that the screen can be looked at.
#include <unistd.h>

#include <string>

#include "platform/terminal_console.h"

int main() {
  morv::TerminalConsole console;
  console.WriteStatusLine("\x1b[1;36;44mSTATUS LINE ROW 25\x1b[K");
  for (int i = 1; i <= 60; ++i) console.Write("line " + std::to_string(i) + "\r\n");
  console.Write("done");
  for (int waited = 0; waited < 30000; waited += 10) {
    if (console.ReadKey() == "q") break;
    usleep(10000);
  }
  return 0;
}
