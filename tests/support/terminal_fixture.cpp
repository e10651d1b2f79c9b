/*
 * Wires a node to fake devices and keeps typed pointers into its platform, so tests drive the very
 * objects the node holds.
 */
#include "tests/support/terminal_fixture.h"

#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "terminal/output.h"
#include "tests/support/fake_platform.h"

namespace morv {

TerminalFixture::TerminalFixture() : TerminalFixture(std::string()) {}

// dir is declared before node, so its path exists when node is built.
TerminalFixture::TerminalFixture(const std::string& startDirectory)
    : node(FakePlatform(startDirectory.empty() ? dir.path() : startDirectory)) {
  clock = static_cast<FakeClock*>(node.platform.clock.get());
  port = static_cast<FakePort*>(node.platform.port.get());
  console = static_cast<FakeConsole*>(node.platform.console.get());
  start = clock->MonotonicMillis();
  node.config.KeyboardTimeout = 300;
  node.cycle.ModeWord = 1;
  BuildLineEnd(node);
}

void TerminalFixture::ReadNameMap() {
  // The assignment destroys the old map, so files must be given the new pointer afterwards.
  node.platform.names = std::make_unique<DosNames>(node.platform.names->startDirectory());
  node.files->SetNames(node.platform.names.get());
}

}  // namespace morv
