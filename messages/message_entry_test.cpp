/*
 * Builds a small message board in a scratch directory, runs the save, reply and export code on it,
 * and checks results down to the bytes on disk. SaveBoard fixes the file names, security levels
 * and clock; its Write puts the fixture's file on disk and loads the index, so a test adds its
 * messages to the fixture first and saves only after Write. Saved messages are then found through
 * the last row of the index, whose record number gives the byte offset to compare. The reply
 * helpers need no board and work on plain strings.
 */
#include "messages/message_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/node.h"
#include "messages/message_commands.h"
#include "messages/message_file.h"
#include "tests/support/message_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

using fixtures::FixtureMessage;

struct SaveBoard {
  ScratchDir dir;
  // Must stay below dir: members are built in declaration order and this one needs the directory's
  // path.
  TerminalFixture f{dir.path()};
  fixtures::MessageFileFixture before{2};
  Node& node = f.node;

  SaveBoard() {
    // Equal names mark this as the main board's file, the case in which ReadCheckpointRecord takes
    // the node count from record 1.
    node.cycle.messages.MessageFileName = node.cycle.messages.MainMessageFileName = "MESSAGES";
    node.config.MessageSecurity = 10;
    node.config.ReceiverOnlyMessageSecurity = 20;
    // Headers carry the time of sending, so a running clock would make the byte comparison depend
    // on the moment of the test.
    f.clock->SetLocalTime(2026, 3, 15, 12, 34, 56);
    FixtureMessage first;
    first.number = 1;
    before.Add(first);
  }
  void Write() {
    before.WriteTo(dir / "MESSAGES");
    EXPECT_EQ(LoadMessageIndex(node), 0);
  }
};

// The file after the save equals, byte for byte, the one built from the column tables.
TEST(SaveMessageTest, ThreeReceiversAndTextsOf128And129BytesByteForByte) {
  for (std::size_t length : {std::size_t{127}, std::size_t{128}}) {
    SCOPED_TRACE(length);  // the line and its end byte: 128 or 129 bytes of text
    SaveBoard b;
    b.Write();
    FixtureMessage m;
    m.number = 2;
    m.sender = "BOB RAY";
    m.receivers = {"ANN LEE", "CAL DOE", "DEE FOX"};
    m.subject = "MEETING";
    m.lines = {std::string(length, 'x')};
    // Two lines give 127 + 1 and 0 + 1 bytes, 129 in all, so the text needs a second record for
    // one byte.
    if (length == 128) m.lines = {std::string(127, 'x'), ""};
    fixtures::MessageFileFixture expected = b.before;
    const long first = expected.Add(m);

    MessageDraft draft;
    draft.sender = "BOB RAY";
    draft.receivers = {{"ANN LEE", 0}, {"CAL DOE", 0}, {"DEE FOX", 0}};
    draft.subject = "MEETING";
    draft.lines = m.lines;
    const SaveResult saved = SaveMessage(b.node, draft);
    EXPECT_TRUE(saved.saved);
    EXPECT_EQ(saved.number, 2);
    const std::string got = b.dir.Read("MESSAGES");
    // Stops here on a size mismatch, because substr below throws when its start lies past the end
    // of a shorter file.
    ASSERT_EQ(got.size(), expected.Bytes().size());
    for (long r = 1; r <= expected.recordCount(); ++r) {
      EXPECT_EQ(got.substr((r - 1) * 128, 128), expected.record(r)) << "record " << r;
    }
    const MessageIndexRow row = b.node.cycle.messages.MessageIndex.back();
    EXPECT_EQ(row.record, first);
    EXPECT_EQ(row.number, 2);
    EXPECT_NE(b.f.port->output().find("Adding new msg # 2"), std::string::npos);
  }
}

TEST(SaveMessageTest, AnotherNodesSaveIsRepairedFirst) {
  SaveBoard b;
  FixtureMessage lost;
  lost.number = 2;
  b.before.AddWithoutCheckpoint(lost);  // another node's save whose checkpoint was lost
  b.Write();
  MessageDraft draft;
  draft.sender = "BOB RAY";
  draft.receivers = {{"ALL", 0}};
  draft.subject = "HELLO";
  draft.lines = {"Hi."};
  const SaveResult saved = SaveMessage(b.node, draft);
  // Number 2 belongs to the lost save, so a save that trusted the old checkpoint would use it
  // twice.
  EXPECT_EQ(saved.number, 3);
  const std::string got = b.dir.Read("MESSAGES");
  const std::vector<MessageIndexRow>& index = b.node.cycle.messages.MessageIndex;
  // Records count from 1, so record r starts at byte (r - 1) * 128; the - 2 further down reaches
  // the record just before the new header.
  const std::string header = got.substr((index.back().record - 1) * 128, 128);
  EXPECT_EQ(header.substr(0, 5), " 3   ");
  EXPECT_EQ(got.substr((index.back().record - 2) * 128, 12), "Hello there.")
      << "the lost save's text is not overwritten";
}

