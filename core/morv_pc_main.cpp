// The node program: one node of the board, started from the board's directory.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/main_program.h"
#include "core/node.h"
#include "core/node_wiring.h"
#include "core/program_exit.h"
#include "doors/door_exit.h"
#include "platform/console.h"
#include "platform/network_line.h"
#include "platform/port.h"
#include "platform/serial_port.h"
#include "platform/stop_signal.h"

namespace {

constexpr const char* kSyntax =
    "Usage: morv-pc [NODE] [LOCAL] [DEBUG] [CONFIG] [/MINUTES/SPEED/CONNECT/CALLERSPEED]\n"
    "       morv-pc [NODE] ... /T:MINUTES/B:SPEED/C:SPEED/R:/CONNECT TEXT/\n"
    "\n"
    "Runs one node of the board; start it in the board's directory.\n"
    "  NODE     the node number (1-32766): reads MORVn.DEF (no number: MORV1.DEF at start,\n"
    "           MORV-PC.DEF at every call)\n"
    "  LOCAL    the local console only, no line (port COM0)\n"
    "  DEBUG    error traps shown on the screen\n"
    "  CONFIG   another configuration file, after a one-digit node number (morv-pc 2 X.DEF)\n"
    "  /...     a call handed over by a front end: minutes, port speed, connect text and the\n"
    "           caller's speed\n"
    "\n"
    "SIGTERM, SIGHUP or SIGINT (Ctrl-C) ends the call on line and the node; the exit code is\n"
    "always 0, the marker files tell why a node ended.\n";

// A node started again by its exit batch: the call's line is open on descriptor 3. It stays
// open, out of children's reach, until the node holds the line itself.
void TakeHandOver(morv::Node& node) {
  const char* handOver = std::getenv(morv::kResumeVariable);
  if (handOver == nullptr) return;
  node.resumeHandOver = handOver;
  ::unsetenv(morv::kResumeVariable);
  if (::fcntl(3, F_SETFD, FD_CLOEXEC) == 0) node.handedOverLine = true;
}

// The exit to a batch file: the shell runs the batch in the node's place, the caller's line
// on descriptor 3, open all the while. Returns only when the shell cannot be started.
void RunExitBatch(morv::Node& node, const morv::ProgramExit& exit) {
  auto* line = dynamic_cast<morv::SerialPort*>(node.platform.port.get());
  auto* network = dynamic_cast<morv::NetworkLine*>(node.platform.port.get());
  const int fd = line != nullptr ? line->descriptor() : -1;
  if (network != nullptr && !node.cycle.core.LocalSession && network->HandOver(3)) {
    // A caller over the network: the connection itself is the line the batch's programs use.
    const int flags = ::fcntl(3, F_GETFL);
    if (flags >= 0) ::fcntl(3, F_SETFL, flags & ~O_NONBLOCK);
  } else if (fd >= 0 && !node.cycle.core.LocalSession) {
    // The programs of the batch read the line as programs expect: blocking, a byte at a time.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    termios settings{};
    if (::tcgetattr(fd, &settings) == 0) {
      settings.c_cc[VMIN] = 1;
      settings.c_cc[VTIME] = 0;
      ::tcsetattr(fd, TCSANOW, &settings);
    }
    if (fd == 3) {
      ::fcntl(3, F_SETFD, 0);
    } else {
      ::dup2(fd, 3);  // the copy is not closed by the exec
    }
  } else if (node.handedOverLine) {
    ::fcntl(3, F_SETFD, 0);
  }
  node.platform.console->Restore();
  ::setenv(morv::kResumeVariable, exit.resume.c_str(), 1);
  ::execl("/bin/sh", "sh", exit.batchFile.c_str(), static_cast<char*>(nullptr));
  std::perror("morv-pc: /bin/sh");
}

}  // namespace

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // The board's own switches begin with "/": a word with "-" is asked for the syntax.
    if (arg.size() > 1 && arg[0] == '-') {
      const bool help = arg == "--help" || arg == "-h" || arg == "-?";
      std::fputs(kSyntax, help ? stdout : stderr);
      return help ? 0 : 2;
    }
    if (i > 1) tail += ' ';
    tail += arg;
  }
  char cwd[PATH_MAX];
  std::string start = ::getcwd(cwd, sizeof cwd) ? cwd : ".";

  morv::InstallStopSignals();
  morv::Node node(morv::RealPlatform(start));
  node.commandTail = tail;
  TakeHandOver(node);
  // Every way out ends with 0: a batch file that runs a node reads why from marker files.
  morv::ProgramExit how;
  morv::MainProgram(node, &how);
  if (how.kind == morv::ExitKind::BatchFile) RunExitBatch(node, how);
  return 0;
}
