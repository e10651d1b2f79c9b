// Two node programs on one copy of the sample board, each answering a call on its own modem
// line, their callers doing the same thing at the same moment: saving a message, changing
// a header the other kills, uploading under one name with lrzsz's sx.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "messages/message_records.h"
#include "platform/record.h"
#include "tests/support/line_node.h"

namespace morv {
namespace {

// A message as the message file holds it, walked as the readers walk it: from the first
// header, record count by record count, to the free area.
struct StoredMessage {
  MessageHeader header;
  std::vector<std::string> lines;
};

Record RecordAt(const std::string& file, int32_t number) {
  return Record(file.substr(static_cast<std::size_t>(number - 1) * kMessageRecordLength, kMessageRecordLength));
}

std::vector<StoredMessage> StoredMessages(const std::string& file, Checkpoint& checkpoint) {
  checkpoint = DecodeCheckpoint(RecordAt(file, 1));
  std::vector<StoredMessage> messages;
  int32_t at = checkpoint.FirstHeaderRecord;
  while (at < checkpoint.NextFreeRecord && static_cast<std::size_t>(at) * kMessageRecordLength <= file.size()) {
    const Record first = RecordAt(file, at);
    if (!IsHeaderRecord(first) || HeaderRecordCount(first) < 1) break;
    StoredMessage message{DecodeHeader(first), {}};
    std::vector<Record> text;
    for (int32_t r = at + HeaderCountByte(first); r < at + message.header.RecordCount; ++r) {
      text.push_back(RecordAt(file, r));
    }
    message.lines = DecodeMessageText(text);
    messages.push_back(message);
    at += message.header.RecordCount;
  }
  EXPECT_EQ(at, checkpoint.NextFreeRecord) << "the walk ends at the free area";
  return messages;
}

class TwoLineNodes : public ::testing::Test {
 protected:
  TwoLineNodes() : board(2), one(board.dir, 1), two(board.dir, 2) {}

  // JOHN SMITH on node 1, KIM ASSIST (a co-sysop of the sample) on node 2, both at the MAIN
  // prompt.
  void BothLogOn() {
    ASSERT_NO_FATAL_FAILURE(one.CallAndLogOn());
    ASSERT_NO_FATAL_FAILURE(two.CallAndLogOn(false, "kim", "assist", "owlnight"));
  }

  LineBoard board;
  LineNode one;
  LineNode two;
};

TEST_F(TwoLineNodes, BothSaveAMessageAtOnce) {
  ASSERT_NO_FATAL_FAILURE(BothLogOn());
  const std::map<std::string, std::string> texts = {{"JOHN SMITH", "Sent from node one."},
                                                    {"KIM ASSIST", "Sent from node two."}};
  // Each caller writes a message to the sysop up to the privacy question, the last one
  // before the save.
  for (LineNode* line : {&one, &two}) {
    const std::string& text = line == &one ? texts.at("JOHN SMITH") : texts.at("KIM ASSIST");
    ASSERT_NO_FATAL_FAILURE(line->TypeAndSee("E", "or name (2 Char. Min.)"));
    ASSERT_NO_FATAL_FAILURE(line->TypeAndSee("s", "Carbon copy to another (Y,[N])"));
    ASSERT_NO_FATAL_FAILURE(line->TypeAndSee("", "Subject"));
    ASSERT_NO_FATAL_FAILURE(line->TypeAndSee("at the same moment", " 1: "));
    ASSERT_NO_FATAL_FAILURE(line->TypeAndSee(text, " 2: "));
    ASSERT_NO_FATAL_FAILURE(line->TypeAndSee("", "Edit Sub-function"));
    ASSERT_NO_FATAL_FAILURE(line->TypeAndSee("s", "Make msg"));
  }
  const std::size_t fromOne = one.Mark();
  const std::size_t fromTwo = two.Mark();
  one.Type("u\r");
  two.Type("u\r");
  ASSERT_TRUE(one.CallerSees(" command <", fromOne)) << one.Since(fromOne);
  ASSERT_TRUE(two.CallerSees(" command <", fromTwo)) << two.Since(fromTwo);
  const std::string savedOne = one.Since(fromOne);
  const std::string savedTwo = two.Since(fromTwo);
  const bool oneFirst = savedOne.find("Adding new msg # 6") != std::string::npos;
  EXPECT_NE(savedOne.find(oneFirst ? "Adding new msg # 6" : "Adding new msg # 7"), std::string::npos) << savedOne;
  EXPECT_NE(savedTwo.find(oneFirst ? "Adding new msg # 7" : "Adding new msg # 6"), std::string::npos) << savedTwo;

  // The file holds the five messages of the sample and both new ones, whole, numbered on,
  // and its checkpoint counts them.
  Checkpoint checkpoint;
  const std::vector<StoredMessage> messages = StoredMessages(board.dir.Read("MESSAGES"), checkpoint);
  ASSERT_EQ(messages.size(), 7u);
  for (std::size_t i = 0; i < messages.size(); ++i) EXPECT_EQ(messages[i].header.Number, static_cast<int32_t>(i + 1));
  EXPECT_EQ(checkpoint.HighestMessageNumber, 7);
  for (const StoredMessage& message : {messages[5], messages[6]}) {
    ASSERT_EQ(texts.count(message.header.Sender), 1u) << message.header.Sender;
    EXPECT_EQ(message.lines, std::vector<std::string>{texts.at(message.header.Sender)});
    EXPECT_EQ(message.header.Subject, "AT THE SAME MOMENT");
  }
  EXPECT_NE(messages[5].header.Sender, messages[6].header.Sender);

  // The row each save added to its node's index leads to its own message, whichever saved
  // first.
  ASSERT_NO_FATAL_FAILURE(one.TypeAndSee("r " + std::string(oneFirst ? "6" : "7"), texts.at("JOHN SMITH")));
  ASSERT_NO_FATAL_FAILURE(two.TypeAndSee("r " + std::string(oneFirst ? "7" : "6"), texts.at("KIM ASSIST")));
}

// A header changed on one node while the other node kills the message: the change lands,
// the kill stays.
TEST_F(TwoLineNodes, AHeaderEditKeepsTheKillMadeMeanwhile) {
  ASSERT_NO_FATAL_FAILURE(BothLogOn());
  ASSERT_NO_FATAL_FAILURE(one.TypeAndSee("r 1", "More [Y]es"));
  ASSERT_NO_FATAL_FAILURE(one.TypeAndSee("s", "Change sender's name from SYSOP to"));
  // Node 2 kills the message while node 1's caller is in the middle of the questions.
  std::size_t from = two.Mark();
  two.Type("k 1\r");
  ASSERT_TRUE(two.AnswerUntilSeen("Killed Msg # 1", from, "y", 5)) << two.Since(from);
  ASSERT_NO_FATAL_FAILURE(two.TypeAndSee("", " command <"));

  from = one.Mark();
  ASSERT_NO_FATAL_FAILURE(one.TypeAndSee("", "Change receiver's name from"));
  ASSERT_NO_FATAL_FAILURE(one.TypeAndSee("", "Change subject from"));
  one.Type("edited subject\r");
  ASSERT_TRUE(one.AnswerUntilSeen("Message header changed", from, "", 6)) << one.Since(from);

  Checkpoint checkpoint;
  const std::vector<StoredMessage> messages = StoredMessages(board.dir.Read("MESSAGES"), checkpoint);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0].header.Number, 1);
  EXPECT_EQ(messages[0].header.Subject, "EDITED SUBJECT");
  EXPECT_EQ(messages[0].header.Status, kKilledMark) << "the kill made meanwhile stays";
}

