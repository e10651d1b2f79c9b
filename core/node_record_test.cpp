/*
 * Checks the byte layout of the 128-byte node record: which columns a setter writes, in what form,
 * and what the reader makes of them. One table-driven test runs setters over a patterned record
 * and compares all 128 bytes, so a write outside its field shows. The others go through the number
 * formats, the two layouts that share the columns from 93 on, and the name searches. Each test
 * builds its own records in memory, so the tests share no state and need no order.
 */
#include "core/node_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace morv {
namespace {

// A record whose every byte differs from its neighbours and from anything a setter writes
// by accident, so a stray byte shows.
Record PatternRecord() {
  std::string bytes(128, '\0');
  // The values run from 128 to 224, above the ASCII characters, and start again at 128 at index
  // 97.
  for (int i = 0; i < 128; ++i) bytes[i] = static_cast<char>(128 + i % 97);
  return Record(bytes);
}

// Takes numbers because a plain string literal would end at its first zero byte, and some binary
// fields hold zeros.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// One setter call with the place and the bytes it must leave. The field's width is not stored: it
// is the length of expected, so padding blanks have to be spelled out there.
struct FieldCase {
  const char* field;
  int column;  // as the column table has it, 1-based
  std::string expected;  // the field's bytes afterwards
  std::function<void(NodeRecord&)> write;
};

// The caller name is 13 characters and 18 blanks, 31 columns in all, while the sysop session name
// covers 30 and so must leave column 31 alone.
TEST(NodeRecordTest, EveryWriteChangesOnlyItsOwnColumns) {
  const std::vector<FieldCase> cases = {
      {"caller name", 1, "JOHN Q PUBLIC" + std::string(18, ' '),
       [](NodeRecord& r) { r.SetCallerName("JOHN Q PUBLIC"); }},
      {"sysop session name", 1, "SYSOP" + std::string(25, ' '),
       [](NodeRecord& r) { r.SetSysopSessionName(); }},
      {"sysop available", 32, "-1", [](NodeRecord& r) { r.SetSysopAvailable(-1); }},
      {"page alert", 34, " 0", [](NodeRecord& r) { r.SetPageAlertOn(0); }},
      {"sysop next", 36, "-1", [](NodeRecord& r) { r.SetSysopNext(-1); }},
      {"printer log", 38, " 0", [](NodeRecord& r) { r.SetPrinterLogOn(0); }},
      {"resume marker", 40, "-1", [](NodeRecord& r) { r.SetResumeMarker(-1); }},
      {"eight-bit line", 42, "-1", [](NodeRecord& r) { r.SetEightBitLine(-1); }},
      {"speed code", 44, "12", [](NodeRecord& r) { r.SetSpeedCode(-12); }},
      {"upper case only", 46, " 0", [](NodeRecord& r) { r.SetUpperCaseOnly(0); }},
      {"request bytes", 48, Bytes({0x00, 0x00, 0x20, 0x84}),
       [](NodeRecord& r) { r.SetRequestBytes(10.0f); }},
      {"batch transfer", 52, "1", [](NodeRecord& r) { r.SetBatchTransferActive(true); }},
      {"graphics mode", 53, " 2", [](NodeRecord& r) { r.SetGraphicsMode(2); }},
      {"sysop flag", 55, "-1", [](NodeRecord& r) { r.SetSysopFlag(-1); }},
      {"node state", 57, "A", [](NodeRecord& r) { r.SetNodeState('A'); }},
      {"local display", 58, "-1", [](NodeRecord& r) { r.SetLocalDisplayOn(-1); }},
      {"port rate", 60, "2400 ", [](NodeRecord& r) { r.SetPortRateText("2400"); }},
      {"main logon time", 65, Bytes({13, 5, 9}),
       [](NodeRecord& r) { r.SetMainLogonTimeText("13:05:09"); }},
      {"external transfer", 72, "-1", [](NodeRecord& r) { r.SetExternalTransferPending(-1); }},
      {"transfer direction", 74, "3", [](NodeRecord& r) { r.SetTransferDirection(3); }},
      {"protocol code", 75, "Z", [](NodeRecord& r) { r.SetUsedProtocolCode('Z'); }},
      // 2026-03-15: (46 << 9) | (3 << 5) | 15 = 0x5C6F, little-endian.
      {"last event date", 77, Bytes({0x6F, 0x5C}),
       [](NodeRecord& r) { r.SetLastEventDate({2026, 3, 15}); }},
      {"caller speed", 79, "14400", [](NodeRecord& r) { r.SetCallerSpeedText("14400"); }},
      {"error-correcting link", 91, "-1", [](NodeRecord& r) { r.SetErrorCorrectingLink(-1); }},
      {"city (call form)", 93, "SPRINGFIELD, IL" + std::string(9, ' '),
       [](NodeRecord& r) { r.SetCity("SPRINGFIELD, IL"); }},
      {"menu name (exit form)", 93, "MAINMENU", [](NodeRecord& r) { r.SetMenuName("MAINMENU"); }},
      {"console session", 101, "\r\r", [](NodeRecord& r) { r.SetConsoleSession(true); }},
      {"remote session", 101, " 0", [](NodeRecord& r) { r.SetConsoleSession(false); }},
      {"local-only node", 103, "-1", [](NodeRecord& r) { r.SetLocalOnlyNode(-1); }},
      {"conference word", 105, "SCIFI   ", [](NodeRecord& r) { r.SetConferenceWord("SCIFI"); }},
      // 150 s is 2.5 minutes, rounded half to even.
      {"uncounted minutes", 113, Bytes({2, 0}), [](NodeRecord& r) { r.SetUncountedSeconds(150); }},
      {"auto logoff", 115, "1", [](NodeRecord& r) { r.SetAutoLogoffRequested(true); }},
      {"section number", 117, " 5", [](NodeRecord& r) { r.SetSectionNumber(5); }},
      {"exit stamp", 119, "0307260905",
       [](NodeRecord& r) { r.SetExitStamp({3, 7, 26, 9, 5}); }},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.field);
    NodeRecord record(PatternRecord());
    c.write(record);
    std::string want = PatternRecord().bytes();
    // Columns count from 1 and string positions from 0. The replacement is as long as what it
    // replaces, so the wanted record stays at 128 bytes.
    want.replace(c.column - 1, c.expected.size(), c.expected);
    EXPECT_EQ(record.record().bytes(), want);
  }
}

