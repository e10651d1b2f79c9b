// The node record in the message file: the locked read-patch-write and the reads.
#include <gtest/gtest.h>

#include "core/node.h"
#include "core/node_record.h"
#include "core/node_lock.h"
#include "messages/message_file.h"
#include "tests/support/fake_platform.h"
#include "tests/support/lock_peer.h"
#include "tests/support/message_fixture.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// ASSERT_EQ returns from this helper only, so after a failed open the calling test is marked
// failed but carries on with its next line.
void OpenMessageFileForTest(Node& node) {
  OpenMessageFile(node);
  ASSERT_EQ(node.cycle.ErrorCode, 0);
}

class NodeRecordFileTest : public ::testing::Test {
 protected:
  // The 4 here and NodeCount below have to agree: records 2 to 5 then belong to nodes 1 to 4, and
  // the added message starts at record 6.
  NodeRecordFileTest() : file(4) {
    fixtures::FixtureMessage message;
    file.Add(message);
    // Node 2's record as its previous cycle left it.
    fixtures::PutAt(file.record(3), 1, "ANN LEE");
    fixtures::PutAt(file.record(3), 32, "-1");
    // The fixture keeps its own copy of the bytes, and the tests compare the file on disk with it.
    file.WriteTo(dir / "MESSAGES");
    node.cycle.messages.MainMessageFileName = "MESSAGES";
    node.cycle.messages.MessageFileName = "GAMESM.DEF";  // a conference
    node.cycle.core.NodeRecordNumber = 3;
    node.config.NodeCount = 4;
  }

  // Declared ahead of node, since members are initialised in order of declaration and node's
  // platform takes dir.path().
  ScratchDir dir;
  fixtures::MessageFileFixture file;
  Node node{FakePlatform(dir.path())};
};

TEST_F(NodeRecordFileTest, UpdateRewritesOnlyThisNodesFieldsInTheMainFile) {
  // Starts at 0 so that the -1 expected below can only have come from the record on disk.
  int16_t seenSysopAvailable = 0;
  NodeRecordUpdate result = UpdateNodeRecord(node, [&](NodeRecord& record) {
    seenSysopAvailable = record.SysopAvailable();
    record.SetCallerName("JOHN DOE");
    record.SetNodeState(NodeRecord::kOnLine);
  });
  EXPECT_EQ(result, NodeRecordUpdate::kWritten);
  EXPECT_EQ(seenSysopAvailable, -1);  // the patch sees the record as it is on disk
  EXPECT_EQ(node.cycle.messages.MessageFileName, node.cycle.messages.MainMessageFileName);

  std::string want = file.Bytes();
  // Record 3 starts after 2 * 128 = 256 bytes and positions count from 1, so its column 1 is 257
  // and its column 57 is 313. The name is padded with 23 blanks to its full 31 columns, which
  // wipes the old name.
  fixtures::PutAt(want, 2 * 128 + 1, "JOHN DOE" + std::string(23, ' '));
  fixtures::PutAt(want, 2 * 128 + 57, "A");
  EXPECT_EQ(dir.Read("MESSAGES"), want);
}

TEST_F(NodeRecordFileTest, TheWriteAfterTheWaitUsesTheFileAsItIsOpen) {
  node.cycle.messages.MessageFileName = node.cycle.messages.MainMessageFileName;
  OpenMessageFileForTest(node);
  // With this name in place the write below can reach MESSAGES only through the file already open,
  // not by opening it again by name.
  node.cycle.messages.MessageFileName = "unchanged";
  EXPECT_EQ(UpdateNodeRecordInOpenFile(
                node, [](NodeRecord& record) { record.SetNodeState(NodeRecord::kOnLine); }),
            NodeRecordUpdate::kWritten);
  EXPECT_EQ(node.cycle.messages.MessageFileName, "unchanged");
  EXPECT_EQ(dir.Read("MESSAGES").substr(2 * 128 + 56, 1), "A");

  NodeRecord other;
  ASSERT_TRUE(ReadNodeRecord(node, 3, other));
  EXPECT_EQ(other.ShownName(), "ANN LEE");
  EXPECT_TRUE(other.OnLine());
}

TEST_F(NodeRecordFileTest, NothingIsWrittenWithoutTheMessageFileLock) {
  // Another node holds the message-file lock (a lock on the file itself, network type 3).
  auto other = OtherLockingNode(dir.path());
  ASSERT_EQ(NodeLock(*other, LockAction::LockMessageFile), LockOutcome::Done);

  UseLocksOnTheFiles(node);
  auto patch = [](NodeRecord& record) { record.SetNodeState(NodeRecord::kOnLine); };
  EXPECT_EQ(UpdateNodeRecord(node, patch), NodeRecordUpdate::kLockFailed);
  EXPECT_EQ(node.cycle.ModeWord, -1);
  EXPECT_EQ(dir.Read("MESSAGES"), file.Bytes());

  // Once the other node lets go, the write goes through and the lock is given back.
  ASSERT_EQ(NodeLock(*other, LockAction::ReleaseMessageFile), LockOutcome::Done);
  // The failed lock left ModeWord at -1; it is reset so that the second try does not start from
  // the first one's failure.
  node.cycle.ModeWord = 0;
  EXPECT_EQ(UpdateNodeRecord(node, patch), NodeRecordUpdate::kWritten);
  EXPECT_EQ(dir.Read("MESSAGES").substr(2 * 128 + 56, 1), "A");
  EXPECT_FALSE(node.cycle.core.MessageFileLocked);
  EXPECT_EQ(node.cycle.core.LockStateText, "UM UU UB UD");
  // The flag above is only this node's own view; the other node getting the lock shows that it was
  // really released.
  ASSERT_EQ(NodeLock(*other, LockAction::LockMessageFile), LockOutcome::Done);
}

TEST_F(NodeRecordFileTest, ANodeBeyondTheNodeCountWritesNothing) {
  // Node 5 of a four-node board: record 6 is the first message's header.
  node.cycle.core.NodeRecordNumber = 6;
  EXPECT_FALSE(NodeNumberFits(node));
  auto patch = [](NodeRecord& record) { record.SetNodeState(NodeRecord::kOnLine); };
  EXPECT_EQ(UpdateNodeRecord(node, patch), NodeRecordUpdate::kNotANodeRecord);
  node.cycle.messages.MessageFileName = "MESSAGES";
  OpenMessageFileForTest(node);
  // The range check has to hold for a file that is already open too, or the patch would land in
  // the message header.
  EXPECT_EQ(UpdateNodeRecordInOpenFile(node, patch), NodeRecordUpdate::kNotANodeRecord);
  EXPECT_EQ(dir.Read("MESSAGES"), file.Bytes());
  EXPECT_FALSE(node.cycle.core.MessageFileLocked);

  node.cycle.core.NodeRecordNumber = 5;  // node 4, the last
  // The limit is inclusive: 5 - 1 = 4 equals NodeCount.
  EXPECT_TRUE(NodeNumberFits(node));
}

TEST_F(NodeRecordFileTest, AFileThatCannotBeOpenedIsReported) {
  node.cycle.messages.MainMessageFileName = "NO\\SUCH\\MESSAGES";
  // With no record read there is nothing to patch, so the callback must not run at all.
  bool patched = false;
  NodeRecordUpdate result = UpdateNodeRecord(node, [&](NodeRecord&) { patched = true; });
  EXPECT_EQ(result, NodeRecordUpdate::kFileError);
  EXPECT_FALSE(patched);
  EXPECT_NE(node.cycle.ErrorCode, 0);
}

}  // namespace
}  // namespace morv
