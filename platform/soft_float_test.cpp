/*
 * Puts the same bit patterns through the soft types and through the processor or the C library,
 * and requires the results to have the same bits. One test crosses tables of edge patterns, one
 * draws random pairs, and one pins how literals and mixed operand types resolve. The first two
 * hand each pattern to the Check functions, which rebuild a hardware value and a soft value from
 * one integer and report to Mismatches objects owned by the test. Those objects turn their counts
 * into a test failure when they are destroyed, so they must live in the test's own scope.
 */
#include "platform/soft_float.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace morv {
namespace {

// The hardware is the oracle. The compiler may swap the operands of + and *, which shows
// only when both are NaN (SSE returns the first), so the four operations are pinned here.
float HwAdd(float a, float b) {
  // The destination is the second operand here and is both read and written, so a is the
  // instruction's first operand, the one whose NaN comes back when both are NaN.
  asm("addss %1, %0" : "+x"(a) : "x"(b));
  return a;
}
float HwSub(float a, float b) {
  // Computes destination minus source: HwSub(3, 1) is 2. With the operands exchanged it would be
  // -2.
  asm("subss %1, %0" : "+x"(a) : "x"(b));
  return a;
}
float HwMul(float a, float b) {
  asm("mulss %1, %0" : "+x"(a) : "x"(b));
  return a;
}
float HwDiv(float a, float b) {
  asm("divss %1, %0" : "+x"(a) : "x"(b));
  return a;
}
double HwAdd(double a, double b) {
  asm("addsd %1, %0" : "+x"(a) : "x"(b));
  return a;
}
double HwSub(double a, double b) {
  asm("subsd %1, %0" : "+x"(a) : "x"(b));
  return a;
}
double HwMul(double a, double b) {
  asm("mulsd %1, %0" : "+x"(a) : "x"(b));
  return a;
}
double HwDiv(double a, double b) {
  asm("divsd %1, %0" : "+x"(a) : "x"(b));
  return a;
}

// Results are compared through these, because == on the values would call two NaNs different and
// would miss a wrong sign on zero or a wrong NaN payload.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
uint64_t Bits(double d) { return std::bit_cast<uint64_t>(d); }

bool IsSignalling(SoftSingle s) { return IsNan(s) && (s.Bits() & 0x00400000u) == 0; }
bool IsSignalling(SoftDouble s) { return IsNan(s) && (s.Bits() & 0x0008000000000000u) == 0; }

// The builds agree on every conversion because both clamp; the hardware is asked only
// inside the range, where C++ defines the result.
template <class T>
int64_t ClampedTrunc(T value) {
  // NaN must go first: both range comparisons below are false for it, so it would reach the cast,
  // whose result C++ leaves undefined.
  if (std::isnan(value)) return 0;
  // The bound is 2^63, which both float and double hold exactly; INT64_MAX itself would round up
  // to it. The lower test is strict because -2^63 is a valid int64 and may go to the cast.
  if (value >= T(9223372036854775808.0)) return INT64_MAX;
  if (value < T(-9223372036854775808.0)) return INT64_MIN;
  return static_cast<int64_t>(value);
}
template <class T>
int64_t ClampedLRound(T value) {
  if (std::isnan(value)) return 0;
  if (value >= T(9223372036854775808.0)) return INT64_MAX;
  if (value < T(-9223372036854775808.0)) return INT64_MIN;
  // From 2^62 upward neighbouring doubles are at least 512 apart and floats further still, so the
  // value is already whole and the cast gives the rounded result without lround.
  if (std::fabs(value) >= T(4611686018427387904.0)) return static_cast<int64_t>(value);
  return std::lround(value);
}

// Collects mismatches; a failing run names the first few operands, not ten million lines.
class Mismatches {
 public:
  explicit Mismatches(std::string what) : what_(std::move(what)) {}
  // One verdict for all checks of a group, given at the end of the owning scope. EXPECT rather
  // than ASSERT lets the other groups of the same test report too.
  ~Mismatches() { EXPECT_EQ(count_, 0u) << what_ << ":" << first_; }
  // The detail is a callable, so that a match costs no text.
  template <class Detail>
  void Check(bool same, const Detail& detail) {
    if (same) return;
    // Text is built for the first five mismatches only; later ones just raise the count, so the
    // failure still shows how many there were.
    if (count_ < 5) first_ += "\n  " + detail();
    ++count_;
  }
  uint64_t count() const { return count_; }

