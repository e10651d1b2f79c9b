// The sample board's message file, as committed under sample/.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/node_record.h"
#include "messages/message_records.h"

namespace morv {
namespace {

std::string SampleFile(const std::string& name) {
  // The source tree: from the environment, else two levels above this file.
  const char* fromEnvironment = std::getenv("MORV_SOURCE");
  std::string source =
      fromEnvironment ? fromEnvironment
                      : std::filesystem::path(__FILE__).parent_path().parent_path().string();
  std::ifstream file(source + "/sample/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

TEST(SampleMessagesTest, AMainFileWithFourIdleNodesAndFiveMessages) {
  const std::string bytes = SampleFile("MESSAGES");
  ASSERT_EQ(bytes.size(), 18u * 128);

  Checkpoint c = DecodeCheckpoint(Record(bytes.substr(0, 128)));
  EXPECT_EQ(c.HighestMessageNumber, 5);
  EXPECT_EQ(c.CallerCounter, 0.0f);
  EXPECT_EQ(c.NodeCount, 4);
  EXPECT_EQ(c.FirstHeaderRecord, 6);  // right after the node records
  EXPECT_EQ(c.NextFreeRecord, 19);
  EXPECT_EQ(c.LastMessageRecord, 5000);
  EXPECT_EQ(c.MaxActiveMessages, 500);
  EXPECT_EQ(c.NextUserRecord, 6);  // the sample user file: four callers and a deleted slot
  EXPECT_EQ(PrivacyLettersFor(c, 10, 100), "URPEH");

  for (int node = 1; node <= 4; ++node) {
    SCOPED_TRACE(node);
    NodeRecord record(Record(bytes.substr(static_cast<std::size_t>(node) * 128, 128)));
    EXPECT_EQ(record.NodeState(), NodeRecord::kIdle);
    EXPECT_EQ(record.record().Text(40, 2), " 0");  // no call to resume
    EXPECT_EQ(record.record().Text(72, 2), " 0");  // no external transfer pending
    EXPECT_TRUE(record.NoCityShown());
    EXPECT_EQ(record.ShownName(), "");
    EXPECT_EQ(record.LocalDisplayOn(), -1);
    EXPECT_EQ(record.SysopAvailable(), -1);
    EXPECT_EQ(record.SysopNext(), 0);
    EXPECT_FALSE(IsHeaderRecord(record.record()));
  }

  // The messages: to ALL, receiver-only, passworded, a reply, three receivers.
  struct Expected {
    int32_t number;
    std::string receiver;
    std::string password;
    int headers;
  };
  const Expected expected[] = {{1, "ALL", "", 1},        {2, "JANE ROE", "^READ^", 1},
                               {3, "ALL", "!MORV", 1},   {4, "SYSOP", "", 1},
                               {5, "JANE ROE", "", 3}};
  std::size_t record = 6;
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.number);
    const Record header(bytes.substr((record - 1) * 128, 128));
    ASSERT_TRUE(IsHeaderRecord(header));
    const MessageHeader h = DecodeHeader(header);
    EXPECT_EQ(h.Number, e.number);
    EXPECT_EQ(h.Receiver, e.receiver);
    EXPECT_EQ(h.Password, e.password);
    EXPECT_EQ(h.HeaderCount, e.headers);
    EXPECT_EQ(h.ReceiverOnly, e.password == "^READ^");
    record += static_cast<std::size_t>(h.RecordCount);
  }
  EXPECT_EQ(record, 19u);
}

}  // namespace
}  // namespace morv
