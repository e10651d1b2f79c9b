/*
 * Sets up a node whose call can be ended against real user and log files, and reads back what the
 * end left on disk. The constructor configures the board and opens the callers log; a test then
 * writes a user file, calls LogOn, perhaps JoinConference, and steps on with RunLogoffEntries.
 * User files are runs of UserRecordLength bytes numbered from 1, and PutRecord and RecordOf need a
 * file that already holds the record.
 */
#include "tests/support/logoff_fixture.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "callers/user_file.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/logoff.h"
#include "core/logoff_menu.h"
#include "core/main_program.h"
#include "core/time_accounting.h"
#include "platform/text.h"

namespace morv {

namespace {

// RunLogoffEntries stops at the first entry not listed here, so a new logoff step left out of the
// list would end the run before it.
bool IsLogoffEntry(Entry entry) {
  switch (entry) {
    case Entry::GoodbyeCommand:
    case Entry::TimeLimitExceeded:
    case Entry::SleepDisconnect:
    case Entry::EndSession:
    case Entry::AfterCall:
    case Entry::AfterCallSummary:
    case Entry::NoCallsRecycle:
      return true;
    default:
      return false;
  }
}

}  // namespace

Entry RunLogoffEntries(Node& node, Entry entry) {
  // The entry is tested before it runs, so one that is not the logoff's comes back without being
  // run. It has to turn up by the 20th test: one returned by the 20th RunEntry still counts as a
  // failure.
  for (int steps = 0; steps < 20; ++steps) {
    if (!IsLogoffEntry(entry)) return entry;
    entry = RunEntry(node, entry);
  }
  ADD_FAILURE() << "the logoff went round in circles";
  return entry;
}

LogoffFixture::LogoffFixture() {
  NodeConfig& config = node.config;
  config.UsersFileName = "USERS";
  config.HashFieldStart = 1;
  config.HashFieldLength = 31;
  config.SessionMinutes = 90;
  config.BoardName = "TEST BOARD";
  config.CallersLogName = "CALLERS";
  config.LogAllEvents = TrueValue;
  config.StatisticsFileName = "STATS.TXT";
  NodeFiles(node);
  OpenCallersLog(node);
  CallerState& caller = node.cycle.caller;
  caller.CallerName = "JOHN SMITH";
  caller.CallerFirstName = "John";
  node.cycle.conference.MainUserFileName = "USERS";
}

std::vector<std::string> LogoffFixture::LogEvents() const {
  std::vector<std::string> events;
  if (!dir.Exists("CALLERS")) return events;
  const std::string log = dir.Read("CALLERS");
  // Only whole 64-byte records are taken; a shorter tail is left out.
  for (std::size_t at = 0; at + 64 <= log.size(); at += 64) {
    std::string text = log.substr(at, 64);
    if (text[0] == '\0') continue;  // the filler after a summary
    text = TrimBlanks(text);
    // " at hh:mm AM" closes the timed events.
    if (text.size() > 12 && text.compare(text.size() - 12, 4, " at ") == 0) {
      // The stamp is 4 characters of " at " and 8 of time: "GOODBYE at 09:15 PM" (19) is cut to
      // "GOODBYE" (7).
      text.resize(text.size() - 12);
    }
    events.push_back(text);
  }
  return events;
}

// Searches the raw bytes, so times of day and fillers count too, and a match may run across two
// records.
bool LogoffFixture::LogHolds(const std::string& text) const {
  return dir.Exists("CALLERS") && dir.Read("CALLERS").find(text) != std::string::npos;
}

void LogoffFixture::WriteUsers(const std::string& file, int records,
                               const std::vector<std::pair<int, UserRecord>>& placed) {
  std::string bytes(static_cast<std::size_t>(records) * UserRecordLength, ' ');
  for (const auto& [number, record] : placed) {
    // Record 3 starts at offset 2 * UserRecordLength. The new bytes must be exactly one record
    // long, or the records after it would shift.
    bytes.replace(static_cast<std::size_t>(number - 1) * UserRecordLength, UserRecordLength,
                  record.bytes());
  }
  dir.Write(file, bytes);
  // As a board keeps it: the owner's alone (a wider one is narrowed and logged at the open).
  ::chmod((dir / file).c_str(), 0600);
}

// Rewrites the file on disk only; the node's UserRecordBuffer keeps what it read before.
void LogoffFixture::PutRecord(const std::string& file, int number, const UserRecord& record) {
  std::string bytes = dir.Read(file);
  bytes.replace(static_cast<std::size_t>(number - 1) * UserRecordLength, UserRecordLength,
                record.bytes());
  dir.Write(file, bytes);
}

UserRecord LogoffFixture::RecordOf(const std::string& file, int number) const {
  return UserRecord(
      dir.Read(file).substr(static_cast<std::size_t>(number - 1) * UserRecordLength,
                            UserRecordLength));
}

UserRecord LogoffFixture::CallerRecord(const std::string& name, int16_t level) {
  UserRecord record;
  record.SetUserRecName(name);
  record.SetUserRecPassword("SECRET");
  record.SetUserRecSecurity(level);
  record.SetOptions(UserOptions{});
  record.SetUserRecCity("OLDTOWN");
  record.SetUserRecLastOn("12-31-25 09:00");
  record.SetUserRecLastCallDate({25, 12, 31});
  record.SetUserRecDrops(0);
  record.SetUserRecBankedMinutes(0);
  record.SetUserRecDownloads(0);
  record.SetUserRecUploads(0);
  record.SetUserRecTimeUsed(0);
  return record;
}

// The record must be read before the city, level and minutes are copied out of the buffer. The 90
// * 60 = 5400 seconds match the configured SessionMinutes.
void LogoffFixture::LogOn(int number) {
  CallerState& caller = node.cycle.caller;
  StartSessionClock(node);
  node.cycle.core.SessionAllowedSeconds = 90 * 60;
  caller.CallerRecordNumber = static_cast<int16_t>(number);
  OpenUserFile(node);
  ReadUserRecord(node, number);
  caller.CityText = caller.UserRecordBuffer.UserRecCity();
  caller.CallerSecurity = caller.UserRecordBuffer.UserRecSecurity();
  node.cycle.core.MinutesUsedToday = caller.UserRecordBuffer.UserRecTimeUsed();
  // Set in the buffer alone: here the file keeps the earlier logon time.
  caller.UserRecordBuffer.SetUserRecLastOn("01-01-26 12:00");
  caller.MainLastOnText = "01-01-26 12:00";
  caller.MainUserRecordNumber = static_cast<int16_t>(number);
  LoadCallerCounters(node);
  SnapshotLogonCounters(node);
  caller.LogonCompleted = true;
}

// MainUserFileName and MainUserRecordNumber are left alone, so the main record can still be found
// once CallerRecordNumber means the conference's file.
void LogoffFixture::JoinConference(const std::string& file, int number) {
  CallerState& caller = node.cycle.caller;
  caller.CurrentUserFileName = file;
  caller.CallerRecordNumber = static_cast<int16_t>(number);
  OpenUserFile(node);
  ReadUserRecord(node, number);
  LoadCallerCounters(node);
  SnapshotLogonCounters(node);  // taken once per call: nothing changes
}

}  // namespace morv
