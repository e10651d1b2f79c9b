// A node on a board of real files, built as the real node is, with the doubles of
// TerminalFixture: the tests of the call cycle and of units that read the board's files.
#pragma once

#include <string>

#include "core/main_program.h"
#include "tests/support/config_values.h"
#include "tests/support/terminal_fixture.h"

namespace morv {

struct BoardFixture : TerminalFixture {
  // A copy of the sample board, started with this command tail.
  explicit BoardFixture(const std::string& commandTail = "1 LOCAL");
  // Another node of a board that is there already (built by the test, or another node's).
  BoardFixture(const std::string& boardDirectory, const std::string& commandTail);

  // Replaces values of the board's configuration file by position.
  void SetConfig(const ConfigValues& values, const std::string& file = "MORV1.DEF");
  // Runs the node's entries from `from` until `until` (or the end), at most `steps` of them;
  // the entry reached.
  Entry Run(Entry from, Entry until, int steps = 40);
};

}  // namespace morv
