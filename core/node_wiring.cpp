/*
 * Builds the platform services of a live node, each newly made and owned by the Platform, and
 * marks the port as one the configuration chooses.
 */
#include "core/node_wiring.h"

#include "core/node.h"
#include "platform/clock.h"
#include "platform/dos_names.h"
#include "platform/local_port.h"
#include "platform/terminal_console.h"

namespace morv {

Platform RealPlatform(const std::string& startDirectory) {
  Platform services(std::make_unique<SystemClock>(), std::make_unique<TerminalConsole>(),
                    std::make_unique<LocalPort>(), std::make_unique<DosNames>(startDirectory));
  services.portFromConfiguration = true;
  return services;
}

}  // namespace morv
