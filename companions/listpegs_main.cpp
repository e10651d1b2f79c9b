// LISTPEGS: writes the tab file of a sorted file list.
//   listpegs [/IN=list] [/OUT=tab file] [/INDEXPOS=column] [/B]     listpegs ? for help
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "companions/companion_screen.h"
#include "companions/tab_file.h"
#include "platform/dos_names.h"
#include "platform/terminal_console.h"

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) tail += std::string(i > 1 ? " " : "") + argv[i];

  char* cwd = ::getcwd(nullptr, 0);
  morv::DosNames names(cwd ? cwd : ".");
  std::free(cwd);
  morv::TerminalConsole console;
  std::unique_ptr<morv::CompanionScreen> screen;
  if (console.active()) {
    screen = std::make_unique<morv::CompanionScreen>(console, morv::TerminalKeyWait());
  } else {
    screen = std::make_unique<morv::CompanionScreen>(std::cin, std::cout);
  }
  morv::ListpegsContext context{*screen, names};
  return morv::MakeTabFile(context, tail);
}