 private:
  std::string what_;
  std::string first_;
  uint64_t count_ = 0;
};

std::string Hex(uint64_t a) {
  // Sixteen digits and the terminator take 17 characters. A single's 32-bit pattern prints with
  // eight leading zeros.
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIx64, a);
  return text;
}

std::string Pair(uint64_t a, uint64_t b, uint64_t soft, uint64_t hard) {
  return Hex(a) + " " + Hex(b) + " soft " + Hex(soft) + " hardware " + Hex(hard);
}

// Built on the first call and then shared by reference, which keeps the nested loops over it
// cheap.
const std::vector<uint32_t>& SingleEdges() {
  static const std::vector<uint32_t> edges = [] {
    std::vector<uint32_t> list = {
        0x00000000, 0x00000001, 0x00000002, 0x00000003, 0x007FFFFF, 0x00400000, 0x00800000,
        0x00800001, 0x3F800000, 0x3F800001, 0x3F7FFFFF, 0x3F000000, 0x3EFFFFFF, 0x3F000001,
        0x7F7FFFFF, 0x7F7FFFFE, 0x7F000000, 0x7F800000, 0x7FC00000, 0x7F800001, 0x7FA00000,
        0x7FC12345, 0x7FFFFFFF, 0x33800000, 0x34000000,  // 2^-24, 2^-23
        0x00000800,                                      // the MBF codec's smallest value
    };
    const float values[] = {
        0.5f,      1.5f,          2.5f,     3.5f,          -2.5f,         0.1f,       1.0f / 3,
        2.0f / 3,  16777215,      16777216, 16777218,      8388607,       8388608.5f, 4194304.5f,
        60,        3600,          86400,    1440,          86399.5f,      65535,      65536,
        32767,     32768,         32767.5f, -32768.5f,     255,           300,        1200,
        2400,      9600,          14400,    28800,         33600,         57600,      115200,
        1e-38f,    1e38f,         1e-45f,   1.7014117e38f, 2.938736e-39f, 1e7f,       1234567.5f,
        0.999999f, 9.2233720e18f, 1e10f,    1e-10f,        100,
    };
    for (float v : values) list.push_back(Bits(v));
    // The length is taken before the loop because the loop appends to the same list; testing
    // against list.size() would never end. Each entry gets a twin of the opposite sign, zeros and
    // NaNs included, and -2.5 gains 2.5.
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) list.push_back(list[i] ^ 0x80000000u);
    return list;
  }();
  return edges;
}

const std::vector<uint64_t>& DoubleEdges() {
  static const std::vector<uint64_t> edges = [] {
    std::vector<uint64_t> list = {
        0x0000000000000000, 0x0000000000000001, 0x0000000000000002, 0x000FFFFFFFFFFFFF,
        0x0008000000000000, 0x0010000000000000, 0x0010000000000001, 0x3FF0000000000000,
        0x3FF0000000000001, 0x3FEFFFFFFFFFFFFF, 0x3FE0000000000000, 0x3FDFFFFFFFFFFFFF,
        0x7FEFFFFFFFFFFFFF, 0x7FEFFFFFFFFFFFFE, 0x7FF0000000000000, 0x7FF8000000000000,
        0x7FF0000000000001, 0x7FF4000000000000, 0x7FF8123456789ABC, 0x7FFFFFFFFFFFFFFF,
        0x3CA0000000000000, 0x3CB0000000000000,  // 2^-53, 2^-52
    };
    const double values[] = {
        0.5,
        1.5,
        2.5,
        3.5,
        -2.5,
        0.1,
        1.0 / 3,
        2.0 / 3,
        9007199254740991.0,
        9007199254740992.0,
        9007199254740994.0,
        4503599627370495.5,
        60,
        3600,
        86400,
        86399.99,
        1440,
        65535,
        32767.5,
        -32768.5,
        1200,
        2400,
        28800,
        57600,
        1e-300,
        1e300,
        1e-320,
        1e308,
        1.7014117331926443e38,
        2.938735877055719e-39,
        3.4028234663852886e38,
        3.4028235677973366e38,
        1.401298464324817e-45,
        7.006492321624085e-46,
        1e16,
        1234567890123456.5,
        9.2233720368547758e18,
        4.6116860184273879e18,
        1e-7,
        123.456,
        2e9,
        -2147483648.5,
    };
    for (double v : values) list.push_back(Bits(v));
    // As in the single table, the fixed count stops the loop from running over the twins it
    // appends.
    const std::size_t count = list.size();
    for (std::size_t i = 0; i < count; ++i) list.push_back(list[i] ^ 0x8000000000000000u);
    return list;
  }();
  return edges;
}

