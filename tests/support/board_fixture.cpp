/*
 * Sets up a node on a fresh copy of the sample board or on an existing directory, and steps it
 * through its entries.
 */
#include "tests/support/board_fixture.h"

#include "platform/dos_names.h"
#include "tests/support/pty_process.h"

namespace morv {

BoardFixture::BoardFixture(const std::string& commandTail) {
  CopySampleBoard(dir.path());
  ReadNameMap();
  node.commandTail = commandTail;
}

BoardFixture::BoardFixture(const std::string& boardDirectory, const std::string& commandTail)
    : TerminalFixture(boardDirectory) {
  node.commandTail = commandTail;
}

void BoardFixture::SetConfig(const ConfigValues& values, const std::string& file) {
  SetConfigValuesInFile(node.platform.names->startDirectory() + "/" + file, values);
}

Entry BoardFixture::Run(Entry from, Entry until, int steps) {
  Entry e = from;
  // `until` is tested before each step, so that entry is returned without being run; a different
  // result means the node finished or the steps ran out.
  for (int i = 0; i < steps && e != until && e != Entry::Finished; ++i) e = RunEntry(node, e);
  return e;
}

}  // namespace morv
