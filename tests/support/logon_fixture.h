// A node for the logon tests: the fake line, clock and console of TerminalFixture, a board
// directory with a real user file, the callers log and printer lines captured, and the
// node records of a two-node board held in memory.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "callers/user_record.h"
#include "platform/record.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace morv {

struct LogonFixture : TerminalFixture {
  ScratchDir dir;
  std::vector<std::pair<std::string, int>> log;  // callers-log lines and their kinds
  std::vector<std::string> printed;              // printer lines
  std::vector<Record> nodeRecords;               // index = record number (node + 1)

  LogonFixture();
  // Every callers-log line, one a line.
  std::string LogText() const;
  bool Logged(const std::string& text) const;
  // Registers a caller in the user file as a finished registration would leave him.
  int AddUser(const std::string& name, const std::string& password, int16_t level,
              int16_t timesOn = 3, const std::string& city = "OLDTOWN");
  // The record as it is on disk now.
  UserRecord DiskRecord(int number);
  // The record number of a name (0 when not there).
  int RecordOf(const std::string& name);
};

}  // namespace morv
