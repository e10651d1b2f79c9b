#include "core/node_lock.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "core/callers_log.h"
#include "core/error_handler.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/seams.h"
#include "messages/message_file.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/locks.h"
#include "platform/numbers.h"
#include "terminal/output.h"
#include "callers/status_line.h"

namespace morv {

// The open descriptions behind this node's locks. They live in the cycle state, so a fresh
// cycle closes them, and every lock the node still held ends with them.
struct NodeLockFiles {
  std::unique_ptr<RangeLockFile> flagFile;  // network types 6 and 7
  std::unique_ptr<NamedLock> message;       // network types 2 to 5
  std::unique_ptr<NamedLock> user;
  std::unique_ptr<NamedLock> block;
  std::unique_ptr<NamedLock> append;
};

namespace {

enum class Method { None, Named, FlagRecords };

Method MethodOf(int16_t networkType) {
  switch (networkType) {
    case 2:
    case 3:
    case 4:
    case 5:
      return Method::Named;
    case 6:
    case 7:
      return Method::FlagRecords;
    default:
      return Method::None;
  }
}

Clock& ClockOf(Node& node) { return *node.platform.clock; }

NodeLockFiles& Files(Node& node) {
  auto& files = node.cycle.core.lockFiles;
  if (!files) files = std::make_shared<NodeLockFiles>();
  return *files;
}

// Columns of the lock-state text: message 1-2, user 4-5, block 7-8, append 10-11.
void ShowLetters(Node& node, int column, const char* letters) {
  std::string& text = node.cycle.core.LockStateText;
  if (text.size() < 11) text.resize(11, ' ');
  text.replace(std::size_t(column - 1), 2, letters);
  if (node.cycle.ModeWord >= 0) node.cycle.ModeWord = 2;
  ShowStatusLine(node);
}

void ReportNotHad(Node& node, const std::string& what) {
  SendLine(node, "Shared files are held by another node - ending the call");
  WriteCallersLog(
      node, "Lock not had within " + std::to_string(kLockWaitMillis / 60000) + " minutes: " + what,
      LogKind::Untimed);
  MarkCallerGone(node);
}

// A named lock on the file itself. A file that cannot be opened (or a device) has nothing to
// guard: the step that follows opens it too and reports the error through ErrorCode. A lock
// call that fails on a file that is there is not taken as had.
bool TakeNamed(Node& node, std::unique_ptr<NamedLock>& slotLock, const std::string& dosName,
               int64_t slot) {
  std::string path = LockHostPath(node, dosName, true);
  if (path.empty()) return true;
  LockWaitResult result = NamedLock::Acquire(path, slot, true, ClockOf(node), kLockWaitMillis,
                                             {}, &slotLock);
  return result == LockWaitResult::Locked || result == LockWaitResult::NoFile;
}

// Takes one lock by the board's method: a named lock on the file (at the given slot) or the
// flag record that stands for it. Without a lock method there is nothing to take.
bool TakeByMethod(Node& node, std::unique_ptr<NamedLock>& slotLock, const std::string& dosName,
                  int64_t slot, int flagRecord) {
  switch (MethodOf(node.config.NetworkType)) {
    case Method::Named:
      return TakeNamed(node, slotLock, dosName, slot);
    case Method::FlagRecords:
      return LockRecordRetry(node, 1, flagRecord) == LockOutcome::Done;
    case Method::None:
      break;
  }
  return true;
}

void DropByMethod(Node& node, std::unique_ptr<NamedLock>& slotLock, int flagRecord) {
  switch (MethodOf(node.config.NetworkType)) {
    case Method::Named:
      slotLock.reset();
      break;
    case Method::FlagRecords:
      LockRecordRetry(node, 0, flagRecord);
      break;
    case Method::None:
      break;
  }
}

LockOutcome LockMessage(Node& node) {
  CoreState& core = node.cycle.core;
  if (core.MessageFileLocked) return LockOutcome::Done;
  ShowLetters(node, 1, "LM");
  if (!TakeByMethod(node, Files(node).message, node.cycle.messages.MessageFileName, 0,
                    kFlagRecordMessage)) {
    ShowLetters(node, 1, "UM");
    ReportNotHad(node, "message file " + node.cycle.messages.MessageFileName);
    return LockOutcome::NotHad;
  }
  core.MessageFileLocked = true;
  return LockOutcome::Done;
}

void ReleaseMessage(Node& node) {
  CoreState& core = node.cycle.core;
  if (!core.MessageFileLocked) return;
  ShowLetters(node, 1, "UM");
  DropByMethod(node, Files(node).message, kFlagRecordMessage);
  core.MessageFileLocked = false;
}

LockOutcome LockUser(Node& node) {
  CoreState& core = node.cycle.core;
  if (core.UserFileLocked) return LockOutcome::Done;
  ShowLetters(node, 4, "LU");
  if (!TakeByMethod(node, Files(node).user, node.cycle.caller.CurrentUserFileName, 0,
                    kFlagRecordUser)) {
    ShowLetters(node, 4, "UU");
    ReportNotHad(node, "user file " + node.cycle.caller.CurrentUserFileName);
    return LockOutcome::NotHad;
  }
  core.UserFileLocked = true;
  return LockOutcome::Done;
}

void ReleaseUser(Node& node) {
  CoreState& core = node.cycle.core;
  if (!core.UserFileLocked) return;
  ShowLetters(node, 4, "UU");
  DropByMethod(node, Files(node).user, kFlagRecordUser);
  core.UserFileLocked = false;
}

LockOutcome LockBlock(Node& node) {
  CoreState& core = node.cycle.core;
  if (core.UserBlockLocked) return LockOutcome::Done;
  core.UserBlockNumber = UserBlockNumber(node.cycle.caller.CallerRecordNumber);
  ShowLetters(node, 7, "LB");
  // Slot 0 is the whole user file's lock; blocks follow it.
  if (!TakeByMethod(node, Files(node).block, node.cycle.caller.CurrentUserFileName,
                    1 + std::max<int>(0, core.UserBlockNumber), kFlagRecordUser)) {
    ShowLetters(node, 7, "UB");
    ReportNotHad(node, "user block" + IntegerText(core.UserBlockNumber) + " of " +
                           node.cycle.caller.CurrentUserFileName);
    return LockOutcome::NotHad;
  }
  core.UserBlockLocked = true;
  return LockOutcome::Done;
}

void ReleaseBlock(Node& node) {
  CoreState& core = node.cycle.core;
  if (!core.UserBlockLocked) return;
  ShowLetters(node, 7, "UB");
  // The block that was locked is dropped, whatever the record is now.
  DropByMethod(node, Files(node).block, kFlagRecordUser);
  core.UserBlockLocked = false;
}

void ReleaseAppendHeld(Node& node) {
  CoreState& core = node.cycle.core;
  ShowLetters(node, 10, "UD");
  DropByMethod(node, Files(node).append, kFlagRecordAppend);
  core.AppendLockHeld.clear();
}

LockOutcome LockAppend(Node& node) {
  CoreState& core = node.cycle.core;
  if (core.AppendLockTarget == core.AppendLockHeld) return LockOutcome::Done;
  // Only one append lock is kept: one still held for another file would otherwise be
  // forgotten, and stay with this node for the rest of the cycle.
  if (!core.AppendLockHeld.empty()) ReleaseAppendHeld(node);
  ShowLetters(node, 10, "LD");
  if (!TakeByMethod(node, Files(node).append, core.AppendLockTarget, 0, kFlagRecordAppend)) {
    ShowLetters(node, 10, "UD");
    ReportNotHad(node, "append " + core.AppendLockTarget);
    return LockOutcome::NotHad;
  }
  core.AppendLockHeld = core.AppendLockTarget;
  return LockOutcome::Done;
}

void ReleaseAppend(Node& node) {
  CoreState& core = node.cycle.core;
  if (core.AppendLockHeld.empty() || core.AppendLockTarget != core.AppendLockHeld) return;
  ReleaseAppendHeld(node);
}

}  // namespace

int16_t UserBlockNumber(long callerRecordNumber) {
  return int16_t(LRound(Double(callerRecordNumber) / 4.0 + 0.26));
}

std::optional<LockAction> LockActionFromNumber(int number) {
  if (number < 1 || number > 10) return std::nullopt;
  return static_cast<LockAction>(number);
}

LockOutcome NodeLock(Node& node) {
  std::optional<LockAction> action = LockActionFromNumber(node.cycle.ModeWord);
  if (!action) return LockOutcome::Done;  // no such action: nothing at all
  return NodeLock(node, *action);
}

LockOutcome NodeLock(Node& node, LockAction action) {
  switch (action) {
    case LockAction::ReleaseAll:
      ReleaseUser(node);
      ReleaseMessage(node);
      break;
    case LockAction::ReopenAndRelease:
      // What was written through file 1 reaches the disk before another node may read it.
      NodeFiles(node).Close(1);
      ReleaseMessage(node);
      OpenMessageFile(node);
      break;
    case LockAction::LockMessageFile:
      if (LockMessage(node) == LockOutcome::NotHad) return LockOutcome::NotHad;
      break;
    case LockAction::ReleaseMessageFile:
      ReleaseMessage(node);
      break;
    case LockAction::LockUserFile:
      if (LockUser(node) == LockOutcome::NotHad) return LockOutcome::NotHad;
      break;
    case LockAction::LockUserBlock:
      if (LockBlock(node) == LockOutcome::NotHad) return LockOutcome::NotHad;
      break;
    case LockAction::ReleaseUserFile:
      ReleaseUser(node);
      break;
    case LockAction::ReleaseUserBlock:
      ReleaseBlock(node);
      break;
    case LockAction::LockAppend:
      if (LockAppend(node) == LockOutcome::NotHad) return LockOutcome::NotHad;
      break;
    case LockAction::ReleaseAppend:
      ReleaseAppend(node);
      break;
  }
  if (node.cycle.ModeWord >= 0) node.cycle.ModeWord = 2;
  return LockOutcome::Done;
}

void DropAllLocks(Node& node) {
  CoreState& core = node.cycle.core;
  core.lockFiles.reset();  // closing the descriptions ends every lock they hold
  core.MessageFileLocked = core.UserFileLocked = core.UserBlockLocked = false;
  core.FlagLockNesting = 0;
  core.AppendLockHeld.clear();
  core.LockStateText = "UM UU UB UD";
}

LockOutcome LockRecordRetry(Node& node, int operation, int record) {
  CoreState& core = node.cycle.core;
  const off_t start = off_t(record - 1) * 2;
  if (operation == 1) {
    if (record == kFlagRecordUser && ++core.FlagLockNesting > 1) return LockOutcome::Done;
    NodeLockFiles& files = Files(node);
    if (!files.flagFile) CreateIbmFlags(node);
    LockWaitResult result = LockWaitResult::Failed;
    if (files.flagFile) {
      result = files.flagFile->LockWithin(start, 2, ClockOf(node), kLockWaitMillis);
    }
    if (result == LockWaitResult::Locked) return LockOutcome::Done;
    if (record == kFlagRecordUser) core.FlagLockNesting -= 1;
    return LockOutcome::NotHad;
  }
  if (record == kFlagRecordUser && core.FlagLockNesting > 0 && --core.FlagLockNesting > 0) {
    return LockOutcome::Done;
  }
  NodeLockFiles& files = Files(node);
  if (files.flagFile) files.flagFile->Unlock(start, 2);
  return LockOutcome::Done;
}

void CreateIbmFlags(Node& node) {
  node.cycle.core.ShareActive = true;
  NodeLockFiles& files = Files(node);
  if (files.flagFile) return;  // held since this cycle began; reopening would drop its locks
  std::string name = DosDirectoryPart(node.config.MessagesFileName) + kFlagFileName;
  int error = 0;
  std::string path = LockHostPath(node, name, true, &error);
  if (path.empty()) {
    node.cycle.ErrorCode = error != 0 ? error : ErrBadFileName;  // a device is no flag file
    return;
  }
  auto file = RangeLockFile::Open(path, true, &error);
  if (!file) {
    node.cycle.ErrorCode = DosErrorFromErrno(error, true);
    return;
  }
  if (!file->FillIfEmpty(std::string(6, '\0'))) node.cycle.ErrorCode = 61;
  files.flagFile = std::move(file);
}

EnvironmentAnswers LinuxEnvironment(Node& node) {
  EnvironmentAnswers answers;
  GetDosVersion(node, answers.dosMajor, answers.dosMinor);
  return answers;
}

void DetectEnvironment(Node& node) { DetectEnvironment(node, LinuxEnvironment(node)); }

void DetectEnvironment(Node& node, const EnvironmentAnswers& answers) {
  CoreState& core = node.cycle.core;
  core.DosVersionText.clear();
  core.Os2VersionText.clear();
  core.DesqviewVersionText.clear();
  if (answers.dosMajor >= 10) {
    core.Os2VersionText =
        std::to_string(answers.dosMajor / 10) + "." + std::to_string(answers.dosMinor);
    node.config.NetworkType = 7;  // for this cycle: the configuration is read again
  } else {
    core.DosVersionText =
        std::to_string(answers.dosMajor) + "." + std::to_string(answers.dosMinor);
  }
  int method = node.config.NetworkType;
  if (node.config.NetworkType != 7 && answers.desqview) {
    core.DesqviewVersionText =
        std::to_string(answers.desqviewMajor) + "." + std::to_string(answers.desqviewMinor);
    WriteLocalLine(node, "DESQview detected!", 1);
    method = 4;  // only the SHARE decision sees it, never the lock method
  }
  if (answers.share) {
    WriteLocalLine(node, "SHARE detected!", 1);
    if (method != 3 && method != 4) core.ShareActive = true;
  }
}

void GiveUpTimeSlice(Node& node) { ClockOf(node).SleepMillis(kTimeSliceMillis); }

int16_t TestNetworkPresent() { return FalseValue; }

int16_t SetShareable(Node& node, const std::string& dosName) {
  struct stat st {};
  return ::stat(LockHostPath(node, dosName, false).c_str(), &st) == 0 ? 0 : -1;
}

std::string LockHostPath(Node& node, const std::string& dosName, bool forNewFile,
                         int* error) {
  ResolvedName resolved = NodeNames(node).Resolve(
      dosName, forNewFile ? DosNames::Purpose::Create : DosNames::Purpose::Existing);
  if (error) *error = resolved.error;
  // A device or a name that leads nowhere has nothing to lock.
  if (!resolved.ok() || resolved.isDevice()) return std::string();
  return resolved.hostPath;
}

}  // namespace morv
