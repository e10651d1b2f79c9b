/*
 * Builds a Platform whose clock watches the descriptor of the very serial port that the Platform
 * owns.
 */
#include "tests/support/line_platform.h"

#include <memory>

#include "platform/dos_names.h"
#include "platform/serial_port.h"
#include "tests/support/fake_console.h"
#include "tests/support/line_wake_clock.h"

namespace morv {

Platform LinePlatform(const std::string& device, const std::string& startDirectory,
                      int maxRealMillis) {
  auto line = std::make_unique<SerialPort>(device);
  // The clock keeps a plain pointer to the port; moving the unique_ptr below hands over ownership
  // but leaves the port's address as it was.
  auto clock = std::make_unique<LineWakeClock>([p = line.get()] { return p->descriptor(); },
                                               maxRealMillis);
  return Platform(std::move(clock), std::make_unique<FakeConsole>(), std::move(line),
                  std::make_unique<DosNames>(startDirectory));
}

}  // namespace morv