TEST(SaveMessageTest, UucpWithAnEmptyFirstLineIsRefusedAndReceiversAreCapped) {
  SaveBoard b;
  b.Write();
  MessageDraft draft;
  draft.sender = "BOB RAY";
  draft.receivers = {{"UUCP", 0}};
  draft.subject = "NEWS";
  draft.lines = {"", "text"};
  EXPECT_FALSE(SaveMessage(b.node, draft).saved);
  EXPECT_NE(b.f.port->output().find("CAN NOT save messages that begin with BLANK lines"),
            std::string::npos);

  draft.receivers.clear();
  for (int i = 0; i < 300; ++i) draft.receivers.push_back({"R" + std::to_string(i), 0});
  draft.lines = {"text"};
  const SaveResult saved = SaveMessage(b.node, draft);
  ASSERT_TRUE(saved.saved);
  const std::string got = b.dir.Read("MESSAGES");
  const int32_t first = b.node.cycle.messages.MessageIndex.back().record;
  // The cast is needed where char is signed, since the byte would compare as -1. 300 receivers are
  // cut to 255 headers, and with one text record the count below is 256.
  EXPECT_EQ(static_cast<uint8_t>(got[(first - 1) * 128 + 66]), 255);
  EXPECT_EQ(got.substr((first - 1) * 128 + 116, 4), " 256");
}

TEST(ReplyTest, SubjectsInitialsAndQuotes) {
  EXPECT_EQ(ReplySubject("(R) X", false), "(R) X");
  // The prefix and 22 characters of the subject make 25 in all.
  EXPECT_EQ(ReplySubject("LUNCH ON FRIDAY AT NOON SHARP", false), "(R)LUNCH ON FRIDAY AT NOO");
  EXPECT_EQ(ReplySubject("SECRET PLANS", true), "(R)<PROTECTED>");
  EXPECT_EQ(QuoteInitials("JOHN SMITH", "ANN", "LEE"), "JS");
  EXPECT_EQ(QuoteInitials("SYSOP", "ANN", "LEE"), "AL");
  EXPECT_EQ(QuoteInitials("CHER", "ANN", "LEE"), "C");

  std::vector<std::string> lines = {"Hello there.", "AB> already quoted", "x"};
  EXPECT_FALSE(QuoteLines(lines, "JS", 68, 99));
  EXPECT_EQ(lines, (std::vector<std::string>{"JS> Hello there.", "AB> already quoted", "JS> x"}));
}

TEST(ExportMessageHeaderTest, TheLayout) {
  SaveBoard b;
  b.Write();
  b.node.config.MessageExportFileName = "EXPORT.TXT";
  b.node.cycle.conference.ConferenceName = "MAIN";
  FixtureMessage m;
  m.number = 7;
  m.sender = "ANN LEE";
  m.receivers = {"BOB RAY"};
  m.subject = "LUNCH";
  const Record header(fixtures::MessageFileFixture::HeaderBytes(m, 0, 2));
  ASSERT_TRUE(ExportMessageHeader(b.node, header, {"Noon?", "", "Ann"}));
  // The second call must append: the file is expected to hold both blocks in order.
  ASSERT_TRUE(ExportMessageHeader(b.node, header, {"Again"}));
  const std::string block =
      "   Msg #:  7" "  Security: 10" + std::string(10, ' ') + "MAIN\r\n"
      "   From:  ANN LEE      Sent: 03-15-26 12:34\r\n"
      "   To:    BOB RAY      Rcvd: -NO-\r\n"
      "   Re:    LUNCH\r\n"
      " \r\n";
  EXPECT_EQ(b.dir.Read("EXPORT.TXT"),
            block + "Noon?\r\n\r\nAnn\r\n \r\n" + block + "Again\r\n \r\n");
}

}  // namespace
}  // namespace morv
