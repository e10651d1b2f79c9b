/*
 * Checks the lock-out threshold, the choice of help file, the level write and the dropped-carrier
 * count against scratch files and a fake port. The fixture adds one caller with a real user
 * record, so the tests can compare the caller state in memory with the record on disk. Each test
 * changes only the settings it is about before it provokes violations.
 */
#include "callers/security.h"

#include <gtest/gtest.h>

#include "callers/user_file.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "platform/dos_files.h"
#include "platform/text.h"
#include "tests/support/fake_platform.h"
#include "tests/support/logon_fixture.h"

namespace morv {
namespace {

// The record number returned by AddUser is kept, because one test sets the caller's number to 0
// and back, and another reads the same record from disk. Level 20 is both in the record and in
// memory at the start.
struct SecurityTest : ::testing::Test, LogonFixture {
  int number = 0;
  SecurityTest() {
    number = AddUser("JOHN SMITH", "PLUGH", 20);
    CallerState& caller = node.cycle.caller;
    caller.CallerRecordNumber = static_cast<int16_t>(number);
    caller.CallerName = "JOHN SMITH";
    caller.CallerFirstName = "JOHN";
    caller.CallerSecurity = 20;
    caller.ViolationText = "MAIN D";
  }
  // Violations until the lock-out or `most`; returns how many it took (0: none locked).
  int ViolationsToLockOut(int most) {
    for (int i = 1; i <= most; ++i) {
      RecordSecurityViolation(node);
      if (node.cycle.caller.LockOutPending) return i;
    }
    return 0;
  }
};

TEST_F(SecurityTest, FourthViolationLocksOutWithThree) {
  node.config.MaxViolations = 3;
  EXPECT_EQ(ViolationsToLockOut(10), 4);
  EXPECT_EQ(node.cycle.caller.CallerSecurity, -32767);
  EXPECT_EQ(node.cycle.OutputLine, "SECURITY VIOLATION!  Sysop can reinstate");
  ASSERT_EQ(LogLines().size(), 4u);
  EXPECT_EQ(LogLines()[0], "SV!-MAIN D");
  // No help file: the one-line message instead.
  EXPECT_NE(port->output().find("Sorry, JOHN, action not permitted"), std::string::npos);
}

TEST_F(SecurityTest, NoLockOutWithoutMaximumOrRecord) {
  node.config.MaxViolations = 0;
  EXPECT_EQ(ViolationsToLockOut(50), 0);
  EXPECT_EQ(node.cycle.caller.CallerSecurity, 20);
  // A guest (no record) is only logged.
  node.config.MaxViolations = 1;
  node.cycle.caller.CallerRecordNumber = 0;
  EXPECT_EQ(ViolationsToLockOut(5), 0);
  // At the minimum logon level the lock-out comes without the message.
  node.cycle.caller.CallerRecordNumber = static_cast<int16_t>(number);
  // The 50 and 5 violations above are still counted. Without this reset the first new one would
  // already be over the maximum of 1, and the result would be 1 instead of 2.
  node.cycle.caller.SecurityViolationCount = 0;
  node.cycle.caller.CallerSecurity = node.config.MinLogonSecurity;
  EXPECT_EQ(ViolationsToLockOut(5), 2);
  EXPECT_EQ(node.cycle.OutputLine, "");
}

TEST_F(SecurityTest, DownloadViolationShowsItsOwnHelpFile) {
  dir.Write("HELP/SECVIO.HLP", "General violation text\r\n");
  // The configured name uses a DOS backslash while the file was written with a slash; both have to
  // reach the same file.
  node.config.ViolationHelpFile = "HELP\\SECVIO.HLP";
  RecordSecurityViolation(node);
  EXPECT_NE(port->TakeOutput().find("General violation text"), std::string::npos);
  dir.Write("HELP/DOWNVIO.HLP", "No download for you\r\n");
  node.cycle.caller.ViolationText = "FILE Download";
  RecordSecurityViolation(node);
  EXPECT_NE(port->TakeOutput().find("No download for you"), std::string::npos);
}

TEST_F(SecurityTest, LevelWriteKeepsAnotherNodesChange) {
  node.config.MaxViolations = 1;
  // Needed before the write: it puts -32767 in CallerSecurity and the message in OutputLine, which
  // WriteCallerSecurity consumes.
  EXPECT_EQ(ViolationsToLockOut(5), 2);
  // Another node changes the caller's city and page length meanwhile.
  {
    FileTable other(&NodeNames(node));
    ASSERT_EQ(other.Open(7, "USERS", FileMode::Random, 128), 0);
    std::string bytes;
    other.Get(7, number, bytes);
    UserRecord record(bytes);
    record.SetUserRecCity("NEWCITY BY NODE 2");
    other.Put(7, number, record.bytes());
  }
  // Makes the copy in memory differ from the disk. If the write stored this whole buffer instead
  // of only the level, the city below would read STALE COPY.
  node.cycle.caller.UserRecordBuffer.SetUserRecCity("STALE COPY");
  WriteCallerSecurity(node);
  const UserRecord disk = DiskRecord(number);
  EXPECT_EQ(disk.UserRecSecurity(), -32767);
  EXPECT_EQ(TrimBlanks(disk.UserRecCity()), "NEWCITY BY NODE 2");
  EXPECT_EQ(disk.UserRecPassword(), "PLUGH          ");
  EXPECT_EQ(node.cycle.caller.DenyReason, 5);
  EXPECT_NE(port->output().find("SECURITY VIOLATION!  Sysop can reinstate"), std::string::npos);
  EXPECT_FALSE(node.cycle.core.UserBlockLocked);  // the lock was let go
}

TEST(DroppedCarrier, CountsUnlessTheEntryHasALimit) {
  ScratchDir dir;
  Node node(FakePlatform(dir.path()));
  // Starting at 254, two drops pass 255, which shows that the counts in memory are not held to one
  // byte.
  node.cycle.caller.DroppedCarrierCount = 254;
  node.cycle.caller.MainCounters.DroppedCarriers = 254;
  CountDroppedCarrier(node);
  CountDroppedCarrier(node);
  EXPECT_EQ(node.cycle.caller.DroppedCarrierCount, 256);
  EXPECT_EQ(node.cycle.caller.MainCounters.DroppedCarriers, 256);
  node.cycle.caller.Limits.DropLimit = 5;  // a limit in the entry: drops are not counted
  CountDroppedCarrier(node);
  EXPECT_EQ(node.cycle.caller.DroppedCarrierCount, 256);
}

}  // namespace
}  // namespace morv
