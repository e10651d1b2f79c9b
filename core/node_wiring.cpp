#include "core/node_wiring.h"

#include "core/node.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/terminal_console.h"

namespace morv {

void UseRealPlatform(Node& node, const std::string& startDirectory) {
  node.startDirectory = startDirectory;
  node.platform.clock = std::make_unique<SystemClock>();
  node.platform.names = std::make_unique<DosNames>(startDirectory);
  node.files->SetNames(node.platform.names.get());
  node.platform.console = std::make_unique<TerminalConsole>();
}

}  // namespace morv
