/*
 * Pins the number texts, Val, the roundings and the binary codecs in two ways: tables of known
 * answers, and comparison with oracles built on snprintf and strtod. The oracle helpers in the
 * middle produce the expected text or value for an input; the table tests and the random-bit tests
 * then run the real function and its oracle on the same input. Val is compared with its oracle bit
 * by bit, while the random loops count mismatches and expect a count of 0. The tests share no
 * state and can run in any order, and the random engines have fixed seeds, so a failure repeats on
 * the next run.
 */
#include "platform/numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <cmath>
#include <limits>
#include <vector>

namespace morv {
namespace {

TEST(NumberText, PrintsAsTheOriginalRuntime) {
  struct Case {
    double value;
    const char* text;
  };
  // The form depends on how many digits the plain text needs. 1e-7 takes six zeros and one digit,
  // 7 in all, and stays plain; 1.5e-7 would take 8 and goes to exponent form. 12345685 tells the
  // two tie rules apart: 1.2345685 gives 1.234569 away from zero, where half to even would give
  // 1.234568.
  const std::vector<Case> cases = {
      {0, " 0"},
      {-3, "-3"},
      {100, " 100"},
      {2.5, " 2.5"},
      {0.5, " .5"},
      {-0.25, "-.25"},
      {1.0 / 3, " .3333333"},
      {2.0 / 3, " .6666667"},
      {0.1, " .1"},
      {0.1f + 0.2f, " .3"},
      {1234567, " 1234567"},
      {1e7, " 1E+07"},
      {12345678, " 1.234568E+07"},
      {123456789, " 1.234568E+08"},
      {-1e10, "-1E+10"},
      {1e-7, " .0000001"},  // still fits in 7 digits
      {1e-8, " 1E-08"},
      {1.5e-7, " 1.5E-07"},
      {0.01234567, " 1.234567E-02"},
      {2 - std::ldexp(1.0, -23), " 2"},  // rounding carries into a new whole number
      {12345675, " 1.234568E+07"},       // exact halves round away from zero
      {12345685, " 1.234569E+07"},
      {16777217, " 1.677722E+07"},
      {3.4e38, " 3.4E+38"},
      {-0.0, " 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberText(c.value), c.text) << c.value;
}

// Values beyond the single range print as the largest single with their sign, infinities included;
// a value too small for a single becomes 0 and prints without a sign.
TEST(NumberText, OutOfSingleRangeClampsAndNanIsZero) {
  EXPECT_EQ(NumberText(1e300), " 3.402823E+38");
  EXPECT_EQ(NumberText(-std::numeric_limits<double>::infinity()), "-3.402823E+38");
  EXPECT_EQ(NumberText(std::nan("")), " 0");
  EXPECT_EQ(NumberText(1e-300), " 0");
}

// 1234567890123456 fills all 16 digits and stays plain, while 1e16 would need 17 and takes the
// exponent form. The exponent has at least two digits and grows when it must, as in D-100.
TEST(DoubleText, SixteenDigitsAndDExponent) {
  EXPECT_EQ(DoubleText(1.0 / 3), " .3333333333333333");
  EXPECT_EQ(DoubleText(0.1), " .1");
  EXPECT_EQ(DoubleText(-2.5), "-2.5");
  EXPECT_EQ(DoubleText(1234567890123456.0), " 1234567890123456");
  EXPECT_EQ(DoubleText(1e16), " 1D+16");
  EXPECT_EQ(DoubleText(1e-100), " 1D-100");
  EXPECT_EQ(DoubleText(0), " 0");
}

TEST(IntegerText, SignBlank) {
  EXPECT_EQ(IntegerText(5), " 5");
  EXPECT_EQ(IntegerText(0), " 0");
  EXPECT_EQ(IntegerText(-3), "-3");
  EXPECT_EQ(IntegerText(-32768), "-32768");
}

TEST(Val, ReadsLikeBasic) {
  struct Case {
    const char* text;
    double value;
  };
  // An exponent letter with no digits after it is dropped, so "1E" is 1 and "12EAST" is 12. Up to
  // four hex digits read as a signed 16-bit value and five to eight as a signed 32-bit one: &HFFFF
  // is -1, &H10000 is 65536, &HFFFFFFFF is -1 again, and nine digits give 0. An octal form stops
  // at the first digit above 7, so "&18" is 1.
  const std::vector<Case> cases = {
      {"", 0},
      {"ABC", 0},
      {".", 0},
      {"-", 0},
      {"  12", 12},
      {"\t\n42", 42},
      {"1 2 3", 123},
      {" 1615 198th Street", 1615198},
      {"-5", -5},
      {"+7", 7},
      {"- 5", -5},
      {".5", 0.5},
      {"-.25", -0.25},
      {"3.25abc", 3.25},
      {"1.2.3", 1.2},
      {"1E3", 1000},
      {"1.5D2", 150},
      {"2e-2", 0.02},
      {"4 E +1", 40},
      {"1E", 1},
      {"12EAST", 12},
      {"&H1F", 31},
      {"&hff", 255},
      {"&HFFFF", -1},
      {"&H8000", -32768},
      {"&H10000", 65536},
      {"&HFFFFFFFF", -1},
      {"&H100000000", 0},
      {"&O17", 15},
      {"&17", 15},
      {"&18", 1},
      {"&H", 0},
      {"&HG", 0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(Val(c.text), c.value) << '"' << c.text << '"';
}

// The exponent in the third check does not fit in 32 bits, so reading its digits must not wrap
// round to a small or negative number.
TEST(Val, HugeExponentStaysFiniteAndNoNegativeZero) {
  EXPECT_TRUE(std::isfinite(Val("1E999")));
  EXPECT_GT(Val("1E999"), 1e300);
  EXPECT_LT(Val("-1E99999999999"), -1e300);
  EXPECT_EQ(Val("1E-999"), 0.0);
  // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit needs a check of its own.
  EXPECT_FALSE(std::signbit(Val("-0")));
}

TEST(RoundHalfEven, HalvesGoToEven) {
  // 0.49999999999999994 is the largest double below one half. Adding 0.5 and taking the floor
  // would give 1 for it, because the sum itself rounds up to 1.0.
  const std::vector<std::pair<double, long long>> cases = {
      {0.5, 0},  {1.5, 2},   {2.5, 2},   {3.5, 4},  {-0.5, 0}, {-1.5, -2},
      {-2.5, -2}, {2.4, 2},  {2.6, 3},   {-2.6, -3}, {7, 7},   {0.49999999999999994, 0},
  };
  for (const auto& [value, whole] : cases) EXPECT_EQ(RoundHalfEven(value), whole) << value;
  // A value too large for long long saturates at the maximum, and NaN gives 0, so neither reaches
  // an undefined conversion.
  EXPECT_EQ(RoundHalfEven(1e30), std::numeric_limits<long long>::max());
  EXPECT_EQ(RoundHalfEven(std::nan("")), 0);
}

TEST(ToInt16, ClampsAndReportsOverflow) {
  struct Case {
    double value;
    int16_t result;
    bool overflow;
  };
  // The range is tested after rounding. 32767.5 rounds to the even 32768 and overflows, while
  // -32768.5 rounds to the even -32768 and still fits.
  const std::vector<Case> cases = {
      {32767.4, 32767, false}, {32767.5, 32767, true},  {-32768.5, -32768, false},
      {-32769, -32768, true},  {-40000, -32768, true},  {1e10, 32767, true},
      {2.5, 2, false},         {-7.5, -8, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected flag, so the check fails if ToInt16 leaves the flag
    // untouched, also when nothing overflows.
    bool overflow = !c.overflow;
    EXPECT_EQ(ToInt16(c.value, &overflow), c.result) << c.value;
    EXPECT_EQ(overflow, c.overflow) << c.value;
  }
  EXPECT_EQ(ToInt16(100.0), 100);
}

// The glibc forms these functions replaced, kept only as the oracle: the exact expansion
// from snprintf("%.*e") rounded half away from zero, and strtod.
std::string GlibcRealText(double value, int significant, int exact_precision, char letter) {
  // -0.0 equals 0.0 and so loses its sign here. Infinities must be replaced by the caller: their
  // printed form has no 'e', and the split below relies on finding one.
  if (std::isnan(value) || value == 0.0) return " 0";
  const bool negative = value < 0;
  // The extra 32 characters hold the sign, leading digit, point, exponent and terminator. The
  // resize to snprintf's count then cuts the unused tail.
  std::string buffer(static_cast<std::size_t>(exact_precision) + 32, '\0');
  buffer.resize(static_cast<std::size_t>(
      std::snprintf(buffer.data(), buffer.size(), "%.*e", exact_precision, std::fabs(value))));
  const std::size_t e = buffer.find('e');
  std::string all;
  for (std::size_t i = 0; i < e; ++i) {
    if (buffer[i] != '.') all.push_back(buffer[i]);
  }
  int exponent = std::atoi(buffer.c_str() + e + 1);
  std::string digits = all.substr(0, static_cast<std::size_t>(significant));
  // Looking at the first dropped digit is enough, because the expansion is exact: a 5 there means
  // half or more, and both round away from zero.
  if (all[digits.size()] >= '5') {
    // Carries through trailing nines. Digits 1999999 followed by an 8 become 2000000; if all seven
    // are nines, the result is 1000000 with the exponent one higher, and the last zero is dropped
    // to keep the digit count.
    int i = significant - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
      digits[static_cast<std::size_t>(i--)] = '0';
    }
    if (i < 0) {
      digits.insert(digits.begin(), '1');
      digits.pop_back();
      ++exponent;
    } else {
      ++digits[static_cast<std::size_t>(i)];
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int count = static_cast<int>(digits.size());
  // The number of digits before the decimal point; zero or negative when the value is below 1. For
  // 100 the digits are "1", the exponent is 2 and whole is 3, so two zeros are appended.
  const int whole = exponent + 1;
  std::string text = negative ? "-" : " ";
  if (whole > 0 && whole <= significant) {
    if (whole >= count) {
      text += digits + std::string(static_cast<std::size_t>(whole - count), '0');
    } else {
      text += digits.substr(0, static_cast<std::size_t>(whole)) + "." +
              digits.substr(static_cast<std::size_t>(whole));
    }
  } else if (whole <= 0 && -whole + count <= significant) {
    // Reached when the zeros after the point and the digits together fit in the significant
    // places. There is no 0 before the point: .01 has whole -1, one zero and the digit 1.
    text += "." + std::string(static_cast<std::size_t>(-whole), '0') + digits;
  } else {
    // A single digit gets no point, which gives "1E+07" and not "1.E+07".
    text += digits.substr(0, 1) + (count > 1 ? "." + digits.substr(1) : "");
    char scale[16];
    std::snprintf(scale, sizeof scale, "%c%c%02d", letter, exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    text += scale;
  }
  return text;
}

std::string GlibcNumberText(double value) {
  if (std::isnan(value)) return " 0";
  // Clamping must come before the cast to float, so that 1e300 and the infinities become the
  // largest single and GlibcRealText receives a finite value.
  value = std::clamp(value, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
  // A single has at most 112 significant decimal digits, so 120 places after the first print it
  // exactly. Fewer could let snprintf round first and the digit test round a second time.
  return GlibcRealText(static_cast<float>(value), 7, 120, 'E');
}

std::string GlibcDoubleText(double value) {
  if (std::isinf(value)) value = value > 0 ? DBL_MAX : -DBL_MAX;
  // The same margin for doubles, which need at most 767 significant digits.
  return GlibcRealText(value, 16, 780, 'D');
}

// strtod on a plain number text (what Val gathered from BASIC's looser form).
double GlibcVal(const std::string& number) {
  double value = std::strtod(number.c_str(), nullptr);
  if (std::isinf(value)) value = value > 0 ? DBL_MAX : -DBL_MAX;
  // Looks idle but turns -0.0 into 0.0, as Val does; the bitwise comparisons would otherwise fail
  // for "-0".
  if (value == 0.0) value = 0.0;
  return value;
}

// Comparing bits separates 0.0 from -0.0 and neighbouring doubles, which EXPECT_DOUBLE_EQ would
// let pass.
uint64_t BitsOf(double value) { return std::bit_cast<uint64_t>(value); }

TEST(NumberText, AgreesWithTheGlibcFormsOnATable) {
  std::vector<double> values = {0.0, -0.0, 0.5, 1.5, 2.5, -2.5, 0.05, 0.25, 12345675, 12345685,
                                1.7014117331926443e38, 2.938735877055719e-39, 1e-45, 3.4028235e38,
                                1e300, -1e-300, 4.9e-324, DBL_MAX, DBL_MIN, 0.1, 1.0 / 3, 2.0 / 3,
                                9007199254740993.0, 1234567890123456.5, 0.30000000000000004,
                                86399.5, 65535, 32767.5, 1e16, 9.999999e-8, 9999999.5, 99999995,
                                std::numeric_limits<double>::infinity(), std::nan("")};
  // Powers of ten and values just below them are where digits carry and where the plain form
  // changes to the exponent form.
  for (int e = -38; e <= 38; ++e) {
    const double ten = std::pow(10.0, e);
    for (double v : {ten, -ten, 5 * ten, 1.5 * ten, 9.5 * ten, 0.99999995 * ten}) {
      values.push_back(v);
    }
  }
  for (double v : values) {
    EXPECT_EQ(NumberText(v), GlibcNumberText(v)) << v;
    EXPECT_EQ(DoubleText(v), GlibcDoubleText(v)) << v;
    // A widened single shows the digits beyond its own precision: 0.1f prints as
    // .1000000014901161.
    EXPECT_EQ(DoubleText(static_cast<float>(v)), GlibcDoubleText(static_cast<float>(v))) << v;
  }
}

TEST(Val, AgreesWithStrtodOnATable) {
  // Many entries sit at rounding borders. 1.7976931348623158e308 rounds to the largest double,
  // while the text ending in 159e308 overflows and is brought back to it. 2.4703282292062327e-324
  // rounds to 0 and the one ending in 328e-324 to the smallest subnormal.
  const std::vector<std::string> texts = {
      "0", "-0", "1e-38", "1e38", "3.402823E+38", "1.701412E+38", "1.7014117331926443e38",
      "2.5", "-2.5", ".5", "0.1", "0.30000000000000004", "1e308", "1.7976931348623157e308",
      "1.7976931348623158e308", "1.7976931348623159e308", "2e308", "1e-320", "4.9e-324",
      "2.4703282292062327e-324", "2.4703282292062328e-324", "2.2250738585072011e-308",
      "2.2250738585072012e-308", "9007199254740993", "9007199254740992.5",
      "123456789012345678901234567890", "0.000000000000000000000000000001234",
      "1e-400", "1e400", "8.98846567431158e307", "3.0517578125e-05", "65535", "86400",
      // Just above half the smallest subnormal, in 103 digits.
      "2.47032822920623272088284396434110686182529901307162382212792841250337753635104375932649"
      "9181808190353653",
  };
  for (const std::string& text : texts) {
    EXPECT_EQ(BitsOf(Val(text)), BitsOf(GlibcVal(text))) << text;
  }
  // 2^53 + 1 lies halfway between two doubles: a 1 far past the kept digits decides it.
  std::string long_half = "9007199254740993." + std::string(900, '0');
  // The exact tie goes to the even 9007199254740992; with the trailing 1 it goes up to
  // 9007199254740994. A reader that forgets nonzero digits past its limit would return the same
  // value for both.
  EXPECT_EQ(BitsOf(Val(long_half)), BitsOf(GlibcVal(long_half)));
  EXPECT_EQ(BitsOf(Val(long_half + "1")), BitsOf(GlibcVal(long_half + "1")));
  EXPECT_NE(BitsOf(Val(long_half)), BitsOf(Val(long_half + "1")));
  // The digit 1 stands at place 1001 after the point, so the value is 10^(1010-1001) = 1e9.
  // Neither the zeros nor the exponent may be cut off or clamped before they are combined.
  EXPECT_EQ(BitsOf(Val("0." + std::string(1000, '0') + "1e1010")), BitsOf(1e9));
  EXPECT_EQ(Val("&H7FFF"), 32767);
  EXPECT_EQ(Val("&HFFFE"), -2);
}

// Random bit patterns: 10^6 in all by default (MORV_NUMBER_PATTERNS sets another count).
uint64_t RandomPatterns() {
  // Read as a decimal count; 0 skips the loop.
  const char* text = std::getenv("MORV_NUMBER_PATTERNS");
  return text != nullptr ? std::strtoull(text, nullptr, 10) : 1000000;
}

TEST(NumberText, RandomBitPatternsAgreeWithTheGlibcForms) {
  std::mt19937_64 engine(38);
  const uint64_t patterns = RandomPatterns();
  uint64_t number_text = 0, double_text = 0, val = 0;
  char text[64];
  for (uint64_t i = 0; i < patterns; ++i) {
    const uint64_t bits = engine();
    const double value = std::bit_cast<double>(bits);
    const float single = std::bit_cast<float>(static_cast<uint32_t>(bits));
    // Takes the four checks in turn, so each gets about a quarter of the patterns. Mismatches are
    // counted instead of reported singly, which keeps a broken function from flooding the output.
    switch (i % 4) {
      case 0:
        number_text += NumberText(single) != GlibcNumberText(single);
        break;
      case 1:
        double_text += DoubleText(value) != GlibcDoubleText(value);
        break;
      case 2:
        // 12 to 19 digits, around the 17 that always read back; "nan" and "inf" are not
        // numbers to Val, which reads no letters.
        if (!std::isfinite(value)) break;
        std::snprintf(text, sizeof text, "%.*g", static_cast<int>(12 + bits % 8), value);
        val += BitsOf(Val(text)) != BitsOf(GlibcVal(text));
        break;
      default:
        if (!std::isfinite(single)) break;
        // Gives 1 to 20 significant digits, from texts too short to identify the single to ones
        // longer than a double needs.
        std::snprintf(text, sizeof text, "%.*e", static_cast<int>(bits % 20), single);
        val += BitsOf(Val(text)) != BitsOf(GlibcVal(text));
        break;
    }
  }
  EXPECT_EQ(number_text, 0u);
  EXPECT_EQ(double_text, 0u);
  EXPECT_EQ(val, 0u);
}

TEST(FixedText, AgreesWithPrintfOnATableAndRandomBits) {
  auto glibc = [](double value, int decimals) {
    // The longest text here is -DBL_MAX with three decimals: a sign, 309 digits, a point, 3 digits
    // and the terminator, 315 characters.
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return std::string(text);
  };
  const std::vector<double> values = {0.0, -0.0, 0.05, 0.15, 0.25, 0.35, -0.04, 1.25, 2.5, 3.5,
                                      -2.5, 12.345, 1.05, 9.95, 99.95, 1439.96, 86399.5, 4.9e-324,
                                      DBL_MAX, -DBL_MAX, 1.7014117331926443e38, 1e22, 1e23,
                                      9007199254740993.0, 0.9999999999999999};
  for (double v : values) {
    for (int decimals = 0; decimals <= 3; ++decimals) {
      EXPECT_EQ(FixedText(v, decimals), glibc(v, decimals)) << v << " " << decimals;
    }
  }
  // Infinity and NaN are checked apart from the oracle, since printf would spell them as words.
  EXPECT_EQ(FixedText(std::numeric_limits<double>::infinity(), 1), "0");
  EXPECT_EQ(FixedText(std::nan(""), 0), "0");
  // Any bit pattern, and values of the sizes the node prints (2^-17 to 2^46).
  std::mt19937_64 engine(3817);
  int wrong = 0;
  for (int i = 0; i < 200000; ++i) {
    const uint64_t bits = engine();
    // For odd i, 53 random bits convert to double exactly and are scaled by 2^-70 to 2^-7, which
    // keeps the result below 2^46.
    const double value = i % 2 == 0 ? std::bit_cast<double>(bits)
                                    : std::ldexp(static_cast<double>(bits >> 11),
                                                 static_cast<int>(bits % 64) - 70);
    if (!std::isfinite(value)) continue;
    // Dividing by 2 first gives both kinds of value all four decimal counts. With i % 4 the even
    // rounds would see just 0 and 2.
    const int decimals = (i / 2) % 4;
    wrong += FixedText(value, decimals) != glibc(value, decimals);
  }
  EXPECT_EQ(wrong, 0);
}

using Bytes = std::array<uint8_t, 4>;

TEST(Mbf, EncodesKnownVectors) {
  struct Case {
    float value;
    Bytes bytes;
  };
  // 10 is 1.25 * 2^3: the exponent byte is 3 + 129 = 0x84, and the fraction .25 puts 0x20 in byte
  // 2, or 0xA0 with the sign bit. FLT_MAX would need exponent 127 + 129 = 256, one more than the
  // byte holds, so it is clamped.
  const std::vector<Case> cases = {
      {0.0f, {0x00, 0x00, 0x00, 0x00}},
      {-0.0f, {0x00, 0x00, 0x00, 0x00}},
      {1.0f, {0x00, 0x00, 0x00, 0x81}},
      {-1.0f, {0x00, 0x00, 0x80, 0x81}},
      {0.5f, {0x00, 0x00, 0x00, 0x80}},
      {10.0f, {0x00, 0x00, 0x20, 0x84}},
      {-10.0f, {0x00, 0x00, 0xA0, 0x84}},
      {16777215.0f, {0xFF, 0xFF, 0x7F, 0x98}},
      {16777216.0f, {0x00, 0x00, 0x00, 0x99}},
      {static_cast<float>(16777217.0), {0x00, 0x00, 0x00, 0x99}},  // nearest single: 2^24
      {16777218.0f, {0x01, 0x00, 0x00, 0x99}},
      {FLT_MIN, {0x00, 0x00, 0x00, 0x03}},
      {std::ldexp(1.0f, -128), {0x00, 0x00, 0x00, 0x01}},  // smallest MBF
      {std::ldexp(1.5f, -128), {0x00, 0x00, 0x40, 0x01}},
      {std::ldexp(1.0f, -129), {0x00, 0x00, 0x00, 0x00}},  // too small: 0
      {std::ldexp(2.0f - std::ldexp(1.0f, -23), 126), {0xFF, 0xFF, 0x7F, 0xFF}},  // largest MBF
      {FLT_MAX, {0xFF, 0xFF, 0x7F, 0xFF}},  // too large: clamped
      {-std::numeric_limits<float>::infinity(), {0xFF, 0xFF, 0xFF, 0xFF}},
      {std::numeric_limits<float>::quiet_NaN(), {0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodeMbf(c.value), c.bytes) << c.value;
}

TEST(Mbf, DecodesKnownVectors) {
  struct Case {
    Bytes bytes;
    float value;
  };
  const std::vector<Case> cases = {
      {{0x00, 0x00, 0x00, 0x81}, 1.0f},
      {{0x00, 0x00, 0x80, 0x81}, -1.0f},
      {{0x00, 0x00, 0x00, 0x80}, 0.5f},
      {{0x00, 0x00, 0x20, 0x84}, 10.0f},
      {{0x12, 0x34, 0xD6, 0x00}, 0.0f},  // exponent 0 means 0 whatever the rest holds
      {{0x00, 0x00, 0x00, 0x01}, std::ldexp(1.0f, -128)},
      {{0x00, 0x00, 0x40, 0x01}, std::ldexp(1.5f, -128)},
      {{0xFF, 0xFF, 0x7F, 0xFF}, std::ldexp(2.0f - std::ldexp(1.0f, -23), 126)},
      {{0xFF, 0xFF, 0x7F, 0x98}, 16777215.0f},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeMbf(c.bytes.data()), c.value);
}

TEST(Mbf, EveryExponentAndMantissaEdgeRoundTrips) {
  // Starts at 1 because with exponent 0 many byte patterns mean 0, and they all encode back to
  // four zero bytes.
  for (int exponent = 1; exponent <= 255; ++exponent) {
    for (uint32_t mantissa : {0u, 1u, 0x400000u, 0x7FFFFEu, 0x7FFFFFu}) {
      for (uint8_t sign : {0x00, 0x80}) {
        // MBF exponents 1 and 2 lie below the single normals: only as many low bits survive
        // as a subnormal keeps, so those round trip only where the low bits are clear.
        if (exponent < 3 && (mantissa & ((1u << (3 - exponent)) - 1)) != 0) continue;
        Bytes bytes = {static_cast<uint8_t>(mantissa), static_cast<uint8_t>(mantissa >> 8),
                       static_cast<uint8_t>(sign | (mantissa >> 16)),
                       static_cast<uint8_t>(exponent)};
        EXPECT_EQ(EncodeMbf(DecodeMbf(bytes.data())), bytes) << exponent << ' ' << mantissa;
      }
    }
  }
}

TEST(Int16, LittleEndianSigned) {
  const std::vector<std::pair<int16_t, std::array<uint8_t, 2>>> cases = {
      {0, {0x00, 0x00}}, {1, {0x01, 0x00}},     {-1, {0xFF, 0xFF}},
      {256, {0x00, 0x01}}, {-32768, {0x00, 0x80}}, {32767, {0xFF, 0x7F}},
  };
  for (const auto& [value, bytes] : cases) {
    EXPECT_EQ(GetInt16(bytes.data()), value);
    std::array<uint8_t, 2> out{};
    PutInt16(out.data(), value);
    EXPECT_EQ(out, bytes);
  }
}

TEST(DosDate, PacksAndRoundTrips) {
  // For 2000-01-01 the word is 20 << 9 | 1 << 5 | 1 = 0x2821. The year field has 7 bits, so 1980 +
  // 127 = 2107 is the last year it can hold.
  EXPECT_EQ(EncodeDosDate({1980, 1, 1}), 0x0021);
  EXPECT_EQ(EncodeDosDate({2000, 1, 1}), 0x2821);
  EXPECT_EQ(EncodeDosDate({2107, 12, 31}), 0xFF9F);
  for (DosDate date : {DosDate{1980, 1, 1}, DosDate{1999, 12, 31}, DosDate{2026, 2, 28},
                       DosDate{2107, 12, 31}}) {
    DosDate back = DecodeDosDate(EncodeDosDate(date));
    EXPECT_EQ(back.year, date.year);
    EXPECT_EQ(back.month, date.month);
    EXPECT_EQ(back.day, date.day);
  }
  // A zero word decodes to month 0 and day 0, not to the struct's defaults of 1, so a caller can
  // tell an unset date from 1 January 1980.
  DosDate unset = DecodeDosDate(0);
  EXPECT_EQ(unset.year, 1980);
  EXPECT_EQ(unset.month, 0);
  EXPECT_EQ(unset.day, 0);
}

TEST(DosDate, OutOfRangePartsStayInTheirField) {
  // A year before 1980 or after 2107 must not bleed into the month bits.
  EXPECT_EQ(DecodeDosDate(EncodeDosDate({1979, 5, 6})).year, 1980);
  DosDate late = DecodeDosDate(EncodeDosDate({2200, 5, 6}));
  EXPECT_EQ(late.year, 2107);
  EXPECT_EQ(late.month, 5);
  EXPECT_EQ(late.day, 6);
  // Month 40 needs six bits and its field has four. The check covers the year alone and leaves
  // open which month comes back.
  EXPECT_EQ(DecodeDosDate(EncodeDosDate({2026, 40, 6})).year, 2026);
}

}  // namespace
}  // namespace morv
