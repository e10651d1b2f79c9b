// A node for the logon tests: the fake line, clock and console of TerminalFixture and a
// board directory with real files - a user file, a message file of three nodes (node
// records and checkpoint), the callers log and a printer mapped to a file.
#pragma once

#include <string>
#include <vector>

#include "callers/user_record.h"
#include "platform/record.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace morv {

struct LogonFixture : TerminalFixture {
  LogonFixture();
  // A fresh call cycle on the same board: every value of the call reset, the board's files
  // opened again, a 2400 bps caller on node 1.
  void NewCall();
  // The callers-log lines (each record trimmed), one a line.
  std::string LogText() const;
  std::vector<std::string> LogLines() const;
  // A line that is `text`, or `text` followed by the time of day (" at ...").
  bool Logged(const std::string& text) const;
  // What went to the printer.
  std::string Printed() const;
  // Registers a caller in the user file as a finished registration would leave him.
  int AddUser(const std::string& name, const std::string& password, int16_t level,
              int16_t timesOn = 3, const std::string& city = "OLDTOWN");
  // The record as it is on disk now.
  UserRecord DiskRecord(int number);
  // The record number of a name (0 when not there).
  int RecordOf(const std::string& name);
  // Another node's record in the message file (record = node + 1), as that node wrote it.
  void SetNodeRecord(int node, const std::string& callerName, char state);
  Record NodeRecordOnDisk(int node);
};

}  // namespace morv
