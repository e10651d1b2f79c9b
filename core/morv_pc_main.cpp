// The node program: one node of the board, started from the board's directory.
#include <unistd.h>

#include <climits>
#include <string>

#include "core/main_program.h"
#include "core/node.h"
#include "core/node_wiring.h"

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  char cwd[PATH_MAX];
  std::string start = ::getcwd(cwd, sizeof cwd) ? cwd : ".";

  morv::Node node;
  node.commandTail = tail;
  morv::UseRealPlatform(node, start);
  // Every way out ends with 0: a batch file that runs a node reads why from marker files.
  return morv::MainProgram(node);
}
