// A node with fakes on a board in a scratch directory, with user files and a caller, for the
// tests of the logoff and the end-of-call save.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "callers/user_record.h"
#include "core/main_program.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace morv {

// Runs the logoff's entries from `entry` until one that belongs to another unit, and returns
// that one. A run that does not get there in 20 steps fails the test.
Entry RunLogoffEntries(Node& node, Entry entry);

struct LogoffFixture : TerminalFixture {
  // A board whose callers log (every event logged) is open and whose statistics file is
  // STATS.TXT; the caller is JOHN SMITH.
  LogoffFixture();

  // The events of the callers log, without their leading blanks and their time of day.
  std::vector<std::string> LogEvents() const;
  // Whether the callers log holds the text anywhere.
  bool LogHolds(const std::string& text) const;
  bool StatisticsWritten() const { return dir.Exists("STATS.TXT"); }

  // A user file of `records` blank records with the given records at their numbers.
  void WriteUsers(const std::string& file, int records,
                  const std::vector<std::pair<int, UserRecord>>& placed);
  // Replaces one record of a user file, as another node would.
  void PutRecord(const std::string& file, int number, const UserRecord& record);
  UserRecord RecordOf(const std::string& file, int number) const;
  // A caller's record: the name in the key field, a level, a password, a city.
  static UserRecord CallerRecord(const std::string& name, int16_t level);

  // The caller logs on with record `number` of the current user file: the session clock
  // started with 90 minutes allowed, the record read into the buffer, the counters loaded and
  // the snapshot taken, the logon finished.
  void LogOn(int number);
  // Joins a conference with its own user file, with record `number` there.
  void JoinConference(const std::string& file, int number);
};

}  // namespace morv
