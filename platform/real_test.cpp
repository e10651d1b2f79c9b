// Also compiled as platform/real_altmath_test.cpp in the alternate-math build's types: the
// two builds must give every case alike.
#include "platform/real.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#ifndef MORV_REAL_SUITE
// The suite name is a macro because the same cases are compiled twice into one test program and
// must register under different names.
#define MORV_REAL_SUITE Real
#endif

namespace morv {
namespace {

// NaN and infinity are built from their bits, so both builds start from identical values: an
// all-ones exponent with a nonzero fraction is a NaN, with a zero fraction an infinity.
const Double kNan = DoubleFromBits(0x7FF8000000000000u);
const Double kInfinity = DoubleFromBits(0x7FF0000000000000u);

template <class I>
struct IntegerCase {
  Double value;
  I expected;
};

template <class I>
void ExpectIntegers(const std::vector<IntegerCase<I>>& cases) {
  for (const IntegerCase<I>& c : cases) {
    // The bits are printed on failure because they tell -0.0 from 0.0 and identify a NaN exactly.
    EXPECT_EQ(ToInteger<I>(c.value), c.expected) << std::hex << BitsOf(c.value);
  }
}

TEST(MORV_REAL_SUITE, ToIntegerTruncatesAndClampsToTheTarget) {
  // 32767.9 fits once its fraction is cut, while 32768 is the first whole number to clamp. 1e300
  // is clamped twice, first to the int64 range and then to 32767.
  ExpectIntegers<int16_t>({{0.0, 0},
                           {-0.0, 0},
                           {2.9, 2},
                           {-2.9, -2},
                           {32767.9, 32767},
                           {32768, 32767},
                           {-32768.9, -32768},
                           {-40000, -32768},
                           {1e300, 32767},
                           {kNan, 0},
                           {kInfinity, 32767},
                           {-kInfinity, -32768}});
  ExpectIntegers<uint16_t>({{-5, 0}, {-0.5, 0}, {65535.9, 65535}, {70000, 65535}, {kNan, 0}});
  ExpectIntegers<int32_t>({{2147483647.5, INT32_MAX},
                           {-2147483648.9, INT32_MIN},
                           {1e10, INT32_MAX},
                           {-1e10, INT32_MIN},
                           {86399.99, 86399}});
  // 2^63 is one past INT64_MAX and clamps, but -2^63 is INT64_MIN itself.
  ExpectIntegers<int64_t>({{9223372036854775808.0, INT64_MAX},
                           {-9223372036854775808.0, INT64_MIN},
                           {9.3e18, INT64_MAX},
                           {-1e300, INT64_MIN},
                           {4611686018427387904.0, 1LL << 62},
                           {-kInfinity, INT64_MIN},
                           {kNan, 0}});
  // The upper half takes its own path: 1.8e19 less 2^63 leaves 8776627963145224192, which fits
  // int64, and 2^63 is added back as an integer. 2^64 leaves 2^63, which no longer fits, so it
  // gives the maximum.
  ExpectIntegers<uint64_t>({{-1, 0},
                            {kNan, 0},
                            {9223372036854775808.0, uint64_t{1} << 63},
                            {1.8e19, 18000000000000000000u},
                            {18446744073709551616.0, UINT64_MAX},
                            {kInfinity, UINT64_MAX},
                            {12345.7, 12345}});
  // For bool the range is 0 to 1, so -2 clamps to false, where a plain cast would give true.
  ExpectIntegers<bool>({{0.5, false}, {2, true}, {-2, false}});
  EXPECT_EQ(ToInteger<int>(Single(2.75f)), 2);
}

TEST(MORV_REAL_SUITE, LRoundTakesHalvesAwayFromZeroAndClamps) {
  // 0.49999999999999994 is the largest double below one half; adding 0.5 and truncating would
  // wrongly give 1. 6917529027641081856 is 1.5 times 2^62, already whole, and must come through
  // unchanged.
  const std::vector<IntegerCase<int64_t>> cases = {{2.5, 3},
                                                   {-2.5, -3},
                                                   {0.5, 1},
                                                   {-0.5, -1},
                                                   {0.49999999999999994, 0},
                                                   {1e-300, 0},
                                                   {6917529027641081856.0, 6917529027641081856},
                                                   {1e300, INT64_MAX},
                                                   {-9.3e18, INT64_MIN},
                                                   {kNan, 0},
                                                   {-kInfinity, INT64_MIN}};
  for (const auto& c : cases) EXPECT_EQ(LRound(c.value), c.expected) << std::hex << BitsOf(c.value);
  EXPECT_EQ(LRound(Single(-3.5f)), -4);
}

TEST(MORV_REAL_SUITE, MathHelpersAndBits) {
  // Comparing bits demands the exact result and its sign, since == takes -0.0 and 0.0 as equal.
  EXPECT_EQ(BitsOf(Floor(Double(-0.5))), BitsOf(Double(-1.0)));
  EXPECT_TRUE(SignBit(Floor(Double(-0.0))));
  EXPECT_EQ(BitsOf(Floor(Single(2.5f))), BitsOf(Single(2.0f)));
  EXPECT_EQ(BitsOf(Fmod(Double(-7.0), Double(3.0))), BitsOf(Double(-1.0)));
  EXPECT_EQ(BitsOf(Fmod(Double(86400.5), Double(86400))), BitsOf(Double(0.5)));
  EXPECT_TRUE(IsNan(Fmod(Double(5.5), Double(0))));
  // 2^-1074 is the smallest subnormal double, whose bits are just 1; 2^1024 is the first power of
  // two too large for a double.
  EXPECT_EQ(BitsOf(Ldexp(Double(1), -1074)), 1u);
  EXPECT_TRUE(IsInf(Ldexp(Double(1), 1024)));
  EXPECT_FALSE(IsFinite(kNan));
  EXPECT_EQ(BitsOf(Fabs(Single(-0.25f))), 0x3E800000u);
  EXPECT_EQ(BitsOf(Double(0.1)), 0x3FB999999999999Au);
  EXPECT_EQ(BitsOf(Single(0.1f)), 0x3DCCCCCDu);
  EXPECT_EQ(BitsOf(SingleFromBits(0x3F800000u) + Single(1)), BitsOf(Single(2.0f)));
  // A single with a double computes in double, as the built-in types do.
  EXPECT_EQ(BitsOf(Single(0.1f) * 3.0), BitsOf(Double(0.30000000447034836)));
  // Each addition must round to single: the ten steps end one unit above 1.0 (0x3F800000), whereas
  // summing in double and rounding once would give exactly 1.0.
  Single total = 0;
  for (int i = 0; i < 10; ++i) total += Single(0.1f);
  EXPECT_EQ(BitsOf(total), 0x3F800001u);
}

}  // namespace
}  // namespace morv
