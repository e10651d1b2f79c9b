/*
 * Checks the record codecs of a message file against bytes that the fixture builds on its own, so
 * an encoder and a decoder that are wrong in the same way do not cancel out. Expected records come
 * from the fixture or from text put at fixed columns; the codec's output is compared with them
 * byte for byte, and the same bytes are then decoded and compared with the input values. The tests
 * work in memory and need no node or terminal. Columns are counted from 1, as in the record
 * layouts.
 */
#include "messages/message_records.h"

#include <gtest/gtest.h>

#include "tests/support/message_fixture.h"

namespace morv {
namespace {

using fixtures::FixtureMessage;
using fixtures::MessageFileFixture;

TEST(CheckpointTest, DecodesTheColumnsTheOperatorsProgramWrote) {
  MessageFileFixture file(4, 3000, 150);
  fixtures::PutAt(file.checkpoint(), 9, fixtures::Int16Bytes(25));
  fixtures::PutAt(file.checkpoint(), 11, fixtures::NumberField(1234, 10));
  // The three columns are positional: a slash in 21 strikes out U, the blank in 22 keeps R, and
  // the slash in 23 strikes out P.
  fixtures::PutAt(file.checkpoint(), 21, "/ /");
  fixtures::PutAt(file.checkpoint(), 57, fixtures::NumberField(37, 5));
  file.SetHighest(812);

  Checkpoint c = DecodeCheckpoint(Record(file.checkpoint()));
  EXPECT_EQ(c.HighestMessageNumber, 812);
  EXPECT_EQ(c.ConferenceMinSecurity, 25);
  EXPECT_EQ(c.CallerCounter, 1234.0f);
  EXPECT_TRUE(c.NoPrivacyU);
  EXPECT_FALSE(c.NoPrivacyR);
  EXPECT_TRUE(c.NoPrivacyP);
  EXPECT_EQ(c.NextUserRecord, 37);
  // The first header follows the checkpoint and one record per node: 1 + 4 + 1 = 6. No message was
  // added, so the next free record is the same.
  EXPECT_EQ(c.FirstHeaderRecord, 6);
  EXPECT_EQ(c.NextFreeRecord, 6);
  EXPECT_EQ(c.LastMessageRecord, 3000);
  EXPECT_EQ(c.MaxActiveMessages, 150);
  EXPECT_EQ(c.NodeCount, 4);
}

TEST(CheckpointTest, EncodeWritesSixFieldsAndOnlyTheirTextsLength) {
  MessageFileFixture file(2);
  // Columns the node program does not own, and the tail of a field, keep what they held.
  fixtures::PutAt(file.checkpoint(), 24, "OPERATOR DATA");
  // The old texts are chosen to expose overwriting: " 1234" must replace the first five of these
  // seven columns, while in columns 1-8 the XY lies beyond the end of " 17" and must survive.
  fixtures::PutAt(file.checkpoint(), 75, " 4     ");
  fixtures::PutAt(file.checkpoint(), 1, " 0    XY");
  Record record(file.checkpoint());

  // Starting from the decoded record matters: the first header and last record are written back
  // too, so they must already hold 4 and 500. The highest number reads as 0 because reading stops
  // at the X.
  Checkpoint c = DecodeCheckpoint(record);
  c.HighestMessageNumber = 17;
  c.CallerCounter = 42;
  c.NextUserRecord = 9;
  c.NextFreeRecord = 1234;
  c.MaxActiveMessages = 5;  // not one of the written fields
  EncodeCheckpoint(c, record);

  std::string want = file.checkpoint();
  fixtures::PutAt(want, 1, " 17");
  fixtures::PutAt(want, 11, " 42");
  fixtures::PutAt(want, 57, " 9");
  fixtures::PutAt(want, 68, " 4");
  fixtures::PutAt(want, 75, " 1234");
  fixtures::PutAt(want, 82, " 500");
  EXPECT_EQ(record.bytes(), want);
  EXPECT_EQ(record.Text(1, 8), " 17   XY");
}

// The kill-any level is 100 in each case. At 100 the slashes no longer count, at 99 they still do.
// With all three struck out only EH would be left, and U is put back to give UEH.
TEST(CheckpointTest, PrivacyLetters) {
  struct Case {
    const char* slashes;
    int security;
    const char* letters;
  } cases[] = {
      {"   ", 10, "URPEH"}, {"/  ", 10, "RPEH"}, {" / ", 10, "UPEH"}, {"  /", 10, "UREH"},
      {"// ", 10, "PEH"},   {"///", 10, "UEH"},  {"///", 100, "URPEH"}, {"/ /", 99, "REH"},
  };
  for (const Case& c : cases) {
    MessageFileFixture file(1);
    fixtures::PutAt(file.checkpoint(), 21, c.slashes);
    EXPECT_EQ(PrivacyLettersFor(DecodeCheckpoint(Record(file.checkpoint())), c.security, 100),
              c.letters)
        << "'" << c.slashes << "' at " << c.security;
  }
}

TEST(HeaderTest, EncodeMatchesTheColumnTable) {
  FixtureMessage plain;
  plain.number = 7;
  plain.sender = "JOHN DOE";
  plain.receivers = {"ALL"};
  plain.subject = "(R)MEETING";
  plain.password = "^KILL^";

  FixtureMessage private3 = plain;
  private3.number = 9999;
  private3.password = "^READ^";
  private3.receivers = {"ANN LEE", "BOB RAY", "CY TWOMBLY@UUCP"};
  // A negative security leaves the optional empty, which is stored as two blanks rather than as a
  // number.
  private3.security = -1;
  // The list is shorter than the receivers: the second header is killed, and the third, having no
  // entry, is active. One message can thus hold headers of different status.
  private3.killed = {false, true};

  for (const FixtureMessage& m : {plain, private3}) {
    for (std::size_t i = 0; i < m.receivers.size(); ++i) {
      // The count covers the headers and one text record, so three receivers give 4. It is the
      // same in each header of the message.
      int32_t count = static_cast<int32_t>(m.receivers.size()) + 1;
      MessageHeader h;
      h.ReceiverOnly = m.password == "^READ^";
      h.Number = m.number;
      h.Sender = m.sender;
      h.Receiver = m.receivers[i];
      h.TimeText = m.time;
      h.HeaderCount = static_cast<uint8_t>(m.receivers.size());
      h.DateText = m.date;
      h.Subject = m.subject;
      h.Password = m.password;
      h.Status = (i < m.killed.size() && m.killed[i]) ? kKilledMark : kActiveMark;
      h.RecordCount = count;
      if (m.security >= 0) h.Security = static_cast<int16_t>(m.security);
      std::string want = MessageFileFixture::HeaderBytes(m, i, count);
      EXPECT_EQ(EncodeHeader(h).bytes(), want) << m.number << "/" << i;

      // Decoding starts from the fixture's bytes, not from the encoder's output, so it is tested
      // even when the comparison above fails.
      MessageHeader back = DecodeHeader(Record(want));
      EXPECT_EQ(back.Number, m.number);
      EXPECT_EQ(back.Receiver, m.receivers[i]);
      EXPECT_EQ(back.HeaderCount, m.receivers.size());
      EXPECT_EQ(back.RecordCount, count);
      EXPECT_EQ(back.Status, h.Status);
      EXPECT_EQ(back.ReceiverOnly, h.ReceiverOnly);
      EXPECT_EQ(back.Security, h.Security);
      EXPECT_FALSE(back.Received.has_value());
    }
  }
}

TEST(HeaderTest, FieldReaders) {
  FixtureMessage m;
  m.number = 31;
  m.security = -1;
  // The leading blank is deliberate: the reader trims the field on both sides.
  m.password = " SECRET";
  Record header(MessageFileFixture::HeaderBytes(m, 0, 3));
  EXPECT_TRUE(IsHeaderRecord(header));
  EXPECT_EQ(HeaderNumber(header), 31);
  EXPECT_EQ(HeaderCountByte(header), 1);
  EXPECT_EQ(HeaderRecordCount(header), 3);
  EXPECT_EQ(HeaderPasswordField(header), "SECRET");
  EXPECT_EQ(HeaderReceiver(header), "ALL");
  EXPECT_EQ(HeaderSecurity(header, 5), 5);  // two blanks: the minimum logon security

  EXPECT_FALSE(IsReceived(header));
  SetReceivedStamp(header, {3, 15, 26, 14, 2, 59});
  EXPECT_TRUE(IsReceived(header));
  // The length 6 is given so that the string is built by count and not up to a first zero byte.
  // The bytes are plain binary: 26 is 0x1a and 59 is 0x3b.
  EXPECT_EQ(header.Text(123, 6), std::string("\x03\x0f\x1a\x0e\x02\x3b", 6));
  // Six zero bytes count as not received, just as six blanks do, so both forms must be tested.
  SetReceivedStamp(header, {0, 0, 0, 0, 0, 0});
  EXPECT_FALSE(IsReceived(header));

  // Not headers: a node record, a text record, a header whose status byte was damaged.
  MessageFileFixture file(1);
  EXPECT_FALSE(IsHeaderRecord(Record(file.record(2))));
  // The dashes of this text stand in columns 3 and 6, not in 70 and 73 where a header has those of
  // its date.
  EXPECT_FALSE(IsHeaderRecord(Record(MessageFileFixture::TextRecords({"12-34-56"})[0])));
  // The dashes are still in place here, so the status byte alone decides.
  header.SetByte(116, 'X');
  EXPECT_FALSE(IsHeaderRecord(header));
}

TEST(HeaderTest, MatchHeaderName) {
  struct Case {
    const char* sender;
    const char* receiver;
    const char* name;
    const char* alternative;
    int column;
    bool match;
  } cases[] = {
      {"JOE BLOW", "ALL", "JOE BLOW", "", 6, true},
      {"JOE BLOW", "ALL", "JOE", "", 6, false},             // a longer name does not match
      {"JOE BLOWER", "ALL", "JOE BLOW", "", 6, false},
      {"SYSOP", "JOE BLOW@FIDONET", "JOE BLOW", "", 37, true},  // directly followed by "@"
      {"SYSOP", "JOE BLOW @1:2/3", "JOE BLOW", "", 37, true},   // after one blank
      {"SYSOP", "JOE BLOW  X", "JOE BLOW", "", 37, true},       // two blanks end the name
      {"SYSOP", "JOE BLOWX@NET", "JOE BLOW", "", 37, false},
      {"SYSOP", "ALL", "JOE BLOW", "SYSOP", 6, true},         // the alternative
      {"SYSOP", "ALL", "JOE BLOW", "SYSOP", 37, false},
      {"SYSOP", "ALL", "JOE BLOW", "", 6, false},
      {"ALL", "SYSOP", "JOE BLOW", "SYSOP", 40, true},        // any column from 7 is the receiver
      // Receiver width 22: a name of 21 characters is compared with one blank after it.
      {"X", "ABCDEFGHIJ KLMNOPQRST", "ABCDEFGHIJ KLMNOPQRST", "", 37, true},
      // Sender width 30: the header keeps 31 columns, only 30 are compared.
      {"ABCDEFGHIJKLMNO PQRSTUVWXYZ1234", "ALL", "ABCDEFGHIJKLMNO PQRSTUVWXYZ123", "", 6,
       true},
  };
  for (const Case& c : cases) {
    FixtureMessage m;
    m.sender = c.sender;
    m.receivers = {c.receiver};
    Record header(MessageFileFixture::HeaderBytes(m, 0, 2));
    // The name and two blanks are compared from the start of the field. "JOE BLOW@FIDONET" loses
    // the "@" and five characters, which leaves blanks after the name; "JOE BLOWX@NET" still has
    // its X there and fails.
    EXPECT_EQ(MatchHeaderName(header, c.name, c.alternative, c.column), c.match)
        << c.name << " / " << c.alternative << " at " << c.column << " in " << c.sender
        << " -> " << c.receiver;
  }
}

TEST(TextRecordTest, LinesRunTogetherIntoRecords) {
  std::string line127(127, 'a');
  struct Case {
    std::vector<std::string> lines;
    int32_t records;
  } cases[] = {
      {{}, 0},
      {{""}, 1},
      {{line127}, 1},              // 128 bytes with its end byte: one record
      {{line127 + "b"}, 2},        // 129 bytes: two
      {{"one", "two", "", "four"}, 1},
      {{std::string(200, 'x'), std::string(100, 'y')}, 3},
  };
  for (const Case& c : cases) {
    // The count is worked out from the lines alone and must agree with the encoder: 200 and 100
    // characters with two end bytes make 302 bytes, hence 3 records.
    EXPECT_EQ(TextRecordCount(c.lines), c.records);
    std::vector<Record> records = EncodeMessageText(c.lines);
    std::vector<std::string> want = MessageFileFixture::TextRecords(c.lines);
    ASSERT_EQ(records.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(records[i].bytes(), want[i]);
    // The blanks that pad the last record must not come back as a further line, while an empty
    // line in the text must.
    EXPECT_EQ(DecodeMessageText(records), c.lines);
  }
}

TEST(StoredNumberTest, ParsesAsTheFilesWereRead) {
  EXPECT_EQ(ParseStoredNumber(" 12 "), 12);
  EXPECT_EQ(ParseStoredNumber("1 2"), 12);  // blanks inside are ignored
  EXPECT_EQ(ParseStoredNumber("-3"), -3);
  EXPECT_EQ(ParseStoredNumber("2.5"), 2);  // nearest, halves to even
  EXPECT_EQ(ParseStoredNumber("7:0"), 7);
  EXPECT_FALSE(ParseStoredNumber("XX").has_value());
  EXPECT_FALSE(ParseStoredNumber("    ").has_value());
  EXPECT_FALSE(ParseStoredNumber(":").has_value());
}

}  // namespace
}  // namespace morv