// Several entries are rounding ties. 16777217 lies midway between the floats 16777216 and 16777218
// and goes down to the even one, while 16777219 goes up to 16777220. 2^53 + 1 and 2^53 + 3 do the
// same for double. INT64_MAX rounds up to 2^63 in both types.
const std::vector<int64_t>& IntegerEdges() {
  static const std::vector<int64_t> edges = {
      0,
      1,
      -1,
      7,
      60,
      86400,
      32767,
      -32768,
      65535,
      INT32_MAX,
      INT32_MIN,
      16777217,
      -16777217,
      16777219,
      (1LL << 53) + 1,
      -(1LL << 53) - 1,
      (1LL << 53) + 3,
      INT64_MAX,
      INT64_MIN,
      INT64_MAX - 1024,
      0x7FFFFF7FFFFFFFFF,
      0x7FFFFFBFFFFFFFFF,
      0x20000000000001,
  };
  return edges;
}

// For a single, 2000 and -2000 carry any finite nonzero value out of range, to infinity or zero. A
// double can absorb them: its smallest subnormal, 2^-1074, scaled by 2000 is 2^926, so a subnormal
// input has to be normalised correctly.
const int kScales[] = {0, 1, -1, 23, -23, 52, -52, 127, -126, -149, 150, 1023, -1074, 2000, -2000};

// One pair of single values through every binary operation and comparison.
void CheckSinglePair(uint32_t a, uint32_t b, Mismatches& arithmetic, Mismatches& compare,
                     Mismatches& remainder) {
  float x = std::bit_cast<float>(a), y = std::bit_cast<float>(b);
  SoftSingle sx = SoftSingle::FromBits(a), sy = SoftSingle::FromBits(b);
  // The inner callable captures the operands and runs only on a mismatch, so a passing check
  // formats nothing.
  auto op = [&](const char* name, SoftSingle soft, float hard) {
    arithmetic.Check(soft.Bits() == Bits(hard),
                     [&] { return std::string(name) + " " + Pair(a, b, soft.Bits(), Bits(hard)); });
  };
  op("+", sx + sy, HwAdd(x, y));
  op("-", sx - sy, HwSub(x, y));
  op("*", sx * sy, HwMul(x, y));
  op("/", sx / sy, HwDiv(x, y));
  // The C library's fmod is the reference here, as SSE has no remainder instruction.
  remainder.Check(Fmod(sx, sy).Bits() == Bits(std::fmod(x, y)),
                  [&] { return "fmod " + Pair(a, b, Fmod(sx, sy).Bits(), Bits(std::fmod(x, y))); });
  // Each operator is checked by itself because NaN breaks the usual links between them: with a NaN
  // operand both x < y and x >= y are false, so one cannot be inferred from the other.
  const bool same = (sx == sy) == (x == y) && (sx != sy) == (x != y) && (sx < sy) == (x < y) &&
                    (sx <= sy) == (x <= y) && (sx > sy) == (x > y) && (sx >= sy) == (x >= y);
  compare.Check(same, [&] { return "compare " + Hex(a) + " " + Hex(b); });
}