// A number is laid out with a blank or a minus sign in front, and only the first two characters
// are kept: 12 becomes " 12", is stored as " 1" and reads back as 1. One-digit values survive the
// round trip, longer ones lose their last digits.
TEST(NodeRecordTest, TwoColumnNumbersAreCutToTwoCharacters) {
  struct Case {
    int value;
    const char* stored;
    int readBack;
  } cases[] = {{-1, "-1", -1}, {0, " 0", 0}, {5, " 5", 5}, {12, " 1", 1}, {-12, "-1", -1}};
  for (const Case& c : cases) {
    Record record(128);
    PutTwoColumnNumber(record, 32, c.value);
    EXPECT_EQ(record.Text(32, 2), c.stored) << c.value;
    EXPECT_EQ(TwoColumnNumber(record, 32), c.readBack) << c.value;
  }
  // The restore puts "00" into columns 40-41; it reads as FALSE.
  Record record(128);
  record.SetText(40, 2, "00");
  EXPECT_EQ(NodeRecord(record).ResumeMarker(), 0);
}

// Here the sign is dropped and both digits stay: -12 is stored as "12" and -3 as " 3". The reader
// puts the minus back, so these negative codes come back whole.
TEST(NodeRecordTest, SpeedCodeKeepsTheLastTwoCharacters) {
  struct Case {
    int speedCode;
    const char* stored;
  } cases[] = {{-12, "12"}, {-3, " 3"}, {-17, "17"}, {-9, " 9"}};
  for (const Case& c : cases) {
    NodeRecord record;
    record.SetSpeedCode(c.speedCode);
    EXPECT_EQ(record.record().Text(44, 2), c.stored);
    EXPECT_EQ(record.SpeedCode(), c.speedCode);
  }
}

// An MBF single holds its mantissa low byte first and the exponent, offset by 128, in the last
// byte. 10 is 0.625 * 2^4, so the exponent is 0x84; 0.625 is binary .101, and with the leading 1
// replaced by the sign bit the byte before is 0x20. For -1 that sign bit gives 0x80, and an
// exponent byte of 0 means zero.
TEST(NodeRecordTest, RequestBytesAreMbfSingles) {
  struct Case {
    float value;
    std::string bytes;
  } cases[] = {{1.0f, Bytes({0x00, 0x00, 0x00, 0x81})},
               {0.5f, Bytes({0x00, 0x00, 0x00, 0x80})},
               {-1.0f, Bytes({0x00, 0x00, 0x80, 0x81})},
               {10.0f, Bytes({0x00, 0x00, 0x20, 0x84})},
               {0.0f, Bytes({0x00, 0x00, 0x00, 0x00})}};
  for (const Case& c : cases) {
    NodeRecord record;
    record.SetRequestBytes(c.value);
    EXPECT_EQ(record.record().Text(48, 4), c.bytes) << c.value;
    EXPECT_EQ(record.RequestBytes(), c.value);
  }
}

