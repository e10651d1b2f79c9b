/*
 * Builds a node from its services: Platform takes ownership of them and refuses a missing one,
 * then Node lends the DOS names to its file table.
 */
#include "core/node.h"

#include <stdexcept>
#include <utility>


#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/locks.h"
#include "platform/port.h"
#include "platform/speech.h"

namespace morv {

Platform::Platform(std::unique_ptr<Clock> clockIn, std::unique_ptr<Console> consoleIn,
                   std::unique_ptr<Port> portIn, std::unique_ptr<DosNames> namesIn)
    : clock(std::move(clockIn)),
      console(std::move(consoleIn)),
      port(std::move(portIn)),
      names(std::move(namesIn)),
      speech(HostSpeech()) {
  // Tests the members, because the parameters were moved from and are null by now.
  if (!clock || !console || !port || !names) {
    throw std::invalid_argument("a node needs a clock, a console, a port and DOS names");
  }
}
Platform::Platform(Platform&&) noexcept = default;
Platform& Platform::operator=(Platform&&) noexcept = default;
Platform::~Platform() = default;

Node::Node(Platform services)
    : files(std::make_unique<FileTable>()),
      platform(std::move(services)) {
  // Goes through platform.names since services was moved from; platform keeps the ownership.
  files->SetNames(platform.names.get());
}
Node::~Node() = default;

}  // namespace morv