// Both callers upload NEW.ZIP at once: one node receives it whole from sx, the other
// caller is told the name is in use; the upload area holds one file and one entry.
TEST_F(TwoLineNodes, OneUploadNameOnBothNodes) {
  if (::access("/usr/bin/sx", X_OK) != 0) GTEST_SKIP() << "lrzsz is not installed";
  const std::string zip = board.dir.Read("FILES/GAMES.ZIP");
  board.dir.Write("NEWFILE.ZIP", zip);
  ASSERT_NO_FATAL_FAILURE(BothLogOn());
  for (LineNode* line : {&one, &two}) ASSERT_NO_FATAL_FAILURE(line->TypeAndSee("F", "FILE command"));
  const std::size_t fromOne = one.Mark();
  const std::size_t fromTwo = two.Mark();
  one.Type("U NEW.ZIP C\r");
  two.Type("U NEW.ZIP C\r");
  const std::string refusal = "NEW.ZIP is being uploaded on another node";
  LineNode* winner = nullptr;
  LineNode* loser = nullptr;
  for (int waited = 0; waited < 20000 && !loser; waited += 100) {
    if (one.CallerSees(refusal, fromOne, 50)) loser = &one, winner = &two;
    else if (two.CallerSees(refusal, fromTwo, 50)) loser = &two, winner = &one;
  }
  ASSERT_NE(loser, nullptr) << one.Since(fromOne) << "\n---\n" << two.Since(fromTwo);
  const std::size_t from = winner == &one ? fromOne : fromTwo;
  ASSERT_TRUE(loser->CallerSees("FILE command", loser == &one ? fromOne : fromTwo));
  EXPECT_EQ(loser->Since(loser == &one ? fromOne : fromTwo).find("Describe "), std::string::npos);

  ASSERT_TRUE(winner->AnswerUploadQuestions("Sent while the other node asked", "<Ctrl X> aborts", from))
      << winner->Since(from);
  EXPECT_EQ(winner->RunOnLine("sx -b -q NEWFILE.ZIP", board.dir.path()), 0);
  ASSERT_TRUE(winner->node->WaitFor("Thanks for the upload!", 30000)) << winner->Screen();
  const std::string arrived = board.dir.Read("UPLOAD/NEW.ZIP");
  ASSERT_GE(arrived.size(), zip.size());
  EXPECT_EQ(arrived.substr(0, zip.size()), zip);
  EXPECT_FALSE(board.dir.Exists("UPLOAD/NEW.ZIP.UP~"));
  const std::string entries = board.dir.Read("FILES/UPLOAD.DIR");
  const std::size_t entry = entries.find("NEW.ZIP ");
  ASSERT_NE(entry, std::string::npos) << entries;
  EXPECT_EQ(entries.find("NEW.ZIP ", entry + 1), std::string::npos) << entries;
  EXPECT_NE(entries.find("Sent while the other node asked"), std::string::npos) << entries;
  for (LineNode* line : {&one, &two}) ASSERT_NO_FATAL_FAILURE(line->LogOff());
  const std::string log = board.dir.Read("CALLERS");
  const std::size_t uploaded = log.find("NEW.ZIP >> uploaded <<");
  ASSERT_NE(uploaded, std::string::npos) << log;
  EXPECT_EQ(log.find("NEW.ZIP >> uploaded <<", uploaded + 1), std::string::npos) << log;
}

}  // namespace
}  // namespace morv