TEST(NodeRecordTest, CallFormAndExitFormShareTheTail) {
  NodeRecord record;
  record.SetCity("ABCDEFGHIJKLMNOPQRSTUVWX");  // 24 characters fill 93-116
  EXPECT_EQ(record.City(), "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(record.ShownCity(), "ABCDEFGHIJKLMNOPQRSTUV");  // the node list shows 22

  // The exit form is written over it; column 116 is not part of the exit form.
  record.SetMenuName("MENU2");
  record.SetConsoleSession(false);
  record.SetLocalOnlyNode(0);
  record.SetConferenceWord("GAMES");
  record.SetUncountedMinutes(7);
  record.SetAutoLogoffRequested(false);
  record.SetSectionNumber(3);
  record.SetExitStamp({12, 31, 99, 23, 59});
  // Column 116 still holds the 24th letter of the old city, since 93 + 23 = 116.
  EXPECT_EQ(record.record().Text(116, 1), "X");
  EXPECT_EQ(record.MenuName(), "MENU2   ");
  EXPECT_FALSE(record.ConsoleSession());
  EXPECT_TRUE(record.NoCityShown());
  EXPECT_EQ(record.ConferenceWord(), "GAMES   ");
  // The field holds whole minutes, so the seconds are 7 * 60.
  EXPECT_EQ(record.UncountedSeconds(), 420);
  EXPECT_FALSE(record.AutoLogoffRequested());
  EXPECT_EQ(record.SectionNumber(), 3);
  NodeExitStamp stamp = record.ExitStamp();
  EXPECT_EQ(stamp.month, 12);
  EXPECT_EQ(stamp.day, 31);
  EXPECT_EQ(stamp.year, 99);
  EXPECT_EQ(stamp.hours, 23);
  EXPECT_EQ(stamp.minutes, 59);

  // The next logon writes the call form again over all of it.
  record.SetCity("SALEM");
  // The short city is padded to 24 columns, so nothing of the exit form is left in 93-116.
  EXPECT_EQ(record.City(), "SALEM" + std::string(19, ' '));
}

TEST(NodeRecordTest, FieldsReadBack) {
  NodeRecord record;
  record.SetMainLogonTime({7, 8, 9});
  EXPECT_EQ(record.MainLogonTimeText(), "07:08:09");
  record.SetLastEventDate({1999, 12, 31});
  // The date packs into 16 bits with years counted from 1980: (19 << 9) | (12 << 5) | 31 = 0x279F.
  DosDate date = record.LastEventDate();
  EXPECT_EQ(date.year, 1999);
  EXPECT_EQ(date.month, 12);
  EXPECT_EQ(date.day, 31);
  record.SetTransferDirection(2);
  EXPECT_EQ(record.TransferDirection(), 2);
  record.SetBatchTransferActive(false);
  EXPECT_FALSE(record.BatchTransferActive());
  record.SetConsoleSession(true);
  EXPECT_TRUE(record.ConsoleSession());
  record.SetAutoLogoffRequested(true);
  EXPECT_TRUE(record.AutoLogoffRequested());
  record.SetNodeState(NodeRecord::kIdle);
  EXPECT_FALSE(record.OnLine());
  record.SetResumeMarker(-1);
  EXPECT_TRUE(record.OutInDoor());
  record.SetSysopFlag(-1);
  EXPECT_TRUE(record.SysopOut());
}

TEST(NodeRecordTest, NamesAsOtherNodesSeeThem) {
  NodeRecord record;
  record.SetCallerName("MARY ANN SMITHERSON-WHITTAKER");  // 29 characters
  EXPECT_EQ(record.ShownName(), "MARY ANN SMITHERSON-WHITTA");  // 26 columns
  // 29 characters leave columns 30 and 31 blank, just the two blanks the search needs; MARY ANN is
  // followed by one blank and an S.
  EXPECT_TRUE(record.HoldsName("MARY ANN SMITHERSON-WHITTAKER"));
  EXPECT_FALSE(record.HoldsName("MARY ANN"));  // the name must be followed by two blanks
  EXPECT_FALSE(record.IsSysopSession());

  record.SetSysopSessionName();
  EXPECT_TRUE(record.IsSysopSession());
  EXPECT_EQ(record.ShownName(), "SYSOP");

  // A name of 30 characters or more is searched for without its trailing blanks.
  NodeRecord longName;
  longName.SetCallerName("ABCDEFGHIJKLMNOPQRSTUVWXYZ12345");
  // 30 characters and two blanks would need 32 columns of a 31-column field. The column after this
  // name holds a 5, yet the name is found.
  EXPECT_TRUE(longName.HoldsName("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"));
}

}  // namespace
}  // namespace morv
