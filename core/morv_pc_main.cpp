// The node program: one node of the board, started from the board's directory.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/main_program.h"
#include "core/node.h"
#include "core/node_wiring.h"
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
  // Every way out ends with 0: a batch file that runs a node reads why from marker files.
  return morv::MainProgram(node);
}
