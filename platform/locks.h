// Byte-range locks between nodes: the only mutual exclusion the board has.
//
// Every lock here is an open-file-description lock (F_OFD_SETLK): it belongs to one open of
// the file, not to the process. Classic POSIX record locks are never used, because closing
// *any* descriptor of a file drops all of the process's locks on it - a door run, a directory
// listing or a second open of the user file would silently unlock it. With descriptions:
//   - two nodes (or two Node objects in one test process) exclude each other;
//   - a lock ends when its own description is closed, and only then;
//   - every descriptor is opened close-on-exec, so a child program started while a lock is
//     held (a door, an archiver) does not hold it.
//
// Waits poll: a try, then a short sleep on the node's Clock, until the lock is had, the
// bound runs out, or the caller's `keepWaiting` says to stop. The fake clock of the tests
// advances itself in SleepMillis, so a bound of minutes passes at once there.
//
// Named locks (the network lock services that named their locks after the file: semaphores,
// resident interfaces, mailboxes) are kept on the named file itself, in a reserved range past
// anything a DOS file can hold (from 4 GiB on; a lock may lie beyond the end of a file and
// never changes its size or contents). Slot 0 is the lock on the whole file; slot n is a
// sub-lock of the file (a block of user records). Because the lock lives on the file, every
// name of it - another case, a symbolic link, another drive letter mapped to the same
// directory - meets the same lock, and two different files never share one.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace morv {

class Clock;

enum class LockWaitResult {
  Locked,     // the range is ours
  TimedOut,   // another description held it for the whole bound
  Abandoned,  // keepWaiting said to stop
  Failed,     // the lock call itself failed (not a conflict); errno-style code kept
  NoFile,     // a named lock's file could not be opened; errno-style code kept
};

// How often a wait tries again. Short enough that a released lock is taken at once by the
// eye, long enough that a waiting node costs nothing.
constexpr int64_t kLockPollMillis = 100;

// First byte of the named-lock range (see above).
constexpr off_t kNamedLockBase = off_t{1} << 32;

class RangeLockFile {
 public:
  // Opens the host file read-write and close-on-exec for locking; `create` makes it when
  // missing (mode 0666 less the umask). Null on failure, with errno's value in *error.
  static std::unique_ptr<RangeLockFile> Open(const std::string& hostPath, bool create,
                                             int* error = nullptr);
  ~RangeLockFile();  // closing the description drops every lock it holds
  RangeLockFile(const RangeLockFile&) = delete;
  RangeLockFile& operator=(const RangeLockFile&) = delete;

  const std::string& path() const { return path_; }
  bool IsRegularFile() const;
  // Writes `bytes` at the start when the file is empty (a new flag file gets its records).
  bool FillIfEmpty(const std::string& bytes);

  // One exclusive try. False on a conflict (error 0) or a failure (errno's value in *error).
  bool TryLock(off_t start, off_t length, int* error = nullptr);
  // Releasing a range this description does not hold is not an error.
  bool Unlock(off_t start, off_t length);
  // Polls until the lock is had, `boundMillis` of the clock have passed since the first try,
  // or `keepWaiting` (asked before every sleep) returns false.
  LockWaitResult LockWithin(off_t start, off_t length, Clock& clock, int64_t boundMillis,
                            const std::function<bool()>& keepWaiting = {}, int* error = nullptr);

 private:
  RangeLockFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

// A named lock as described at the top: a held one-byte range at kNamedLockBase + slot of
// the file, on a description of its own. Destroying it releases the lock.
class NamedLock {
 public:
  // `create` makes a missing file (an append target that does not exist yet). On any result
  // but Locked, *out stays empty.
  static LockWaitResult Acquire(const std::string& hostPath, int64_t slot, bool create,
                                Clock& clock, int64_t boundMillis,
                                const std::function<bool()>& keepWaiting,
                                std::unique_ptr<NamedLock>* out, int* error = nullptr);
  ~NamedLock();

  const std::string& path() const { return file_->path(); }
  int64_t slot() const { return slot_; }

 private:
  NamedLock(std::unique_ptr<RangeLockFile> file, int64_t slot)
      : file_(std::move(file)), slot_(slot) {}
  std::unique_ptr<RangeLockFile> file_;
  int64_t slot_;
};

}  // namespace morv
