/*
 * Builds a Platform whose console and port read the same fake clock, so one advance brings due
 * keys and caller bytes alike.
 */
#include "tests/support/fake_platform.h"

#include <memory>

#include "platform/dos_names.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_port.h"

namespace morv {

Platform FakePlatform(const std::string& startDirectory) {
  auto clock = std::make_unique<FakeClock>();
  // The captured pointer survives the later move of the unique_ptr, which leaves the clock object
  // in place.
  auto now = [c = clock.get()]() { return c->MonotonicMillis(); };
  auto console = std::make_unique<FakeConsole>(now);
  auto port = std::make_unique<FakePort>(now);
  return Platform(std::move(clock), std::move(console), std::move(port),
                  std::make_unique<DosNames>(startDirectory));
}

}  // namespace morv
