// glimp: the file viewer a caller runs as a door.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/dos_names.h"
#include "platform/terminal_console.h"
#include "viewer/viewer.h"
#include "viewer/viewer_port.h"
#include "viewer/viewer_run.h"

namespace {

// True when both descriptors are the same terminal.
bool SameTerminal(int a, int b) {
  struct stat sa {}, sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_rdev == sb.st_rdev && sa.st_ino == sb.st_ino;
}

}  // namespace

int main(int argc, char** argv) {
  // A caller who hangs up is noticed as a lost carrier, and the clean-up still runs.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGHUP, SIG_IGN);

  char* cwd = getcwd(nullptr, 0);
  morv::DosNames names(cwd ? cwd : ".");
  free(cwd);
  morv::SystemClock clock;
  std::unique_ptr<morv::TerminalConsole> screen;

  morv::Viewer viewer;
  viewer.clock = &clock;
  viewer.names = &names;
  viewer.localOut = &std::cerr;
  viewer.openLine = [&names](int number, bool fossil) { return morv::OpenViewerLine(names, number, fossil); };
  viewer.openScreen = [&screen](morv::Viewer& v) {
    constexpr int kStatusRow = 24;
    if (v.port && v.settings.fossil != 0) {
      // The line is standard input and output: the sysop's screen is standard error's
      // terminal, unless that is the caller's line as well.
      if (isatty(2) && !SameTerminal(0, 2)) {
        screen = std::make_unique<morv::TerminalConsole>(2, 2, kStatusRow);
      } else {
        screen = std::make_unique<morv::TerminalConsole>(-1, -1, kStatusRow);
      }
    } else {
      screen = std::make_unique<morv::TerminalConsole>(0, 1, kStatusRow);
    }
    v.console = screen.get();
  };

  std::vector<std::string> arguments(argv + 1, argv + argc);
  morv::RunViewer(viewer, arguments);
  viewer.console = nullptr;
  screen.reset();  // gives the terminal back
  return 0;
}
