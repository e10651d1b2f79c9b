/*
 * Checks that a Platform refuses to be built when one of its four services is null, and that a
 * node built from a full set holds the names service it was given.
 */
#include "core/node.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "platform/dos_names.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_port.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// No code of the node tests for a missing service, so a node is never built without one.
TEST(Node, IsNeverBuiltWithAServiceMissing) {
  ScratchDir dir;
  // Each pass leaves out one service and supplies the other three, so the exception can only come
  // from the one that is missing.
  for (int missing = 0; missing < 4; ++missing) {
    SCOPED_TRACE(missing);
    auto clock = missing == 0 ? nullptr : std::make_unique<FakeClock>();
    auto console = missing == 1 ? nullptr : std::make_unique<FakeConsole>();
    auto port = missing == 2 ? nullptr : std::make_unique<FakePort>();
    auto names = missing == 3 ? nullptr : std::make_unique<DosNames>(dir.path());
    EXPECT_THROW(Platform(std::move(clock), std::move(console), std::move(port), std::move(names)),
                 std::invalid_argument);
  }
  Node node(Platform(std::make_unique<FakeClock>(), std::make_unique<FakeConsole>(),
                     std::make_unique<FakePort>(), std::make_unique<DosNames>(dir.path())));
  EXPECT_EQ(node.platform.names->startDirectory(), dir.path());
}

}  // namespace
}  // namespace morv
