/*
 * Takes and drops exclusive locks on byte ranges of a file through fcntl's open file description
 * locks, which belong to one open of the file and not to the process. NamedLock turns a slot
 * number into a one-byte range and keeps its RangeLockFile, and so the descriptor, for as long as
 * it lives. Acquire runs through Open and LockWithin, which polls TryLock until the range is free,
 * the time is up or the caller gives up.
 */
#include "platform/locks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/clock.h"

namespace morv {

namespace {

// F_OFD_* need the GNU names; spell the values out where an old libc lacks them.
#ifndef F_OFD_SETLK
#define F_OFD_SETLK 37
#endif

int RangeCall(int fd, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  lock.l_pid = 0;  // must be 0 for description locks
  int result;
  do {
    result = fcntl(fd, F_OFD_SETLK, &lock);
  } while (result == -1 && errno == EINTR);
  return result;
}

}  // namespace

std::unique_ptr<RangeLockFile> RangeLockFile::Open(const std::string& hostPath, bool create,
                                                   int* error) {
  // A write lock needs a descriptor open for writing. O_CLOEXEC keeps it from an executed program,
  // which would otherwise share the lock and hold it on after the close here.
  int flags = O_RDWR | O_CLOEXEC | O_NOCTTY;
  if (create) flags |= O_CREAT;
  int fd;
  do {
    fd = ::open(hostPath.c_str(), flags, 0666);
  } while (fd == -1 && errno == EINTR);
  if (fd == -1) {
    if (error) *error = errno;
    return nullptr;
  }
  if (error) *error = 0;
  return std::unique_ptr<RangeLockFile>(new RangeLockFile(fd, hostPath));
}

RangeLockFile::~RangeLockFile() { ::close(fd_); }

bool RangeLockFile::IsRegularFile() const {
  struct stat st {};
  return fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

bool RangeLockFile::FillIfEmpty(const std::string& bytes) {
  struct stat st {};
  if (fstat(fd_, &st) != 0) return false;
  if (st.st_size != 0) return true;
  // Two nodes may both find it empty; both write the same bytes at the same place.
  std::size_t done = 0;
  while (done < bytes.size()) {
    // A write may be short: if 4 of 10 bytes go out, the next round writes the other 6 at offset
    // 4.
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, off_t(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += std::size_t(n);
  }
  return true;
}

bool RangeLockFile::TryLock(off_t start, off_t length, int* error) {
  if (RangeCall(fd_, F_WRLCK, start, length) == 0) {
    if (error) *error = 0;
    return true;
  }
  int e = errno;
  // False with error 0 means that another open holds the range; any other number is a real
  // failure, on which LockWithin stops.
  if (error) *error = (e == EAGAIN || e == EACCES) ? 0 : e;
  return false;
}

bool RangeLockFile::Unlock(off_t start, off_t length) {
  return RangeCall(fd_, F_UNLCK, start, length) == 0;
}

LockWaitResult RangeLockFile::LockWithin(off_t start, off_t length, Clock& clock,
                                         int64_t boundMillis,
                                         const std::function<bool()>& keepWaiting, int* error) {
  const int64_t began = clock.MonotonicMillis();
  for (;;) {
    int e = 0;
    if (TryLock(start, length, &e)) return LockWaitResult::Locked;
    if (e != 0) {
      if (error) *error = e;
      return LockWaitResult::Failed;
    }
    // Checked after the try, so a bound of 0 still gives one attempt.
    if (clock.MonotonicMillis() - began >= boundMillis) return LockWaitResult::TimedOut;
    if (keepWaiting && !keepWaiting()) return LockWaitResult::Abandoned;
    clock.SleepMillis(kLockPollMillis);
  }
}

LockWaitResult NamedLock::Acquire(const std::string& hostPath, int64_t slot, bool create,
                                  Clock& clock, int64_t boundMillis,
                                  const std::function<bool()>& keepWaiting,
                                  std::unique_ptr<NamedLock>* out, int* error) {
  // Released before the new try, since an old lock on the same slot would conflict even within
  // this process.
  out->reset();
  int e = 0;
  auto file = RangeLockFile::Open(hostPath, create, &e);
  if (!file) {
    if (error) *error = e;
    return LockWaitResult::NoFile;
  }
  LockWaitResult result =
      file->LockWithin(kNamedLockBase + slot, 1, clock, boundMillis, keepWaiting, error);
  if (result == LockWaitResult::Locked) out->reset(new NamedLock(std::move(file), slot));
  return result;
}

NamedLock::~NamedLock() {
  // Closing the description would drop it too; the explicit release says what is meant.
  file_->Unlock(kNamedLockBase + slot_, 1);
}

}  // namespace morv