void CheckDoublePair(uint64_t a, uint64_t b, Mismatches& arithmetic, Mismatches& compare,
                     Mismatches& remainder) {
  double x = std::bit_cast<double>(a), y = std::bit_cast<double>(b);
  SoftDouble sx = SoftDouble::FromBits(a), sy = SoftDouble::FromBits(b);
  auto op = [&](const char* name, SoftDouble soft, double hard) {
    arithmetic.Check(soft.Bits() == Bits(hard),
                     [&] { return std::string(name) + " " + Pair(a, b, soft.Bits(), Bits(hard)); });
  };
  op("+", sx + sy, HwAdd(x, y));
  op("-", sx - sy, HwSub(x, y));
  op("*", sx * sy, HwMul(x, y));
  op("/", sx / sy, HwDiv(x, y));
  remainder.Check(Fmod(sx, sy).Bits() == Bits(std::fmod(x, y)),
                  [&] { return "fmod " + Pair(a, b, Fmod(sx, sy).Bits(), Bits(std::fmod(x, y))); });
  // The soft result is held against the built-in comparison of the same two values, so NaN and
  // signed zero need no special case here.
  const bool same = (sx == sy) == (x == y) && (sx != sy) == (x != y) && (sx < sy) == (x < y) &&
                    (sx <= sy) == (x <= y) && (sx > sy) == (x > y) && (sx >= sy) == (x >= y);
  compare.Check(same, [&] { return "compare " + Hex(a) + " " + Hex(b); });
}

// A single and a double, as float op double computes: the single widened first.
void CheckMixedPair(uint32_t a, uint64_t b, Mismatches& mixed) {
  float x = std::bit_cast<float>(a);
  double y = std::bit_cast<double>(b);
  SoftSingle sx = SoftSingle::FromBits(a);
  SoftDouble sy = SoftDouble::FromBits(b);
  auto op = [&](const char* name, SoftDouble soft, double hard) {
    mixed.Check(soft.Bits() == Bits(hard),
                [&] { return std::string(name) + " " + Pair(a, b, soft.Bits(), Bits(hard)); });
  };
  // The single stands on the left for + and * and on the right for - and /, so implicit widening
  // is tried on both sides of an operator.
  op("s+d", sx + sy, HwAdd(static_cast<double>(x), y));
  op("d-s", sy - sx, HwSub(y, static_cast<double>(x)));
  op("s*d", sx * sy, HwMul(static_cast<double>(x), y));
  op("d/s", sy / sx, HwDiv(y, static_cast<double>(x)));
  mixed.Check((sx < sy) == (x < y) && (sx == sy) == (x == y),
              [&] { return "compare " + Hex(a) + " " + Hex(b); });
  // Compound assignment is a path of its own: the sum is rounded once to double and again when
  // narrowed to single. Adding in single precision could give other bits.
  SoftSingle narrowed = sx;
  narrowed += sy;
  float hard = x;
  hard += y;
  mixed.Check(narrowed.Bits() == Bits(hard),
              [&] { return "s+=d " + Pair(a, b, narrowed.Bits(), Bits(hard)); });
}

