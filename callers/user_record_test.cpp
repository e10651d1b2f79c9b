/*
 * Checks a 128-byte caller record from both directions: the bytes its setters and packers leave,
 * and the values its readers take from bytes put there by hand. Expected bytes are spelled out as
 * literals, so a reader and a writer that share one mistake still fail. One helper builds raw byte
 * strings, and another builds a complete record that later tests read, rebuild field by field and
 * alter. The other tests cover the codings inside the fields: reals, colour byte, options and date
 * word.
 */
#include "callers/user_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace morv {
namespace {

// Appends one value at a time, so zero bytes survive; a string made from a plain literal would
// stop at the first zero.
std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

// The reals of the record, each written through its own field and read back.
TEST(UserRecord, MbfCountersTable) {
  // The exponent byte is biased by 128 and the mantissa lies between a half and one, its top bit
  // implied and its place taken by the sign. Ten is 0.625 * 2^4, which gives exponent 0x84 and
  // 0x20 in the third byte.
  struct Case {
    const char* what;
    float value;
    std::string bytes;  // little-endian mantissa, sign in byte 3's top bit, exponent last
    float reads;
  };
  // This is 0.5 * 2^-127, hence exponent byte 1. It lies below the normal range of a single, which
  // still holds it exactly.
  const float smallest = std::ldexp(1.0f, -128);
  // All 24 mantissa bits set under exponent byte 0xFF give a value just below 2^127, about half of
  // what a single can reach.
  const float largest = std::ldexp(static_cast<float>(0xFFFFFF), 103);
  const Case cases[] = {
      {"zero", 0.0f, Bytes({0, 0, 0, 0}), 0.0f},
      {"one", 1.0f, Bytes({0, 0, 0, 0x81}), 1.0f},
      {"minus one", -1.0f, Bytes({0, 0, 0x80, 0x81}), -1.0f},
      {"half", 0.5f, Bytes({0, 0, 0, 0x80}), 0.5f},
      {"ten", 10.0f, Bytes({0, 0, 0x20, 0x84}), 10.0f},
      // 16777217 has no single: it rounds to 2^24 on the way in.
      {"16777217", static_cast<float>(16777217.0), Bytes({0, 0, 0, 0x99}), 16777216.0f},
      {"smallest", smallest, Bytes({0, 0, 0, 0x01}), smallest},
      {"largest", largest, Bytes({0xFF, 0xFF, 0x7F, 0xFF}), largest},
  };
  using Setter = void (UserRecord::*)(float);
  using Getter = float (UserRecord::*)() const;
  // Pairs a setter and its getter with their column, so that every value above is tried in all
  // four places. A field wired to its neighbour's column would show up here.
  const struct {
    int column;
    Setter set;
    Getter get;
  } fields[] = {
      {90, &UserRecord::SetUserRecTodayDownloads, &UserRecord::UserRecTodayDownloads},
      {94, &UserRecord::SetUserRecTodayBytes, &UserRecord::UserRecTodayBytes},
      {98, &UserRecord::SetUserRecDownloadBytes, &UserRecord::UserRecDownloadBytes},
      {102, &UserRecord::SetUserRecUploadBytes, &UserRecord::UserRecUploadBytes},
  };
  for (const Case& c : cases) {
    for (const auto& field : fields) {
      SCOPED_TRACE(std::string(c.what) + " at column " + std::to_string(field.column));
      // A new record is all blanks, which the check of the untouched bytes below relies on.
      UserRecord record;
      (record.*field.set)(c.value);
      EXPECT_EQ(record.bytes().substr(field.column - 1, 4), c.bytes);
      EXPECT_EQ((record.*field.get)(), c.reads);
      // Only the field's own four bytes change.
      std::string rest = record.bytes();
      rest.replace(field.column - 1, 4, "    ");
      EXPECT_EQ(rest, std::string(128, ' '));

      // Reads the expected bytes without the setter having run, so the getter is proved by itself.
      UserRecord stored(std::string(128, ' ').replace(field.column - 1, 4, c.bytes));
      EXPECT_EQ((stored.*field.get)(), c.reads);
    }
  }
}

TEST(UserRecord, MbfExponentZeroReadsAsZeroWhateverTheMantissa) {
  // The mantissa is not zero and the sign bit is set (0xD6), yet exponent 0 alone decides that the
  // value is zero.
  UserRecord record(std::string(128, ' ').replace(89, 4, Bytes({0x12, 0x34, 0xD6, 0})));
  EXPECT_EQ(record.UserRecTodayDownloads(), 0.0f);
}

TEST(UserRecord, ColourByteBothWays) {
  struct Case {
    ColorChoice choice;
    uint8_t byte;
  };
  // The values fit 30 + 3 * (colour - 31) + 21 if bright + mode. Bright red with mode 1 is 30 + 0
  // + 21 + 1 = 52, and colour 99, bright, mode 2 would be 257, which no byte holds.
  const Case encodes[] = {
      {{31, false, 2}, 32},   // red, colour graphics
      {{37, true, 0}, 69},    // bright white, no graphics
      {{0, false, 0}, 48},    // unset colour: "0"
      {{37, false, 0}, 48},   // white reads back from the same "0"
      {{31, true, 1}, 52},
      {{37, true, 2}, 71},
      {{99, true, 2}, 48},    // past 255: "0"
  };
  for (const Case& c : encodes) {
    SCOPED_TRACE(c.choice.TextColorNumber);
    EXPECT_EQ(EncodeColorByte(c.choice), c.byte);
  }
  // The unset and the oversized colour are left out, because their byte 48 can only decode to
  // plain white without graphics.
  const Case decodes[] = {
      {{37, false, 0}, 48},
      {{31, false, 2}, 32},
      {{37, true, 0}, 69},
      {{31, true, 1}, 52},
      {{37, true, 2}, 71},
  };
  for (const Case& c : decodes) {
    // The cast makes the trace show a number; a uint8_t would be printed as a character.
    SCOPED_TRACE(static_cast<int>(c.byte));
    EXPECT_EQ(DecodeColorByte(c.byte), c.choice);
  }
  // All 42 combinations of seven colours, two intensities and three modes must survive the round
  // trip, so no two of them may share a byte.
  for (int16_t color = 31; color <= 37; ++color) {
    for (bool bright : {false, true}) {
      for (int16_t mode = 0; mode <= 2; ++mode) {
        ColorChoice choice{color, bright, mode};
        EXPECT_EQ(DecodeColorByte(EncodeColorByte(choice)), choice);
      }
    }
  }
}

TEST(UserRecord, OptionBytesPackAndUnpack) {
  // Words are stored low byte first: 300 is 0x012C and becomes 2C 01, and -2 becomes FE FF. The
  // margin of 80 is packed unchanged, since the limit of 72 applies only when the option is read.
  UserOptions options;
  options.TimesOn = 300;
  options.LastMessageRead = -2;
  options.DefaultProtocol = 'Z';
  options.ColorByte = 69;
  options.RightMargin = 80;
  options.UserFlagsWord = user_flags::ExpertMode | user_flags::LineFeedsOn |
                          user_flags::HighlightingOn | user_flags::SpareUserFlag;
  // The year takes the top seven bits as an offset from 1980: 64 * 512 + 3 * 32 + 1 = 0x8061,
  // stored as 61 80. From 2044 on the word would be negative if taken as signed.
  options.RegistrationDate = EncodeDosDate({2044, 3, 1});  // bit 15 set
  options.PageLength = 0;
  options.EchoLetter = 'C';
  const std::string packed = Bytes({0x2C, 0x01, 0xFE, 0xFF, 'Z', 69, 80, 0, 0x12, 0x24,
                                    0x61, 0x80, 0, 'C'});
  EXPECT_EQ(PackUserOptions(options), packed);
  EXPECT_EQ(UnpackUserOptions(packed), options);

  // Any 14 bytes come back as they were.
  std::string odd;
  // The bytes run from 0xF1 down to 20 in steps of 17, so they all differ and a swapped pair would
  // be noticed. The last is no valid echo letter, which shows that packing corrects nothing.
  for (int i = 0; i < 14; ++i) odd += static_cast<char>(0xF1 - 17 * i);
  EXPECT_EQ(PackUserOptions(UnpackUserOptions(odd)), odd);

  // A fresh caller's defaults.
  EXPECT_EQ(PackUserOptions(UserOptions{}),
            Bytes({0, 0, 0, 0, ' ', '0', 64, 0, 16, 0, 0, 0, 23, 'M'}));
}

TEST(UserRecord, OptionReadingRules) {
  // A blank protocol reads as 'N', margins above 72 are cut to 72, and an echo byte other than
  // capital I, C or M falls back to 'M'.
  EXPECT_EQ(ProtocolFromOption(' '), 'N');
  EXPECT_EQ(ProtocolFromOption('Z'), 'Z');
  EXPECT_EQ(MarginFromOption(80), 72);
  EXPECT_EQ(MarginFromOption(72), 72);
  EXPECT_EQ(MarginFromOption(40), 40);
  EXPECT_EQ(EchoFromOption('I'), 'I');
  EXPECT_EQ(EchoFromOption('C'), 'C');
  EXPECT_EQ(EchoFromOption('M'), 'M');
  EXPECT_EQ(EchoFromOption('c'), 'M');
  EXPECT_EQ(EchoFromOption(0), 'M');
}

// A record as another node would have left it, byte by byte.
std::string StoredRecord() {
  // The pieces follow column order and their widths must add up to 128: 31 + 15 + 2 + 14 + 24 + 3
  // + 16 + 14 + 3 + 6. A piece of the wrong length shifts everything behind it.
  std::string bytes;
  bytes += std::string("JOHN SMITH") + std::string(21, ' ');
  bytes += std::string("SECRET") + std::string(9, ' ');
  bytes += Bytes({0x0A, 0x00});                                             // level 10
  bytes += Bytes({0x05, 0, 0x2A, 0, 'Z', 69, 72, 0, 0x32, 0x04, 0x2F, 0x5A, 22, 'M'});
  bytes += std::string("SPRINGFIELD, IL") + std::string(9, ' ');
  bytes += Bytes({0xE3, 3, 45});                                            // filler, drops, bank
  bytes += Bytes({0, 0, 0x40, 0x82});                                       // 3
  // 768000 is 0.732421875 * 2^20, so the exponent byte is 0x94 and the mantissa bytes are 0x3B and
  // 0x80.
  bytes += Bytes({0, 0x80, 0x3B, 0x94});                                    // 768000
  bytes += Bytes({0, 0, 0, 0});                                             // 0
  bytes += Bytes({0, 0, 0x80, 0x81});                                       // -1
  bytes += std::string("01-15-26 10:30");
  bytes += Bytes({26, 1, 15});
  bytes += Bytes({0x0C, 0, 0x03, 0, 0x11, 0});
  return bytes;
}

TEST(UserRecord, EveryFieldOfAStoredRecord) {
  const std::string stored = StoredRecord();
  // Stops here on a wrong length, because the checks that follow depend on fixed offsets.
  ASSERT_EQ(stored.size(), 128u);
  UserRecord record(stored);
  EXPECT_FALSE(record.IsFreeSlot());
  // Text readers return the full field width with its trailing blanks, whereas the setters further
  // down take the text unpadded.
  EXPECT_EQ(record.UserRecName(), "JOHN SMITH" + std::string(21, ' '));
  EXPECT_EQ(record.UserRecPassword(), "SECRET" + std::string(9, ' '));
  EXPECT_EQ(record.UserRecSecurity(), 10);
  UserOptions options = record.Options();
  EXPECT_EQ(options.TimesOn, 5);
  EXPECT_EQ(options.LastMessageRead, 42);
  EXPECT_EQ(options.DefaultProtocol, 'Z');
  EXPECT_EQ(DecodeColorByte(options.ColorByte), (ColorChoice{37, true, 0}));
  EXPECT_EQ(options.RightMargin, 72);
  EXPECT_EQ(options.UserFlagsWord, user_flags::ExpertMode | user_flags::LineFeedsOn |
                                       user_flags::CheckOldBulletins |
                                       user_flags::HighlightingOn);
  // The stored word is 0x5A2F: year 45 after 1980, month 1, day 15.
  DosDate registered = DecodeDosDate(options.RegistrationDate);
  EXPECT_EQ(registered.year, 2025);
  EXPECT_EQ(registered.month, 1);
  EXPECT_EQ(registered.day, 15);
  EXPECT_EQ(options.PageLength, 22);
  EXPECT_EQ(options.EchoLetter, 'M');
  EXPECT_EQ(record.UserRecCity(), "SPRINGFIELD, IL" + std::string(9, ' '));
  EXPECT_EQ(record.UserRecFiller(), 0xE3);
  EXPECT_EQ(record.UserRecDrops(), 3);
  EXPECT_EQ(record.UserRecBankedMinutes(), 45);
  EXPECT_EQ(record.UserRecTodayDownloads(), 3.0f);
  EXPECT_EQ(record.UserRecTodayBytes(), 768000.0f);
  EXPECT_EQ(record.UserRecDownloadBytes(), 0.0f);
  EXPECT_EQ(record.UserRecUploadBytes(), -1.0f);
  EXPECT_EQ(record.UserRecLastOn(), "01-15-26 10:30");
  EXPECT_EQ(record.UserRecLastCallDate(), (LastCallDate{26, 1, 15}));
  EXPECT_EQ(record.UserRecDownloads(), 12);
  EXPECT_EQ(record.UserRecUploads(), 3);
  EXPECT_EQ(record.UserRecTimeUsed(), 17);

  // Written field by field into a record that holds the same filler, it is the same bytes.
  UserRecord copy(std::string(128, ' ').replace(86, 1, 1, '\xE3'));
  // Short texts are padded with blanks by their setters, as the comparison of the whole record at
  // the end requires.
  copy.SetUserRecName("JOHN SMITH");
  copy.SetUserRecPassword("SECRET");
  copy.SetUserRecSecurity(10);
  copy.SetOptions(options);
  copy.SetUserRecCity("SPRINGFIELD, IL");
  copy.SetUserRecDrops(3);
  copy.SetUserRecBankedMinutes(45);
  copy.SetUserRecTodayDownloads(3.0f);
  copy.SetUserRecTodayBytes(768000.0f);
  copy.SetUserRecDownloadBytes(0.0f);
  copy.SetUserRecUploadBytes(-1.0f);
  copy.SetUserRecLastOn("01-15-26 10:30");
  copy.SetUserRecLastCallDate({26, 1, 15});
  copy.SetUserRecDownloads(12);
  copy.SetUserRecUploads(3);
  copy.SetUserRecTimeUsed(17);
  EXPECT_EQ(copy.bytes(), stored);
}

TEST(UserRecord, ChangingFieldsKeepsTheBytesAroundThem) {
  UserRecord record(StoredRecord());
  // -32767 is 0x8001, which the expected record holds as 01 80.
  record.SetUserRecSecurity(-32767);
  record.SetUserRecCity("A CITY NAME FAR TOO LONG FOR THE FIELD");
  // An empty name becomes 31 blanks and not a zero byte, so it does not turn the record into a
  // free slot.
  record.SetUserRecName("");
  std::string expected = StoredRecord();
  expected.replace(0, 31, std::string(31, ' '));
  expected.replace(46, 2, Bytes({0x01, 0x80}));
  // The city is cut at its 24 characters, and the filler byte right behind it keeps its value.
  expected.replace(62, 24, "A CITY NAME FAR TOO LONG");
  EXPECT_EQ(record.bytes(), expected);

  // Only a zero in the first byte marks a free slot; the rest of the record may hold anything.
  UserRecord freed(std::string(128, ' ').replace(0, 1, 1, '\0'));
  EXPECT_TRUE(freed.IsFreeSlot());
  EXPECT_EQ(UserRecord(std::string("SHORT")).bytes(), "SHORT" + std::string(123, ' '));
}

TEST(UserRecord, ParseDate) {
  struct Case {
    const char* text;
    bool valid;
    int year, month, day;
  };
  // Two-digit years turn over at 80: 79 is 2079 and 80 is 1980. The upper limit of 2107 comes from
  // the seven year bits, 1980 + 127. 2000 is a leap year and 2100 is not.
  const Case cases[] = {
      {"02-29-1996", true, 1996, 2, 29},
      {"02-31-1996", false, 0, 0, 0},  // no such day
      {"01-15-05", true, 2005, 1, 15},  // two-digit years below 80 are 20yy
      {"13-01-1990", false, 0, 0, 0},
      {"12-31-79", true, 2079, 12, 31},
      {"01-01-80", true, 1980, 1, 1},
      {"06-30-99", true, 1999, 6, 30},
      {"02-29-1997", false, 0, 0, 0},
      {"02-29-2000", true, 2000, 2, 29},
      {"02-29-2100", false, 0, 0, 0},
      {"12-31-1979", false, 0, 0, 0},
      {"12-31-2107", true, 2107, 12, 31},
      {"01-01-2108", false, 0, 0, 0},  // past what the date word holds
      {"00-10-1990", false, 0, 0, 0},
      {"10-00-1990", false, 0, 0, 0},
      {"", false, 0, 0, 0},
      {"MM-DD-YY", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<uint16_t> word = ParseDateText(c.text);
    // Ends the test on a mismatch, because the lines below dereference the result and an empty
    // optional must not be dereferenced.
    ASSERT_EQ(word.has_value(), c.valid);
    if (!c.valid) continue;
    DosDate date = DecodeDosDate(*word);
    EXPECT_EQ(date.year, c.year);
    EXPECT_EQ(date.month, c.month);
    EXPECT_EQ(date.day, c.day);
  }
  // A zero word stands for no date and still gives eight characters. Other words print only the
  // last two digits of the year, so the century is lost in the text.
  EXPECT_EQ(DateWordText(0), "00-00-00");
  EXPECT_EQ(DateWordText(*ParseDateText("01-15-05")), "01-15-05");
  EXPECT_EQ(DateWordText(*ParseDateText("12-31-1999")), "12-31-99");
}

}  // namespace
}  // namespace morv
