/*
 * Pins the character set conversion from both sides: chosen glyphs, the uniqueness of the table,
 * the round trip through UTF-8, and what keyboard text turns into when it is unknown or malformed.
 * The loops cover whole byte ranges, so one wrong or doubled table entry fails with its byte
 * number in the message.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace morv {
namespace {

TEST(Cp437, GlyphsOfKnownBytes) {
  const std::vector<std::pair<uint8_t, std::string>> cases = {
      {0x00, " "},
      {0x01, "\u263A"},  // face
      {0x1B, "\u2190"},  // left arrow
      {0x41, "A"},
      {0x7F, "\u2302"},  // house
      {0x80, "\u00C7"},
      {0x9E, "\u20A7"},
      {0xB3, "\u2502"},
      {0xC9, "\u2554"},
      {0xDB, "\u2588"},
      {0xE1, "\u00DF"},
      {0xE3, "\u03C0"},
      {0xFA, "\u00B7"},
      {0xFF, "\u00A0"},
  };
  for (const auto& [byte, glyph] : cases) EXPECT_EQ(Cp437Glyph(byte), glyph) << int(byte);
}

// A repeated code point makes insert report false. The loop starts at 1 because bytes 0 and 32
// both show a blank.
TEST(Cp437, EveryByteHasItsOwnGlyphExceptNulAndBlank) {
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    EXPECT_TRUE(seen.insert(Cp437CodePoint(static_cast<uint8_t>(b))).second) << b;
  }
}

TEST(Cp437, ControlsKeptOnlyWhenAsked) {
  const std::string text = "\x1B[2J\r\nA\x03\xC4";
  EXPECT_EQ(Cp437ToUtf8(text, ControlBytes::kKeep), "\x1B[2J\r\nA\x03\u2500");
  // By default ESC, CR, LF and byte 3 become an arrow, two notes-and-circle symbols and a heart,
  // while "[2J" stays plain text, so nothing is left for a terminal to obey.
  EXPECT_EQ(Cp437ToUtf8(text), "\u2190[2J\u266A\u25D9A\u2665\u2500");
}

TEST(Cp437, HighBytesRoundTripThroughUtf8) {
  for (int b = 32; b < 256; ++b) {
    // The picture of byte 127 has no way back and would return as '?'; the loop starts at 32 for
    // the same reason.
    if (b == 127) continue;
    std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(byte)), byte) << b;
  }
}

TEST(Cp437, KeyboardTextBestEffort) {
  // Some literals are split in two because a hex escape swallows every hex digit after it: "\x80"
  // directly followed by "a" would be read as one longer number.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Hello\r\x08\x7F", "Hello\r\x08\x7F"},  // ASCII, controls included, unchanged
      {"caf\u00E9 \u00C7a", "caf\x82 \x80" "a"},
      {"\u03B2\u03BC", "\xE1\xE6"},       // look-alikes
      {"\u2190\u263A\u2302", "???"},      // glyphs of control positions never act as controls
      {"\u20AC|\U0001F600|", "?|?|"},     // nothing in the set
      {"\xC3", "?"},                      // cut short
      {"\xC3(", "?("},                    // lead without continuation
      {"\x80\x80" "A", "?A"},             // a run of stray continuation bytes
      {"\xE2\x82", "?"},
      {"\xC0\xAF", "?"},                  // a lead no character can have, with its tail
      {"\xE0\x80\xAF", "?"},              // overlong
      {"\xED\xA0\x80", "?"},              // surrogate
      {"\xF4\x90\x80\x80", "?"},          // past U+10FFFF
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(Utf8ToCp437(in), out) << in;
}

TEST(Cp437, SequenceLengthFromLead) {
  EXPECT_EQ(Utf8SequenceLength('A'), 1);
  EXPECT_EQ(Utf8SequenceLength(0xC3), 2);
  EXPECT_EQ(Utf8SequenceLength(0xE2), 3);
  EXPECT_EQ(Utf8SequenceLength(0xF0), 4);
  EXPECT_EQ(Utf8SequenceLength(0x80), 0);
  EXPECT_EQ(Utf8SequenceLength(0xC0), 0);
  EXPECT_EQ(Utf8SequenceLength(0xFF), 0);
}

}  // namespace
}  // namespace morv