// Everything of one value alone: conversions, floor, ldexp, rounding, classification.
void CheckSingleValue(uint32_t a, Mismatches& unary) {
  float x = std::bit_cast<float>(a);
  SoftSingle s = SoftSingle::FromBits(a);
  // Everything is passed as uint64_t so that 32-bit patterns, signed integers, class values and
  // booleans share one check. The casts from int64_t keep all 64 bits, so negative results compare
  // exactly.
  auto same = [&](const char* name, uint64_t soft, uint64_t hard) {
    unary.Check(soft == hard, [&] { return std::string(name) + " " + Pair(a, 0, soft, hard); });
  };
  same("widen", SoftDouble(s).Bits(), Bits(static_cast<double>(x)));
  // glibc's floor hands a signalling NaN back unquieted on some processors and quieted on
  // others; nothing in the node makes one, so only quiet NaNs are compared.
  if (!IsSignalling(s)) same("floor", Floor(s).Bits(), Bits(std::floor(x)));
  same("trunc", static_cast<uint64_t>(s.TruncToInt64()), static_cast<uint64_t>(ClampedTrunc(x)));
  same("lround", static_cast<uint64_t>(LRound(s)), static_cast<uint64_t>(ClampedLRound(x)));
  same("neg", (-s).Bits(), Bits(-x));
  same("fabs", Fabs(s).Bits(), Bits(std::fabs(x)));
  // The order matters: zero is not normal either, so it has to be picked out before the last test,
  // which calls whatever remains subnormal.
  same("class", static_cast<uint64_t>(Classify(s)),
       static_cast<uint64_t>(std::isnan(x)      ? RealClass::kNan
                             : std::isinf(x)    ? RealClass::kInfinite
                             : x == 0           ? RealClass::kZero
                             : std::isnormal(x) ? RealClass::kNormal
                                                : RealClass::kSubnormal));
  same("isfinite", IsFinite(s), std::isfinite(x));
  same("signbit", SignBit(s), std::signbit(x));
  // Each scale starts from the original value. Negative scales reach the rounding of subnormal
  // results: 0x00000003 scaled by -1 is 1.5 units of the smallest subnormal, a tie that goes to
  // the even 2.
  for (int scale : kScales) same("ldexp", Ldexp(s, scale).Bits(), Bits(std::ldexp(x, scale)));
}

void CheckDoubleValue(uint64_t a, Mismatches& unary) {
  double x = std::bit_cast<double>(a);
  SoftDouble s = SoftDouble::FromBits(a);
  auto same = [&](const char* name, uint64_t soft, uint64_t hard) {
    unary.Check(soft == hard, [&] { return std::string(name) + " " + Pair(a, 0, soft, hard); });
  };
  // Narrowing is where doubles get rounded. The table's 3.4028235677973366e38 lies midway between
  // the largest float and 2^128 and must become infinity; 7.006492321624085e-46 is half the
  // smallest float subnormal and must become zero.
  same("narrow", SoftSingle(s).Bits(), Bits(static_cast<float>(x)));
  // glibc's floor hands a signalling NaN back unquieted on some processors and quieted on
  // others; nothing in the node makes one, so only quiet NaNs are compared.
  if (!IsSignalling(s)) same("floor", Floor(s).Bits(), Bits(std::floor(x)));
  same("trunc", static_cast<uint64_t>(s.TruncToInt64()), static_cast<uint64_t>(ClampedTrunc(x)));
  same("lround", static_cast<uint64_t>(LRound(s)), static_cast<uint64_t>(ClampedLRound(x)));
  same("neg", (-s).Bits(), Bits(-x));
  same("fabs", Fabs(s).Bits(), Bits(std::fabs(x)));
  // Here too zero is separated before isnormal is asked, leaving only subnormals for the last
  // branch.
  same("class", static_cast<uint64_t>(Classify(s)),
       static_cast<uint64_t>(std::isnan(x)      ? RealClass::kNan
                             : std::isinf(x)    ? RealClass::kInfinite
                             : x == 0           ? RealClass::kZero
                             : std::isnormal(x) ? RealClass::kNormal
                                                : RealClass::kSubnormal));
  same("isfinite", IsFinite(s), std::isfinite(x));
  same("isinf", IsInf(s), std::isinf(x));
  same("signbit", SignBit(s), std::signbit(x));
  for (int scale : kScales) same("ldexp", Ldexp(s, scale).Bits(), Bits(std::ldexp(x, scale)));
}

