#include "doors/door_results.h"

#include <algorithm>
#include <string>

#include "callers/logon_checks.h"
#include "callers/user_file.h"
#include "callers/user_record.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/logoff_menu.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "core/section_prompts.h"
#include "core/time_accounting.h"
#include "doors/drop_files.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/output.h"

namespace morv {

namespace {

constexpr int WorkFile = 2;
constexpr int RecordLength = 128;
// The password's columns: a patch that touches them is logged without its text.
constexpr int PasswordFirstColumn = 32;
constexpr int PasswordLastColumn = 46;
// More pairs than any door writes; a runaway file is not read to its end.
constexpr int kMaxResultPairs = 1000;

// A whole number that fits in 16 bits, or nothing.
bool SixteenBit(Double value, int& result) {
  const long long rounded = RoundHalfEven(value);
  if (rounded < -32768 || rounded > 32767) return false;
  result = static_cast<int>(rounded);
  return true;
}

void ApplySecurityLevel(Node& node, const std::string& argument) {
  CallerState& caller = node.cycle.caller;
  const std::string value = TrimBlanks(argument);
  int number = 0;
  if (!SixteenBit(Val(value), number)) return;
  int level = number;
  if (!value.empty() && (value[0] == '+' || value[0] == '-')) level = caller.CallerSecurity + number;
  if (level < -32768 || level > 32767) return;
  if (level >= node.config.SysopSecurity) return;
  caller.SecurityChanged = level != caller.CallerSecurity;
  if (!caller.SecurityChanged) return;
  caller.CallerSecurity = static_cast<int16_t>(level);
  caller.UserRecordBuffer.SetUserRecSecurity(caller.CallerSecurity);
  SendLine(node, "Security changed to" + IntegerText(level));
  WriteCallersLog(node, "Door reset security to " + IntegerText(level), LogKind::Untimed);
  WarnOfEvent(node);
  ShowSectionPrompts(node);
}

void PatchUserRecord(Node& node, const std::string& key, const std::string& argument) {
  if (key.size() < 7 || key[2] != '(') return;
  const std::size_t colon = key.find(':', 3);
  if (colon == std::string::npos) return;
  int start = 0;
  int length = 0;
  if (!SixteenBit(Val(key.substr(3, colon - 3)), start) ||
      !SixteenBit(Val(key.substr(colon + 1)), length)) {
    return;
  }
  if (start < 1 || start > RecordLength || length < 1 || length > RecordLength) return;
  std::string text = argument.substr(0, static_cast<std::size_t>(length));
  text.resize(static_cast<std::size_t>(length), ' ');
  const int width = std::min(length, RecordLength + 1 - start);
  UserRecord& record = node.cycle.caller.UserRecordBuffer;
  UserRecord patched = record;
  patched.SetField(start, width, text.substr(0, width));
  // The level is the SL pair's to set, and never to the sysop's: a patch across its columns
  // (text there reads as a level in the thousands) may not make the caller a sysop either.
  if (patched.UserRecSecurity() != record.UserRecSecurity() &&
      patched.UserRecSecurity() >= node.config.SysopSecurity) {
    return;
  }
  record = patched;
  std::string log = "Door set UR" + IntegerText(start) + ":" + IntegerText(length);
  const int last = start + width - 1;
  if (last < PasswordFirstColumn || start > PasswordLastColumn) log += " to <" + argument + ">";
  WriteCallersLog(node, log, LogKind::Untimed);
}

// The pairs of the result file; true when the file was there (it is deleted then).
bool ApplyResultPairs(Node& node) {
  const std::string name = DoorResultFileName(node);
  FileTable& files = NodeFiles(node);
  if (files.Open(WorkFile, name, FileMode::Input) != 0) return false;
  std::string key;
  std::string argument;
  for (int pair = 0; pair < kMaxResultPairs && !files.Eof(WorkFile); ++pair) {
    if (files.ReadItem(WorkFile, key) != 0) break;
    // A key without its argument at the end of the file is left alone.
    if (files.Eof(WorkFile) || files.ReadItem(WorkFile, argument) != 0) break;
    if (key.compare(0, 2, "SL") == 0) {
      ApplySecurityLevel(node, argument);
    } else if (key.compare(0, 2, "UR") == 0) {
      PatchUserRecord(node, key, argument);
    }
    if (node.gone()) break;
  }
  files.Close(WorkFile);
  DeleteFileIfExists(node, name);
  return true;
}

}  // namespace

void ApplyDoorResultFile(Node& node) {
  if (!node.cycle.core.ResumingSession) return;
  CallerState& caller = node.cycle.caller;
  const int number = caller.CallerRecordNumber;
  if (number < 1) return;
  node.cycle.ErrorCode = 0;
  OpenUserFile(node);
  if (node.cycle.ErrorCode != 0) return;
  if (NodeLock(node, LockAction::LockUserBlock) == LockOutcome::NotHad) return;
  if (ReadUserRecord(node, number) != 0) {
    NodeLock(node, LockAction::ReleaseUserBlock);
    return;
  }
  caller.TimesOn = caller.UserRecordBuffer.Options().TimesOn;
  const bool readBack = node.cycle.doors.DropFileType == "R";
  if (readBack) {
    ReadDoorSysFile(node);
    WriteUserRecord(node, number);
  }
  if (ApplyResultPairs(node)) WriteUserRecord(node, number);

  // The call's values from the record as the results left it: the end-of-call save writes
  // them back, so they must not be the ones from before the door.
  DetectSysopName(node);
  LoadCallerSettings(node);
  LoadCallerCounters(node);
  caller.MainCountersTaken = false;
  SnapshotLogonCounters(node);
  node.cycle.core.MinutesUsedToday = caller.UserRecordBuffer.UserRecTimeUsed();
  NodeLock(node, LockAction::ReleaseUserBlock);
}

}  // namespace morv
