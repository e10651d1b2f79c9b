// The node's real numbers. `Single` and `Double` are the hardware's float and double, or,
// in the alternate-math build (MORV_ALTMATH), the same IEEE values computed in integer
// arithmetic (platform/soft_float.h). Code that stores or computes a real uses these names
// and the helpers below, never <cmath> or a float or double of its own, so that one source
// gives both builds the same bytes. This is the only file that knows which build it is in.
//
// Literals: write them as the built-in types would (0.5 for a Double, 0.5f for a Single, or
// a whole number). In the alternate build a literal is turned into bits by a consteval
// constructor, so a run-time hardware value cannot sneak in: one does not compile.
//
// Real to integer: only through ToInteger (toward zero) or LRound (halves away from zero).
// C++ leaves an out-of-range conversion undefined, and the builds would differ there; these
// clamp to the target's range and give 0 for a NaN, in both builds alike.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>

#ifdef MORV_ALTMATH
#include "platform/soft_float.h"
#else
#include <bit>
#include <cmath>
#endif

namespace morv {

#ifdef MORV_ALTMATH

using Single = SoftSingle;
using Double = SoftDouble;

inline uint32_t BitsOf(Single value) { return value.Bits(); }
inline uint64_t BitsOf(Double value) { return value.Bits(); }
inline Single SingleFromBits(uint32_t bits) { return Single::FromBits(bits); }
inline Double DoubleFromBits(uint64_t bits) { return Double::FromBits(bits); }
inline int64_t TruncToInt64(Double value) { return value.TruncToInt64(); }

#else

using Single = float;
using Double = double;

inline uint32_t BitsOf(Single value) { return std::bit_cast<uint32_t>(value); }
inline uint64_t BitsOf(Double value) { return std::bit_cast<uint64_t>(value); }
inline Single SingleFromBits(uint32_t bits) { return std::bit_cast<Single>(bits); }
inline Double DoubleFromBits(uint64_t bits) { return std::bit_cast<Double>(bits); }

// Toward zero, clamped to the int64 range; NaN gives 0.
inline int64_t TruncToInt64(Double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9223372036854775808.0) return std::numeric_limits<int64_t>::max();
  if (value < -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

inline Single Floor(Single value) { return std::floor(value); }
inline Double Floor(Double value) { return std::floor(value); }
// Exact remainder with the sign of x; NaN when x is infinite or y is 0.
inline Single Fmod(Single x, Single y) { return std::fmod(x, y); }
inline Double Fmod(Double x, Double y) { return std::fmod(x, y); }
// value * 2^exponent, rounded once.
inline Single Ldexp(Single value, int exponent) { return std::ldexp(value, exponent); }
inline Double Ldexp(Double value, int exponent) { return std::ldexp(value, exponent); }
inline Single Fabs(Single value) { return std::fabs(value); }
inline Double Fabs(Double value) { return std::fabs(value); }
// Nearest whole number, halves away from zero; clamped to the int64 range, NaN gives 0.
inline int64_t LRound(Double value) {
  // From 2^62 on every value is whole already, and lround's own range ends at 2^63.
  if (std::isnan(value) || std::fabs(value) >= 4611686018427387904.0) return TruncToInt64(value);
  return std::lround(value);
}
inline int64_t LRound(Single value) { return LRound(static_cast<Double>(value)); }

inline bool IsNan(Double value) { return std::isnan(value); }
inline bool IsInf(Double value) { return std::isinf(value); }
inline bool IsFinite(Double value) { return std::isfinite(value); }
inline bool SignBit(Double value) { return std::signbit(value); }

#endif

// A real as an integer of type I, toward zero, clamped to I's range; NaN gives 0.
template <std::integral I>
I ToInteger(Double value) {
  using Limits = std::numeric_limits<I>;
  if constexpr (std::is_unsigned_v<I> && sizeof(I) == 8) {
    // The one target reaching past int64: its top half is counted from 2^63.
    const Double two63 = Ldexp(Double(1), 63);
    if (!(value >= Double(0))) return 0;  // negative or NaN
    if (value < two63) return static_cast<I>(TruncToInt64(value));
    const Double upper = value - two63;
    if (!(upper < two63)) return Limits::max();
    return static_cast<I>(static_cast<uint64_t>(TruncToInt64(upper)) + (uint64_t{1} << 63));
  } else {
    const int64_t whole = TruncToInt64(value);
    if (whole < static_cast<int64_t>(Limits::min())) return Limits::min();
    if (whole > 0 && static_cast<uint64_t>(whole) > static_cast<uint64_t>(Limits::max())) {
      return Limits::max();
    }
    return static_cast<I>(whole);
  }
}

}  // namespace morv
