/*
 * Checks the byte-range and named locks against real files in a temporary directory made fresh for
 * each test. Contention is staged inside one process by opening the same path twice, which works
 * because a lock belongs to the open and not to the process. Waits run on the fake clock, so
 * bounds of minutes cost no real time and the sleeps can be counted exactly.
 */
#include "platform/locks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/fake_clock.h"

namespace morv {
namespace {

class LocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/morv-locks-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST_F(LocksTest, TwoDescriptionsOfOneProcessExcludeEachOther) {
  auto a = RangeLockFile::Open(Path("IBMFLAGS"), true);
  auto b = RangeLockFile::Open(Path("IBMFLAGS"), true);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->TryLock(4, 2));
  EXPECT_TRUE(a->TryLock(4, 2)) << "the holder may take its own range again";
  // Starts at -1 so that the later check for 0 proves TryLock set it on a conflict.
  int error = -1;
  EXPECT_FALSE(b->TryLock(4, 2, &error));
  EXPECT_EQ(error, 0) << "a conflict is not a failure";
  EXPECT_TRUE(b->TryLock(0, 2)) << "other records stay free";
  EXPECT_TRUE(a->Unlock(4, 2));
  EXPECT_TRUE(b->TryLock(4, 2));
}

TEST_F(LocksTest, ClosingAnotherDescriptorKeepsTheLock) {
  // The fault of classic record locks: any close of the file dropped them.
  auto holder = RangeLockFile::Open(Path("USERS"), true);
  ASSERT_TRUE(holder && holder->TryLock(0, 1));
  { auto other = RangeLockFile::Open(Path("USERS"), false); }
  // The other open has already been closed by the end of its block, so this try shows whether that
  // close disturbed the holder's lock.
  auto contender = RangeLockFile::Open(Path("USERS"), false);
  EXPECT_FALSE(contender->TryLock(0, 1));
  holder.reset();  // closing the holder's own description ends it
  EXPECT_TRUE(contender->TryLock(0, 1));
}

TEST_F(LocksTest, WaitEndsWhenTheHolderLetsGo) {
  auto holder = RangeLockFile::Open(Path("MESSAGES"), true);
  auto waiter = RangeLockFile::Open(Path("MESSAGES"), true);
  ASSERT_TRUE(holder->TryLock(0, 2));
  FakeClock clock;
  // The hook frees the range during the third sleep, so the waiter's next try succeeds and the
  // count stays at 3.
  clock.SetSleepHook([&] {
    if (clock.SleepCount() == 3) holder->Unlock(0, 2);
  });
  EXPECT_EQ(waiter->LockWithin(0, 2, clock, 60000), LockWaitResult::Locked);
  EXPECT_EQ(clock.SleepCount(), 3);
}

TEST_F(LocksTest, WaitIsBoundedAndCanBeAbandoned) {
  auto holder = RangeLockFile::Open(Path("MESSAGES"), true);
  auto waiter = RangeLockFile::Open(Path("MESSAGES"), true);
  ASSERT_TRUE(holder->TryLock(0, 2));
  FakeClock clock;
  EXPECT_EQ(waiter->LockWithin(0, 2, clock, 5 * 60000), LockWaitResult::TimedOut);
  EXPECT_GE(clock.SleptMillis(), 5 * 60000);
  // The wait may overrun its bound by less than two polls: between 300000 and 300200 ms here.
  EXPECT_LT(clock.SleptMillis(), 5 * 60000 + 2 * kLockPollMillis);

  int asked = 0;
  // The callback says yes three times and no on the fourth, which ends the wait long before the
  // bound.
  EXPECT_EQ(waiter->LockWithin(0, 2, clock, 5 * 60000, [&] { return ++asked < 4; }),
            LockWaitResult::Abandoned);
  EXPECT_EQ(asked, 4);
}

TEST_F(LocksTest, NamedLockIsOnTheFileWhateverItsName) {
  std::ofstream(Path("USERS")) << "record";
  ASSERT_EQ(symlink(Path("USERS").c_str(), Path("users.lnk").c_str()), 0);
  FakeClock clock;
  std::unique_ptr<NamedLock> first, second, block;
  // A bound of 0 still makes one try, enough when nobody holds the slot.
  ASSERT_EQ(NamedLock::Acquire(Path("USERS"), 0, false, clock, 0, {}, &first),
            LockWaitResult::Locked);
  EXPECT_EQ(NamedLock::Acquire(Path("users.lnk"), 0, false, clock, 1000, {}, &second),
            LockWaitResult::TimedOut);
  EXPECT_FALSE(second);
  EXPECT_EQ(NamedLock::Acquire(Path("USERS"), 3, false, clock, 0, {}, &block),
            LockWaitResult::Locked)
      << "another slot of the same file is another lock";

  struct stat st {};
  ASSERT_EQ(stat(Path("USERS").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 6) << "a named lock never changes the file";

  first.reset();
  EXPECT_EQ(NamedLock::Acquire(Path("users.lnk"), 0, false, clock, 0, {}, &second),
            LockWaitResult::Locked);
}

TEST_F(LocksTest, NamedLockOnAMissingFile) {
  FakeClock clock;
  std::unique_ptr<NamedLock> lock;
  int error = 0;
  EXPECT_EQ(NamedLock::Acquire(Path("NEW.TXT"), 0, false, clock, 0, {}, &lock, &error),
            LockWaitResult::NoFile);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(NamedLock::Acquire(Path("NEW.TXT"), 0, true, clock, 0, {}, &lock),
            LockWaitResult::Locked);
  EXPECT_EQ(access(Path("NEW.TXT").c_str(), F_OK), 0);
}

TEST_F(LocksTest, FillIfEmptyWritesOnlyANewFile) {
  auto file = RangeLockFile::Open(Path("IBMFLAGS"), true);
  ASSERT_TRUE(file->FillIfEmpty(std::string(6, '\0')));
  // The second call succeeds without writing: six zero bytes already count as content, so a file
  // in use keeps its records.
  ASSERT_TRUE(file->FillIfEmpty("xxxxxxxxxx"));
  std::ifstream in(Path("IBMFLAGS"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, std::string(6, '\0'));
}

}  // namespace
}  // namespace morv
