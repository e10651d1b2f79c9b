// A node built as the real node is, on a fake clock, a scripted caller line and a
// fake local console, for the tests of the caller terminal and of everything that talks to
// the caller through it.
#pragma once

#include <memory>
#include <string>

#include "core/node.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_port.h"
#include "tests/support/scratch_dir.h"

namespace morv {

struct TerminalFixture {
  ScratchDir dir;  // the node's start directory (drive C:), unless it was given another
  Node node;
  FakeClock* clock;
  FakePort* port;
  FakeConsole* console;
  int64_t start;  // the clock's monotonic time when the fixture was built

  TerminalFixture();
  // A node started from another directory: a board that is there already, shared with
  // another node of the test.
  explicit TerminalFixture(const std::string& startDirectory);

  // Reads the start directory's DOS name map again, after the test wrote one.
  void ReadNameMap();
  // The monotonic time `millis` after the start, for scripting arrivals.
  int64_t At(int64_t millis) const { return start + millis; }
  // Milliseconds since the start.
  int64_t Elapsed() const { return clock->MonotonicMillis() - start; }
  TerminalState& t() { return node.cycle.terminal; }
};

}  // namespace morv
