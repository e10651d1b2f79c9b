// Number texts and binary codecs shared by every deliverable: one implementation each.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/real.h"

namespace morv {

// Text of a single-precision value as the original program printed it: a leading blank
// when not negative, "-" when negative, at most 7 significant digits, no decimal point
// for whole values, exponent form (" 1.234568E+07") when the value needs it.
std::string NumberText(Double value);
// The same for a double-precision value (at most 16 significant digits, "D" exponent).
std::string DoubleText(Double value);
// A value with `decimals` places as "%.*f" printed it: rounded from its exact binary value,
// a tie to even, "-" for any negative value (even one shown as 0), however large; "0" for
// an infinity or NaN.
std::string FixedText(Double value, int decimals);
// Text of a whole number with the same sign rule: " 5", "-3", " 0".
std::string IntegerText(long long value);

// BASIC VAL: leading blanks skipped, blanks inside the number ignored, optional sign,
// digits, point, exponent (E or D); stops at the first character that does not fit;
// "&H" hex and "&O" octal forms; a text that does not begin with a number gives 0.
Double Val(std::string_view text);

// Rounding to the nearest whole number, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
long long RoundHalfEven(Double value);
// A value rounded as above and kept in 16 bits; values outside -32768..32767 are clamped
// and reported through `overflow` when it is given.
int16_t ToInt16(Double value, bool* overflow = nullptr);

// Microsoft Binary Format single: byte 3 the exponent (bias 129, 0 means the value 0),
// byte 2 the sign bit and the top 7 mantissa bits, bytes 1 and 0 the rest (little-endian).
std::array<uint8_t, 4> EncodeMbf(Single value);
Single DecodeMbf(const uint8_t* bytes);

// 16-bit little-endian integers.
int16_t GetInt16(const uint8_t* bytes);
void PutInt16(uint8_t* bytes, int16_t value);

// DOS date word: bits 9-15 years since 1980, 5-8 month, 0-4 day.
struct DosDate {
  int year = 1980;  // full year
  int month = 1;
  int day = 1;
};
uint16_t EncodeDosDate(const DosDate& date);
DosDate DecodeDosDate(uint16_t word);

}  // namespace morv