// An integer with a real on either side, as real op integer converts the integer first.
void CheckInteger(int64_t n, Mismatches& integers) {
  auto same = [&](const char* name, uint64_t soft, uint64_t hard) {
    integers.Check(soft == hard, [&] {
      return std::string(name) + " " + Pair(static_cast<uint64_t>(n), 0, soft, hard);
    });
  };
  same("single", SoftSingle(n).Bits(), Bits(static_cast<float>(n)));
  same("double", SoftDouble(n).Bits(), Bits(static_cast<double>(n)));
  // The same 64 bits read as unsigned: -1 becomes 2^64 - 1, which rounds to 2^64 in both types.
  // This reaches the upper half of the unsigned range, which the signed conversions cannot.
  same("usingle", SoftSingle(static_cast<uint64_t>(n)).Bits(),
       Bits(static_cast<float>(static_cast<uint64_t>(n))));
  same("udouble", SoftDouble(static_cast<uint64_t>(n)).Bits(),
       Bits(static_cast<double>(static_cast<uint64_t>(n))));
  // Keeps the low 32 bits, so INT64_MAX becomes -1 and INT64_MIN becomes 0. The products,
  // differences and comparisons with singles below use this value.
  const int32_t narrow = static_cast<int32_t>(n);
  same("int32", SoftSingle(narrow).Bits(), Bits(static_cast<float>(narrow)));
  for (uint32_t a : SingleEdges()) {
    float x = std::bit_cast<float>(a);
    SoftSingle s = SoftSingle::FromBits(a);
    same("s*i", (s * narrow).Bits(), Bits(HwMul(x, static_cast<float>(narrow))));
    // The integer is on the left here and on the right in the line above, so the conversion is
    // tried in both positions.
    same("i-s", (narrow - s).Bits(), Bits(HwSub(static_cast<float>(narrow), x)));
    same("s<i", s < narrow, x < narrow);
  }
  for (uint64_t a : DoubleEdges()) {
    double x = std::bit_cast<double>(a);
    SoftDouble s = SoftDouble::FromBits(a);
    // The full 64-bit n is used with doubles. Beyond 2^53 it may be rounded when converted, before
    // the operation rounds again, and the hardware side repeats both steps.
    same("d+i", (s + n).Bits(), Bits(HwAdd(x, static_cast<double>(n))));
    same("i/d", (n / s).Bits(), Bits(HwDiv(static_cast<double>(n), x)));
    same("d>=i", s >= n, x >= static_cast<double>(n));
  }
}

TEST(SoftFloat, EdgeTableCrossedWithItself) {
  // Separate objects give each group its own count and its own five examples, so a flood of
  // failures in one cannot hide the first ones in another.
  Mismatches arithmetic("single arithmetic"), compare("single compare"), remainder("single fmod");
  Mismatches arithmetic_d("double arithmetic"), compare_d("double compare"),
      remainder_d("double fmod");
  Mismatches mixed("mixed"), unary("one value"), integers("integers");
  for (uint32_t a : SingleEdges()) {
    // Single-value checks sit in the outer loop and run once per entry. The inner loops visit both
    // (a, b) and (b, a), which matters for -, / and fmod and for which NaN is returned.
    CheckSingleValue(a, unary);
    for (uint32_t b : SingleEdges()) CheckSinglePair(a, b, arithmetic, compare, remainder);
    for (uint64_t b : DoubleEdges()) CheckMixedPair(a, b, mixed);
  }
  for (uint64_t a : DoubleEdges()) {
    CheckDoubleValue(a, unary);
    for (uint64_t b : DoubleEdges()) CheckDoublePair(a, b, arithmetic_d, compare_d, remainder_d);
  }
  for (int64_t n : IntegerEdges()) {
    CheckInteger(n, integers);
    // Negated modulo 2^64: the lowest integer is its own negation, not undefined.
    CheckInteger(static_cast<int64_t>(0 - static_cast<uint64_t>(n)), integers);
  }
}

TEST(SoftFloat, LiteralsAndMixedTypesFollowTheBuiltInRules) {
  // A constexpr variable with a static_assert shows that the literal becomes bits during
  // compilation.
  constexpr SoftDouble tenth = 0.1;
  static_assert(tenth.Bits() == 0x3FB999999999999Au);
  constexpr SoftSingle third = 0.33333334f;
  static_assert(third.Bits() == 0x3EAAAAABu);
  // single * double literal is double; single * float literal and single * int stay single.
  auto wide = SoftSingle::FromBits(Bits(3.0f)) * 0.1;
  static_assert(std::is_same_v<decltype(wide), SoftDouble>);
  EXPECT_EQ(wide.Bits(), Bits(3.0f * 0.1));
  auto narrow = SoftSingle::FromBits(Bits(3.0f)) * 0.1f;
  static_assert(std::is_same_v<decltype(narrow), SoftSingle>);
  EXPECT_EQ(narrow.Bits(), Bits(3.0f * 0.1f));
  static_assert(std::is_same_v<decltype(SoftSingle(2) * 7), SoftSingle>);
  SoftSingle total = 0;
  total += 0.1;  // float += double narrows after a double addition
  float hard = 0;
  hard += 0.1;
  EXPECT_EQ(total.Bits(), Bits(hard));
}

