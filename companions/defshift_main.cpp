// DEFSHIFT: converts a node configuration file of an older layout to the 17.4 layout.
//   defshift                                   asks for the files and the version
//   defshift input-file version output-file    converts after one confirmation
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "companions/companion_screen.h"
#include "companions/defshift.h"
#include "platform/clock.h"
#include "platform/dos_names.h"
#include "platform/terminal_console.h"

int main(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) tail += std::string(i > 1 ? " " : "") + argv[i];

  char* cwd = ::getcwd(nullptr, 0);
  morv::DosNames names(cwd ? cwd : ".");
  std::free(cwd);
  morv::SystemClock clock;
  morv::TerminalConsole console;
  std::unique_ptr<morv::CompanionScreen> screen;
  if (console.active()) {
    screen = std::make_unique<morv::CompanionScreen>(console, morv::TerminalKeyWait());
  } else {
    screen = std::make_unique<morv::CompanionScreen>(std::cin, std::cout);
  }
  morv::DefshiftContext context{*screen, names, {}};
  // On a screen the notice stays a few seconds before a command-line run goes on; plain
  // lines stay where they were written.
  if (console.active()) context.pause = [&clock] { clock.SleepMillis(4000); };
  return morv::ConvertNodeConfig(context, tail);
}
