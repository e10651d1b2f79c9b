/*
 * Drives a program inside a private tmux server through shell commands. The constructor starts the
 * pane, attaches the recorder and only then releases the program; files in the scratch directory
 * carry the start signal, the output and the exit code. The waiting methods poll every 50 ms and
 * count only their sleeps, so a wait can last somewhat longer than its bound.
 */
#include "tests/support/console_pane.h"

#include <unistd.h>

#include <cstdlib>

#include "tests/support/pty_process.h"

namespace morv {

namespace {

// Inside single quotes the shell takes all but the quote itself literally, so each one closes the
// text, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

bool ConsolePane::Available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

ConsolePane::ConsolePane(const std::string& name, const std::string& directory,
                         const std::string& command) {
  // The process id keeps test processes running at the same time on separate servers, and
  // /dev/null keeps the user's tmux settings out.
  tmux_ = "tmux -L morv-" + name + "-" + std::to_string(getpid()) + " -f /dev/null ";
  // The program waits for its start until the pane's output is recorded, so that nothing
  // it writes is missed; its exit code is kept after it.
  const std::string go = own_ / "go";
  // The exit code is written under another name and then moved, so WaitExit can't read a
  // half-written file. The final sleep keeps the pane, and with it the last screen, for up to ten
  // minutes.
  const std::string wrapped = "while [ ! -e " + Quoted(go) + " ]; do sleep 0.05; done; " + command +
                              "; echo $? > " + Quoted(own_ / "exit") + ".new && mv " +
                              Quoted(own_ / "exit") + ".new " + Quoted(own_ / "exit") +
                              "; sleep 600";
  started_ = std::system((tmux_ + "new-session -d -x 80 -y 25 -c " + Quoted(directory) + " " +
                          Quoted(wrapped))
                             .c_str()) == 0 &&
             std::system((tmux_ + "pipe-pane -o -t 0 " + Quoted("cat >> " + Quoted(own_ / "written")))
                             .c_str()) == 0;
  own_.Write("go", "");
}

ConsolePane::~ConsolePane() { (void)std::system((tmux_ + "kill-server >/dev/null 2>&1").c_str()); }

bool ConsolePane::Keys(const std::string& keys) {
  // The keys go to the shell unquoted, so the caller quotes any text with blanks or special
  // characters.
  return std::system((tmux_ + "send-keys -t 0 " + keys).c_str()) == 0;
}

std::string ConsolePane::Screen() { return CommandOutput(tmux_ + "capture-pane -p -t 0"); }

std::string ConsolePane::Row(int number) {
  const std::string screen = Screen();
  std::size_t start = 0;
  for (int row = 1; row < number && start != std::string::npos; ++row) {
    start = screen.find('\n', start);
    if (start != std::string::npos) ++start;
  }
  if (number < 1 || start == std::string::npos || start >= screen.size()) return "";
  std::string text = screen.substr(start, screen.find('\n', start) - start);
  // For a row of blanks the search gives npos, and npos + 1 is 0, so the whole row is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

bool ConsolePane::WaitForScreen(const std::string& text, int boundMillis, int row) {
  for (int waited = 0; waited < boundMillis; waited += 50) {
    const std::string shown = row > 0 ? Row(row) : Screen();
    if (shown.find(text) != std::string::npos) return true;
    usleep(50000);
  }
  return false;
}

std::string ConsolePane::Written() const {
  return own_.Exists("written") ? own_.Read("written") : "";
}

int ConsolePane::WaitExit(int boundMillis) {
  for (int waited = 0; waited < boundMillis; waited += 50) {
    if (own_.Exists("exit")) return std::atoi(own_.Read("exit").c_str());
    usleep(50000);
  }
  return -1;
}

}  // namespace morv