// The number of random pairs per operation: 10^5 with every test run; scripts/soft-float-long
// runs the full 10^7.
uint64_t RandomPairs() {
  const char* text = std::getenv("MORV_SOFT_FLOAT_PAIRS");
  // Text that does not start with a number reads as 0, and the random loop then makes no pairs.
  return text != nullptr ? std::strtoull(text, nullptr, 10) : 100000;
}

// Half the pairs are any bits at all; the other half lie near each other, where addition
// cancels and division's quotient sits close to 1, which uniform bits seldom reach.
template <class U, class Engine>
std::pair<U, U> RandomPair(Engine& engine, int fraction_bits) {
  U a = static_cast<U>(engine());
  U b = static_cast<U>(engine());
  if (engine() & 1) {
    // The shift runs from 0 to fraction_bits inclusive. b then takes its low shift bits from its
    // own draw and the rest from a: with 3 the two differ at most in their last three bits, with
    // fraction_bits they share only sign and exponent.
    const int shift = static_cast<int>(engine() % static_cast<uint64_t>(fraction_bits + 1));
    const U low = shift == 0 ? U{0} : static_cast<U>(b & ((U{1} << shift) - 1));
    const int exponent_step = static_cast<int>(engine() % 5) - 2;
    b = static_cast<U>((a & ~((U{1} << shift) - 1)) | low);
    // Adds -2 to 2 to the exponent field. A negative step wraps in the unsigned type and still
    // subtracts: for 32 bits, -1 shifted by 23 is 0xFF800000, and 0x3F800000 plus that is
    // 0x3F000000, so 1.0 becomes 0.5. A carry into the sign bit does no harm, as any pattern is a
    // valid operand.
    b = static_cast<U>(b + (static_cast<U>(exponent_step) << fraction_bits));
    // Flips the sign in half of the near pairs, so that addition cancels as well as subtraction.
    if (engine() & 1) b ^= U{1} << (sizeof(U) * 8 - 1);
  }
  return {a, b};
}

TEST(SoftFloat, RandomPairsAgreeWithTheHardware) {
  // The fixed seed makes every run draw the same sequence, so a reported mismatch can be
  // reproduced with the same number of pairs.
  std::mt19937_64 engine(20261217);
  const uint64_t pairs = RandomPairs();
  Mismatches arithmetic("single arithmetic"), compare("single compare"), remainder("single fmod");
  Mismatches arithmetic_d("double arithmetic"), compare_d("double compare"),
      remainder_d("double fmod");
  Mismatches mixed("mixed"), unary("one value"), integers("integers");
  for (uint64_t i = 0; i < pairs; ++i) {
    auto [a, b] = RandomPair<uint32_t>(engine, 23);
    CheckSinglePair(a, b, arithmetic, compare, remainder);
    CheckSingleValue(a, unary);
    auto [c, d] = RandomPair<uint64_t>(engine, 52);
    CheckDoublePair(c, d, arithmetic_d, compare_d, remainder_d);
    CheckDoubleValue(c, unary);
    CheckMixedPair(a, c, mixed);
    // The arithmetic shift by 0 to 63 spreads the magnitudes; unshifted draws would nearly all be
    // huge. A shift of 63 leaves 0 or -1.
    int64_t n = static_cast<int64_t>(engine()) >> (engine() % 64);
    // Only the conversions are checked here, since CheckInteger would walk both edge tables again
    // for each number.
    integers.Check(SoftSingle(n).Bits() == Bits(static_cast<float>(n)) &&
                       SoftDouble(n).Bits() == Bits(static_cast<double>(n)),
                   [&] { return "from " + Hex(static_cast<uint64_t>(n)); });
  }
}

}  // namespace
}  // namespace morv
