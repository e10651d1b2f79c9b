/*
 * Checks Record by writing fields through one accessor and reading them back through another or
 * from the raw bytes, which exposes padding, byte order and the cut at the record's end.
 */
#include "platform/record.h"

#include <gtest/gtest.h>

namespace morv {
namespace {

TEST(Record, StartsBlankAndKeepsGivenBytes) {
  Record fresh;
  EXPECT_EQ(fresh.bytes(), std::string(128, ' '));
  EXPECT_EQ(Record(64).size(), 64u);
  // The explicit length keeps the zero byte and the D after it; a plain C string would stop at
  // ABC.
  Record given(std::string("ABC\0D", 5));
  EXPECT_EQ(given.size(), 5u);
  EXPECT_EQ(given.Byte(4), 0);
}

TEST(Record, TextFieldsPadCutAndStopAtTheEnd) {
  Record record(10);
  record.SetText(1, 4, "AB");
  record.SetText(5, 3, "LONGER");
  EXPECT_EQ(record.bytes(), "AB  LON   ");
  EXPECT_EQ(record.Text(1, 4), "AB  ");
  EXPECT_EQ(record.Text(5, 3), "LON");

  record.SetText(9, 5, "WXYZ");  // runs past the end: cut there
  EXPECT_EQ(record.bytes(), "AB  LON WX");
  EXPECT_EQ(record.Text(9, 5), "WX");

  // A field starting past the end or at column 0, or with no width, reads as empty, and writing to
  // such a column changes nothing.
  EXPECT_EQ(record.Text(11, 2), "");
  EXPECT_EQ(record.Text(0, 2), "");
  EXPECT_EQ(record.Text(3, 0), "");
  record.SetText(11, 2, "QQ");
  record.SetText(0, 2, "QQ");
  EXPECT_EQ(record.bytes(), "AB  LON WX");
}

TEST(Record, BinaryFieldsAtTheirColumns) {
  Record record(16);
  record.SetInt16(3, -2);
  record.SetMbf(5, 10.0f);
  record.SetByte(16, 0xE3);
  EXPECT_EQ(record.Byte(3), 0xFE);
  EXPECT_EQ(record.Byte(4), 0xFF);
  EXPECT_EQ(record.Int16(3), -2);
  // 10 is 0.625 times 2^4: the last byte is 80h plus 4, and 20h is the top mantissa byte A0h with
  // its implied high bit replaced by the sign.
  EXPECT_EQ(record.Text(5, 4), std::string("\x00\x00\x20\x84", 4));
  EXPECT_FLOAT_EQ(record.Mbf(5), 10.0f);
  EXPECT_EQ(record.Byte(16), 0xE3);
  EXPECT_EQ(record.Text(1, 2), "  ");
  EXPECT_EQ(record.Text(9, 7), "       ");
}

TEST(Record, BinaryFieldsPastTheEndAreCut) {
  Record record(std::string(4, 'x'));
  record.SetInt16(4, 0x4142);  // only the low byte fits
  EXPECT_EQ(record.bytes(), "xxxB");
  EXPECT_EQ(record.Int16(4), 0x42);
  EXPECT_EQ(record.Byte(5), 0);
  record.SetByte(5, 1);
  EXPECT_EQ(record.size(), 4u);
  EXPECT_EQ(record.Mbf(3), 0.0f);  // exponent byte missing: 0
}

}  // namespace
}  // namespace morv
