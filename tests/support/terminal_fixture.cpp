#include "tests/support/terminal_fixture.h"

#include "terminal/output.h"

namespace morv {

TerminalFixture::TerminalFixture() {
  auto fakeClock = std::make_unique<FakeClock>();
  clock = fakeClock.get();
  start = clock->MonotonicMillis();
  auto now = [c = clock]() { return c->MonotonicMillis(); };
  auto fakePort = std::make_unique<FakePort>(now);
  port = fakePort.get();
  auto fakeConsole = std::make_unique<FakeConsole>(now);
  console = fakeConsole.get();
  node.platform.clock = std::move(fakeClock);
  node.platform.port = std::move(fakePort);
  node.platform.console = std::move(fakeConsole);
  node.config.KeyboardTimeout = 300;
  node.cycle.ModeWord = 1;
  BuildLineEnd(node);
}

}  // namespace morv
