// IEEE binary32 and binary64 in integer arithmetic only, giving bit for bit what x86-64's
// SSE unit gives with its default settings (round to nearest even, subnormals kept): the
// alternate-math build stores and prints the same bytes as the hardware build.
//
// NaNs follow SSE: an invalid operation gives the negative quiet NaN; a NaN operand comes
// back quieted, the first operand's when both are NaN. Conversions to integers never leave
// the range: they clamp, and a NaN gives 0.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace morv {

enum class RealClass { kZero, kSubnormal, kNormal, kInfinite, kNan };

class SoftDouble;

class SoftSingle {
 public:
  constexpr SoftSingle() = default;
  // An integer converts as C++ converts it to float: rounded once to nearest even.
  template <std::integral I>
  SoftSingle(I value)  // NOLINT: implicit like the built-in conversion
      : bits_(std::is_signed_v<I> ? FromInt64(static_cast<int64_t>(value)).bits_
                                  : FromUint64(static_cast<uint64_t>(value)).bits_) {}
  // Literals only: the compiler turns them into bits, so no hardware value exists at run time.
  template <class T>
  requires std::same_as<T, float>
  consteval SoftSingle(T literal) : bits_(std::bit_cast<uint32_t>(literal)) {}  // NOLINT
  // Narrowing, rounded to nearest even (overflow gives infinity).
  explicit SoftSingle(SoftDouble value);

  static constexpr SoftSingle FromBits(uint32_t bits) {
    SoftSingle value;
    value.bits_ = bits;
    return value;
  }
  constexpr uint32_t Bits() const { return bits_; }

  static SoftSingle FromInt64(int64_t value);
  static SoftSingle FromUint64(uint64_t value);
  // Toward zero; clamped to the int64 range, NaN gives 0.
  int64_t TruncToInt64() const;

  constexpr SoftSingle operator-() const { return FromBits(bits_ ^ 0x80000000u); }
  constexpr SoftSingle operator+() const { return *this; }
  SoftSingle& operator+=(SoftSingle other);
  SoftSingle& operator-=(SoftSingle other);
  SoftSingle& operator*=(SoftSingle other);
  SoftSingle& operator/=(SoftSingle other);
  // As C++ does float op= double: computed in double, then narrowed.
  SoftSingle& operator+=(SoftDouble other);
  SoftSingle& operator-=(SoftDouble other);
  SoftSingle& operator*=(SoftDouble other);
  SoftSingle& operator/=(SoftDouble other);
  template <std::integral I>
  SoftSingle& operator+=(I other) {
    return *this += SoftSingle(other);
  }
  template <std::integral I>
  SoftSingle& operator-=(I other) {
    return *this -= SoftSingle(other);
  }
  template <std::integral I>
  SoftSingle& operator*=(I other) {
    return *this *= SoftSingle(other);
  }
  template <std::integral I>
  SoftSingle& operator/=(I other) {
    return *this /= SoftSingle(other);
  }

 private:
  uint32_t bits_ = 0;
};

class SoftDouble {
 public:
  constexpr SoftDouble() = default;
  template <std::integral I>
  SoftDouble(I value)  // NOLINT: implicit like the built-in conversion
      : bits_(std::is_signed_v<I> ? FromInt64(static_cast<int64_t>(value)).bits_
                                  : FromUint64(static_cast<uint64_t>(value)).bits_) {}
  template <class T>
  requires std::same_as<T, double>
  consteval SoftDouble(T literal) : bits_(std::bit_cast<uint64_t>(literal)) {}  // NOLINT
  // Widening is exact, and implicit as float to double is.
  SoftDouble(SoftSingle value);  // NOLINT

  static constexpr SoftDouble FromBits(uint64_t bits) {
    SoftDouble value;
    value.bits_ = bits;
    return value;
  }
  constexpr uint64_t Bits() const { return bits_; }

  static SoftDouble FromInt64(int64_t value);
  static SoftDouble FromUint64(uint64_t value);
  // significand * 2^exponent, rounded once to nearest even. A caller that has dropped
  // nonzero bits below the significand says so by setting its lowest bit, which is then
  // never a deciding bit: significand must be 0 or at least 2^55 for that to hold.
  static SoftDouble Scaled(bool negative, uint64_t significand, int exponent);
  int64_t TruncToInt64() const;

  constexpr SoftDouble operator-() const { return FromBits(bits_ ^ 0x8000000000000000u); }
  constexpr SoftDouble operator+() const { return *this; }
  SoftDouble& operator+=(SoftDouble other);
  SoftDouble& operator-=(SoftDouble other);
  SoftDouble& operator*=(SoftDouble other);
  SoftDouble& operator/=(SoftDouble other);

 private:
  uint64_t bits_ = 0;
};

// Namespace-scope operators, so that mixed operands convert as the built-in types do:
// single op integer stays single, single op double becomes double.
SoftSingle operator+(SoftSingle a, SoftSingle b);
SoftSingle operator-(SoftSingle a, SoftSingle b);
SoftSingle operator*(SoftSingle a, SoftSingle b);
SoftSingle operator/(SoftSingle a, SoftSingle b);
SoftDouble operator+(SoftDouble a, SoftDouble b);
SoftDouble operator-(SoftDouble a, SoftDouble b);
SoftDouble operator*(SoftDouble a, SoftDouble b);
SoftDouble operator/(SoftDouble a, SoftDouble b);

// Unordered (NaN) compares unequal and neither less nor greater; -0 equals +0.
bool operator==(SoftSingle a, SoftSingle b);
bool operator!=(SoftSingle a, SoftSingle b);
bool operator<(SoftSingle a, SoftSingle b);
bool operator<=(SoftSingle a, SoftSingle b);
bool operator>(SoftSingle a, SoftSingle b);
bool operator>=(SoftSingle a, SoftSingle b);
bool operator==(SoftDouble a, SoftDouble b);
bool operator!=(SoftDouble a, SoftDouble b);
bool operator<(SoftDouble a, SoftDouble b);
bool operator<=(SoftDouble a, SoftDouble b);
bool operator>(SoftDouble a, SoftDouble b);
bool operator>=(SoftDouble a, SoftDouble b);

// The <cmath> functions the node uses, with glibc's results on x86-64.
SoftSingle Floor(SoftSingle value);
SoftDouble Floor(SoftDouble value);
// Exact remainder with the sign of x; NaN when x is infinite or y is 0.
SoftSingle Fmod(SoftSingle x, SoftSingle y);
SoftDouble Fmod(SoftDouble x, SoftDouble y);
// value * 2^exponent, rounded once.
SoftSingle Ldexp(SoftSingle value, int exponent);
SoftDouble Ldexp(SoftDouble value, int exponent);
// Nearest whole number, halves away from zero; clamped to the int64 range, NaN gives 0.
int64_t LRound(SoftSingle value);
int64_t LRound(SoftDouble value);
SoftSingle Fabs(SoftSingle value);
SoftDouble Fabs(SoftDouble value);

RealClass Classify(SoftSingle value);
RealClass Classify(SoftDouble value);
bool IsNan(SoftSingle value);
bool IsNan(SoftDouble value);
bool IsInf(SoftSingle value);
bool IsInf(SoftDouble value);
bool IsFinite(SoftSingle value);
bool IsFinite(SoftDouble value);
bool SignBit(SoftSingle value);
bool SignBit(SoftDouble value);

}  // namespace morv
