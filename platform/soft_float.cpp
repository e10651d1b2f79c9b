/*
 * Does IEEE single and double arithmetic with integer instructions on the encoded bits. An
 * arithmetic operation settles NaNs, infinities and zeros first, unpacks the rest into sign,
 * exponent and a significand scaled by 2^62, computes in 64 or 128 bits, then passes through
 * Normalize to RoundPack, which rounds once. Bits lost on the way survive as a sticky bit, so that
 * single rounding is still correct. Comparisons and Floor work on the encoding directly. One
 * template serves both widths, and the public operators only carry bits in and out of it.
 */
#include "platform/soft_float.h"

#include <utility>

// This file is also compiled with -mgeneral-regs-only (see CMakeLists.txt): should any
// floating-point value creep in, that build fails.

namespace morv {

namespace {

// A finite nonzero value taken apart: magnitude = significand / 2^62 * 2^exponent, with
// the significand's top bit at bit 62, so that both formats share every step below.
struct Unpacked {
  bool negative = false;
  // For example, 1.5 is significand 3 * 2^61 with exponent 0, and 0.75 is the same significand
  // with exponent -1. Bit 63 stays free, so the sum of two significands fits in 64 bits.
  int exponent = 0;
  uint64_t significand = 0;
};

constexpr uint64_t kTop = uint64_t{1} << 62;

// Shifts right, folding every bit shifted out into the lowest bit (the sticky bit). Every
// caller keeps that bit at least two places below the rounding point, where setting it
// cannot move a value across a rounding boundary.
uint64_t ShiftRightSticky(uint64_t value, int count) {
  if (count <= 0) return value;
  // C++ leaves a shift by the full width undefined, so this case is answered by hand: all bits are
  // lost, and a nonzero value leaves just the sticky bit.
  if (count >= 64) return value != 0 ? 1 : 0;
  uint64_t lost = value & ((uint64_t{1} << count) - 1);
  // For example, 0b1001 shifted by 2 gives 0b10, and the lost 1 turns it into 0b11: still visibly
  // more than 0b10.
  return (value >> count) | (lost != 0 ? 1 : 0);
}

// Brings a nonzero significand to [2^62, 2^63), keeping the value.
void Normalize(int& exponent, uint64_t& significand) {
  // One place is enough here, since a 64-bit value has no bit above 63. The bit shifted out may
  // matter for rounding, hence the sticky shift.
  if (significand >> 63) {
    significand = ShiftRightSticky(significand, 1);
    ++exponent;
    return;
  }
  // A top bit already at 62 has one leading zero, so the shift is 0. For significand 1 there are
  // 63, so it moves up 62 places and the exponent drops by 62. Zero has no top bit to place, which
  // is why callers deal with it first.
  int shift = std::countl_zero(significand) - 1;
  significand <<= shift;
  exponent -= shift;
}

// The bit layout and arithmetic of one format. kPrecision counts the implicit leading bit: for
// single, 24 gives 23 stored fraction bits, and 8 exponent bits give bias 127 and highest field
// 255.
template <class U, int kPrecision, int kExponentBits>
struct Ieee {
  static constexpr int kWidth = static_cast<int>(sizeof(U) * 8);
  static constexpr int kFraction = kPrecision - 1;
  static constexpr int kBias = (1 << (kExponentBits - 1)) - 1;
  static constexpr int kMaxField = (1 << kExponentBits) - 1;
  static constexpr U kSign = U{1} << (kWidth - 1);
  static constexpr U kFractionMask = (U{1} << kFraction) - 1;
  static constexpr U kQuiet = U{1} << (kFraction - 1);
  // The highest exponent field with an empty fraction. With the sign cleared, every finite pattern
  // lies below it and every NaN above it, which the tests below and the overflow check in
  // RoundPack rely on.
  static constexpr U kInfinity = static_cast<U>(U{kMaxField} << kFraction);
  // The result of an invalid operation on operands that are not NaN, such as inf - inf or 0 / 0.
  // The sign bit is set, as x86 does it.
  static constexpr U kDefaultNan = kSign | kInfinity | kQuiet;
  static constexpr U kMinusOne = kSign | static_cast<U>(U{kBias} << kFraction);

  static int Field(U bits) { return static_cast<int>((bits >> kFraction) & kMaxField); }
  static bool Negative(U bits) { return (bits & kSign) != 0; }
  static bool IsNan(U bits) { return (bits & ~kSign) > kInfinity; }
  static bool IsInf(U bits) { return (bits & ~kSign) == kInfinity; }
  static bool IsZero(U bits) { return (bits & ~kSign) == 0; }
  static U Quiet(U bits) { return bits | kQuiet; }
  // SSE's rule: the first NaN operand, quieted.
  static U PropagateNan(U a, U b) { return IsNan(a) ? Quiet(a) : Quiet(b); }

  static RealClass Classify(U bits) {
    if (IsNan(bits)) return RealClass::kNan;
    if (IsInf(bits)) return RealClass::kInfinite;
    if (IsZero(bits)) return RealClass::kZero;
    // Zero also has exponent field 0, so it must be ruled out before a zero field can mean
    // subnormal.
    return Field(bits) == 0 ? RealClass::kSubnormal : RealClass::kNormal;
  }

  // Takes finite nonzero values only; callers filter the others. The result is already normalized,
  // even for a subnormal.
  static Unpacked Unpack(U bits) {
    Unpacked u;
    u.negative = Negative(bits);
    int field = Field(bits);
    uint64_t fraction = bits & kFractionMask;
    if (field == 0) {
      // A subnormal has no implicit bit, so its highest set bit is moved to bit 62 and the
      // exponent makes up for it. The smallest single has fraction 1, so lead is 0 and the
      // exponent is 1 - 127 - 23 = -149.
      int lead = 63 - std::countl_zero(fraction);
      u.significand = fraction << (62 - lead);
      u.exponent = 1 - kBias - kFraction + lead;
    } else {
      u.significand = (fraction | (uint64_t{1} << kFraction)) << (62 - kFraction);
      u.exponent = field - kBias;
    }
    return u;
  }

  // Rounds a normalized significand (or 0) to this format, nearest even, with overflow to
  // infinity and gradual underflow through the subnormals.
  static U RoundPack(bool negative, int exponent, uint64_t significand) {
    const U sign = negative ? kSign : U{0};
    if (significand == 0) return sign;
    // An exponent of exactly kBias + 1 passes this test and is caught by the comparison with
    // kInfinity at the end. Larger ones must stop here, before their field can overflow into the
    // sign bit.
    if (exponent > kBias + 1) return sign | kInfinity;
    int field = exponent + kBias;
    int shift = 63 - kPrecision;
    if (field <= 0) {
      // Below the normal range the exponent stays at its minimum and the significand gives up one
      // more bit for each step, so the rounding point moves up with it.
      shift += 1 - field;
      field = 0;
    }
    if (shift >= 64) return sign;  // below half the smallest subnormal
    // For normal values, kept includes the leading bit, which lands on the lowest exponent bit;
    // packing therefore adds it to field - 1. For 1.0 in single, (126 << 23) + 2^23 is 0x3F800000,
    // field 127.
    uint64_t kept = significand >> shift;
    uint64_t rest = significand & ((uint64_t{1} << shift) - 1);
    uint64_t half = uint64_t{1} << (shift - 1);
    // A remainder of exactly half goes to the even neighbour: kept 5 becomes 6, kept 4 stays 4.
    // The sticky bit is part of rest, so a value slightly above half is not taken for a tie.
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    // A carry out of the significand moves into the exponent field by itself.
    U bits = field == 0 ? static_cast<U>(kept)
                        : static_cast<U>((static_cast<U>(field - 1) << kFraction) + kept);
    // Covers both an exponent just out of range and a largest finite value that rounding carried
    // into the next exponent.
    if (bits >= kInfinity) return sign | kInfinity;
    return sign | bits;
  }

  static U FromMagnitude(bool negative, uint64_t magnitude) {
    if (magnitude == 0) return 0;
    // An integer m equals m / 2^62 * 2^62, so the unpacked form starts at exponent 62. From 1,
    // Normalize shifts by 62 and arrives at exponent 0.
    int exponent = 62;
    Normalize(exponent, magnitude);
    return RoundPack(negative, exponent, magnitude);
  }

  static U FromInt64(int64_t value) {
    bool negative = value < 0;
    // Negating in unsigned arithmetic gives 2^63 for INT64_MIN, where a signed negation would
    // overflow.
    uint64_t magnitude =
        negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return FromMagnitude(negative, magnitude);
  }

  static U Add(U a, U b) {
    if (IsNan(a) || IsNan(b)) return PropagateNan(a, b);
    if (IsInf(a)) {
      if (IsInf(b) && Negative(a) != Negative(b)) return kDefaultNan;
      return a;
    }
    if (IsInf(b)) return b;
    if (IsZero(a)) return IsZero(b) ? (a & b) : b;  // -0 only from -0 + -0
    if (IsZero(b)) return a;
    Unpacked x = Unpack(a);
    Unpacked y = Unpack(b);
    // With the larger magnitude in x, the alignment shift is not negative, the subtraction cannot
    // go below zero, and the result takes x's sign.
    if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
      std::swap(x, y);
    }
    uint64_t aligned = ShiftRightSticky(y.significand, x.exponent - y.exponent);
    int exponent = x.exponent;
    uint64_t result;
    if (x.negative == y.negative) {
      // Both terms are below 2^63, so the sum fits. For 1 + 1 it is 2^63, which Normalize halves
      // while raising the exponent to 1.
      result = x.significand + aligned;
    } else {
      result = x.significand - aligned;
      if (result == 0) return 0;  // x - x is +0
    }
    Normalize(exponent, result);
    return RoundPack(x.negative, exponent, result);
  }

  static U Sub(U a, U b) {
    // Flipping a NaN's sign would change what comes back: SSE returns b's NaN unflipped.
    if (IsNan(a) || IsNan(b)) return PropagateNan(a, b);
    return Add(a, b ^ kSign);
  }

  static U Mul(U a, U b) {
    if (IsNan(a) || IsNan(b)) return PropagateNan(a, b);
    const U sign = (a ^ b) & kSign;
    if (IsInf(a) || IsInf(b)) {
      if (IsZero(a) || IsZero(b)) return kDefaultNan;
      return sign | kInfinity;
    }
    if (IsZero(a) || IsZero(b)) return sign;
    Unpacked x = Unpack(a);
    Unpacked y = Unpack(b);
    // The product lies in [2^124, 2^126), so dropping 62 bits leaves it in [2^62, 2^64), and the
    // dropped bits are folded into the sticky bit. For 1.5 * 1.5, high is 2.25 * 2^62, normalized
    // to 1.125 * 2^62 with exponent 1.
    unsigned __int128 product = static_cast<unsigned __int128>(x.significand) * y.significand;
    uint64_t high = static_cast<uint64_t>(product >> 62);
    uint64_t low = static_cast<uint64_t>(product) & (kTop - 1);
    high |= low != 0 ? 1 : 0;
    int exponent = x.exponent + y.exponent;
    Normalize(exponent, high);
    return RoundPack(sign != 0, exponent, high);
  }

  static U Div(U a, U b) {
    if (IsNan(a) || IsNan(b)) return PropagateNan(a, b);
    const U sign = (a ^ b) & kSign;
    if (IsInf(a)) return IsInf(b) ? kDefaultNan : (sign | kInfinity);
    if (IsInf(b)) return sign;
    if (IsZero(b)) return IsZero(a) ? kDefaultNan : (sign | kInfinity);
    if (IsZero(a)) return sign;
    Unpacked x = Unpack(a);
    Unpacked y = Unpack(b);
    // The ratio of two normalized significands lies between 1/2 and 2, so scaling it by 2^63 gives
    // at least 62 good bits and still fits in 64. A nonzero remainder is kept as the sticky bit.
    unsigned __int128 numerator = static_cast<unsigned __int128>(x.significand) << 63;
    uint64_t quotient = static_cast<uint64_t>(numerator / y.significand);
    bool inexact = static_cast<uint64_t>(numerator % y.significand) != 0;
    quotient |= inexact ? 1 : 0;
    // The quotient is scaled by 2^63 instead of 2^62, hence the extra -1. For 1 / 1 the quotient
    // is 2^63 at exponent -1, normalized to 2^62 at exponent 0.
    int exponent = x.exponent - y.exponent - 1;
    Normalize(exponent, quotient);
    return RoundPack(sign != 0, exponent, quotient);
  }

  static bool Equal(U a, U b) {
    if (IsNan(a) || IsNan(b)) return false;
    if (IsZero(a) && IsZero(b)) return true;
    return a == b;
  }

  static bool Less(U a, U b) {
    if (IsNan(a) || IsNan(b)) return false;
    if (IsZero(a) && IsZero(b)) return false;
    bool negative_a = Negative(a);
    if (negative_a != Negative(b)) return negative_a;
    // Encodings of equal sign order like integers by magnitude, so for two negative values the
    // larger pattern is the smaller number.
    return negative_a ? a > b : a < b;
  }

  static int64_t TruncToInt64(U bits) {
    if (IsNan(bits) || IsZero(bits)) return 0;
    const bool negative = Negative(bits);
    if (IsInf(bits)) return negative ? INT64_MIN : INT64_MAX;
    Unpacked u = Unpack(bits);
    if (u.exponent < 0) return 0;
    // Magnitudes of 2^63 and up saturate. For -2^63 itself INT64_MIN is also the exact answer.
    if (u.exponent >= 63) return negative ? INT64_MIN : INT64_MAX;
    // Dropping the fraction bits of the magnitude rounds toward zero: -2.5 has exponent 1, the
    // shift by 61 leaves 2, and the result is -2.
    uint64_t magnitude = u.significand >> (62 - u.exponent);
    return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  }

  static int64_t LRound(U bits) {
    if (IsNan(bits) || IsZero(bits)) return 0;
    const bool negative = Negative(bits);
    if (IsInf(bits)) return negative ? INT64_MIN : INT64_MAX;
    Unpacked u = Unpack(bits);
    // Below 2^-1 the magnitude is less than a half and rounds to 0. Exponent -1 must go on, as 0.5
    // up to 1 rounds to 1.
    if (u.exponent < -1) return 0;
    if (u.exponent >= 63) return negative ? INT64_MIN : INT64_MAX;
    int shift = 62 - u.exponent;  // 0..63
    uint64_t magnitude = u.significand >> shift;
    // The highest bit shifted out is worth one half, so halves round away from zero: 2.5 gives 3
    // and -2.5 gives -3, unlike the nearest-even rule in RoundPack.
    if (shift > 0 && ((u.significand >> (shift - 1)) & 1) != 0) ++magnitude;
    if (magnitude > static_cast<uint64_t>(INT64_MAX)) return negative ? INT64_MIN : INT64_MAX;
    return negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  }

  static U Floor(U bits) {
    if (IsNan(bits)) return Quiet(bits);
    if (IsInf(bits) || IsZero(bits)) return bits;
    int exponent = Field(bits) - kBias;
    // From here up the format has no bits below one, so the value is whole already. Subnormals
    // have field 0 and fall into the next case, below one.
    if (exponent >= kFraction) return bits;
    if (exponent < 0) return Negative(bits) ? kMinusOne : U{0};
    U mask = (U{1} << (kFraction - exponent)) - 1;
    if ((bits & mask) == 0) return bits;
    // Rounding down a negative value increases its magnitude by one unit. For -3.5 in single,
    // clearing gives 0xC0400000 (-3) and adding 0x400000 gives 0xC0800000, which is -4.
    if (Negative(bits)) return (bits & ~mask) + mask + 1;  // a carry reaches the exponent
    return bits & ~mask;
  }

  static U Fmod(U x, U y) {
    if (IsNan(x) || IsNan(y)) return PropagateNan(x, y);
    if (IsInf(x) || IsZero(y)) return kDefaultNan;
    if (IsInf(y) || IsZero(x)) return x;
    if ((x & ~kSign) < (y & ~kSign)) return x;
    Unpacked ux = Unpack(x);
    Unpacked uy = Unpack(y);
    // Whole significands: |x| = mx * 2^ex, |y| = my * 2^ey, ex >= ey.
    uint64_t mx = ux.significand >> (63 - kPrecision);
    // Dropping the low zero bits leaves kPrecision-bit integers, which gives the loop below room
    // to shift.
    uint64_t my = uy.significand >> (63 - kPrecision);
    int difference = ux.exponent - uy.exponent;
    uint64_t remainder = mx % my;
    while (difference > 0 && remainder != 0) {
      // The remainder is below my, so below 2^kPrecision, and this step is the most that keeps the
      // shifted value within 64 bits: 40 for single, 11 for double. Reducing after each step gives
      // the same remainder as the full-length integer would, without rounding.
      int step = difference < 64 - kPrecision ? difference : 64 - kPrecision;
      remainder = (remainder << step) % my;
      difference -= step;
    }
    // An exact multiple gives a zero with the sign of x, so Fmod(-4, 2) is -0.
    if (remainder == 0) return x & kSign;
    // The remainder counts units of my's lowest bit, 2^(ey - kFraction), and 62 is added for the
    // unpacked scale. For 5.5 and 2, it ends at 0.75 * 2^kFraction with ey = 1, which is 1.5.
    int exponent = uy.exponent - kFraction + 62;
    Normalize(exponent, remainder);
    return RoundPack(ux.negative, exponent, remainder);
  }

  static U Ldexp(U bits, int scale) {
    if (IsNan(bits)) return Quiet(bits);
    if (IsInf(bits) || IsZero(bits)) return bits;
    // Past these no finite value stays finite or nonzero; the clamp keeps the sum in range.
    if (scale > 10000) scale = 10000;
    if (scale < -10000) scale = -10000;
    Unpacked u = Unpack(bits);
    // Going through RoundPack rounds once when the result becomes subnormal, instead of once for
    // each halving.
    return RoundPack(u.negative, u.exponent + scale, u.significand);
  }
};

using Single32 = Ieee<uint32_t, 24, 8>;
using Double64 = Ieee<uint64_t, 53, 11>;

// The hardware widens and narrows NaN payloads by their top bits and quiets them.
constexpr int kPayloadShift = Double64::kFraction - Single32::kFraction;

// Every finite single fits in a double, so RoundPack has nothing to round here; single subnormals
// become normal doubles.
uint64_t Widen(uint32_t bits) {
  const uint64_t sign = static_cast<uint64_t>(bits & Single32::kSign) << 32;
  if (Single32::IsNan(bits)) {
    return sign | Double64::kInfinity | Double64::kQuiet |
           (static_cast<uint64_t>(bits & Single32::kFractionMask) << kPayloadShift);
  }
  if (Single32::IsInf(bits)) return sign | Double64::kInfinity;
  if (Single32::IsZero(bits)) return sign;
  Unpacked u = Single32::Unpack(bits);
  return Double64::RoundPack(u.negative, u.exponent, u.significand);
}

// Rounds once to nearest even and may overflow to infinity or underflow to zero. A NaN loses the
// low 29 bits of its payload; the quiet bit keeps the fraction nonzero, so it cannot turn into
// infinity.
uint32_t Narrow(uint64_t bits) {
  const uint32_t sign = static_cast<uint32_t>((bits & Double64::kSign) >> 32);
  if (Double64::IsNan(bits)) {
    return sign | Single32::kInfinity | Single32::kQuiet |
           static_cast<uint32_t>((bits & Double64::kFractionMask) >> kPayloadShift);
  }
  if (Double64::IsInf(bits)) return sign | Single32::kInfinity;
  if (Double64::IsZero(bits)) return sign;
  Unpacked u = Double64::Unpack(bits);
  return Single32::RoundPack(u.negative, u.exponent, u.significand);
}

}  // namespace

SoftSingle::SoftSingle(SoftDouble value) : bits_(Narrow(value.Bits())) {}
SoftDouble::SoftDouble(SoftSingle value) : bits_(Widen(value.Bits())) {}

SoftSingle SoftSingle::FromInt64(int64_t value) { return FromBits(Single32::FromInt64(value)); }
// Passes the magnitude directly, so values from 2^63 up are not taken for negative numbers.
SoftSingle SoftSingle::FromUint64(uint64_t value) {
  return FromBits(Single32::FromMagnitude(false, value));
}
SoftDouble SoftDouble::FromInt64(int64_t value) { return FromBits(Double64::FromInt64(value)); }
SoftDouble SoftDouble::FromUint64(uint64_t value) {
  return FromBits(Double64::FromMagnitude(false, value));
}

// Builds significand * 2^exponent with a single rounding, taking all 64 bits of the significand:
// (3, -1) gives 1.5. Unlike the integer conversions, a zero keeps the requested sign.
SoftDouble SoftDouble::Scaled(bool negative, uint64_t significand, int exponent) {
  if (significand == 0) return FromBits(negative ? Double64::kSign : 0);
  // Clamped far outside the range, where the result is 0 or infinity either way.
  if (exponent > 10000) exponent = 10000;
  if (exponent < -10000) exponent = -10000;
  int scaled = exponent + 62;
  Normalize(scaled, significand);
  return FromBits(Double64::RoundPack(negative, scaled, significand));
}

int64_t SoftSingle::TruncToInt64() const { return Single32::TruncToInt64(bits_); }
int64_t SoftDouble::TruncToInt64() const { return Double64::TruncToInt64(bits_); }

SoftSingle& SoftSingle::operator+=(SoftSingle other) { return *this = *this + other; }
SoftSingle& SoftSingle::operator-=(SoftSingle other) { return *this = *this - other; }
SoftSingle& SoftSingle::operator*=(SoftSingle other) { return *this = *this * other; }
SoftSingle& SoftSingle::operator/=(SoftSingle other) { return *this = *this / other; }
// With a double on the right, the work is done in double and narrowed at the end, as C++ does for
// float += double. Narrowing the operand first could give another result.
SoftSingle& SoftSingle::operator+=(SoftDouble other) {
  return *this = SoftSingle(SoftDouble(*this) + other);
}
SoftSingle& SoftSingle::operator-=(SoftDouble other) {
  return *this = SoftSingle(SoftDouble(*this) - other);
}
SoftSingle& SoftSingle::operator*=(SoftDouble other) {
  return *this = SoftSingle(SoftDouble(*this) * other);
}
SoftSingle& SoftSingle::operator/=(SoftDouble other) {
  return *this = SoftSingle(SoftDouble(*this) / other);
}
SoftDouble& SoftDouble::operator+=(SoftDouble other) { return *this = *this + other; }
SoftDouble& SoftDouble::operator-=(SoftDouble other) { return *this = *this - other; }
SoftDouble& SoftDouble::operator*=(SoftDouble other) { return *this = *this * other; }
SoftDouble& SoftDouble::operator/=(SoftDouble other) { return *this = *this / other; }

SoftSingle operator+(SoftSingle a, SoftSingle b) {
  return SoftSingle::FromBits(Single32::Add(a.Bits(), b.Bits()));
}
SoftSingle operator-(SoftSingle a, SoftSingle b) {
  return SoftSingle::FromBits(Single32::Sub(a.Bits(), b.Bits()));
}
SoftSingle operator*(SoftSingle a, SoftSingle b) {
  return SoftSingle::FromBits(Single32::Mul(a.Bits(), b.Bits()));
}
SoftSingle operator/(SoftSingle a, SoftSingle b) {
  return SoftSingle::FromBits(Single32::Div(a.Bits(), b.Bits()));
}
SoftDouble operator+(SoftDouble a, SoftDouble b) {
  return SoftDouble::FromBits(Double64::Add(a.Bits(), b.Bits()));
}
SoftDouble operator-(SoftDouble a, SoftDouble b) {
  return SoftDouble::FromBits(Double64::Sub(a.Bits(), b.Bits()));
}
SoftDouble operator*(SoftDouble a, SoftDouble b) {
  return SoftDouble::FromBits(Double64::Mul(a.Bits(), b.Bits()));
}
SoftDouble operator/(SoftDouble a, SoftDouble b) {
  return SoftDouble::FromBits(Double64::Div(a.Bits(), b.Bits()));
}

bool operator==(SoftSingle a, SoftSingle b) { return Single32::Equal(a.Bits(), b.Bits()); }
bool operator!=(SoftSingle a, SoftSingle b) { return !Single32::Equal(a.Bits(), b.Bits()); }
bool operator<(SoftSingle a, SoftSingle b) { return Single32::Less(a.Bits(), b.Bits()); }
// Built from two tests rather than as "not greater", which would come out true for a NaN.
bool operator<=(SoftSingle a, SoftSingle b) {
  return Single32::Less(a.Bits(), b.Bits()) || Single32::Equal(a.Bits(), b.Bits());
}
bool operator>(SoftSingle a, SoftSingle b) { return Single32::Less(b.Bits(), a.Bits()); }
bool operator>=(SoftSingle a, SoftSingle b) { return b <= a; }
bool operator==(SoftDouble a, SoftDouble b) { return Double64::Equal(a.Bits(), b.Bits()); }
bool operator!=(SoftDouble a, SoftDouble b) { return !Double64::Equal(a.Bits(), b.Bits()); }
bool operator<(SoftDouble a, SoftDouble b) { return Double64::Less(a.Bits(), b.Bits()); }
bool operator<=(SoftDouble a, SoftDouble b) {
  return Double64::Less(a.Bits(), b.Bits()) || Double64::Equal(a.Bits(), b.Bits());
}
bool operator>(SoftDouble a, SoftDouble b) { return Double64::Less(b.Bits(), a.Bits()); }
bool operator>=(SoftDouble a, SoftDouble b) { return b <= a; }

SoftSingle Floor(SoftSingle value) { return SoftSingle::FromBits(Single32::Floor(value.Bits())); }
SoftDouble Floor(SoftDouble value) { return SoftDouble::FromBits(Double64::Floor(value.Bits())); }
SoftSingle Fmod(SoftSingle x, SoftSingle y) {
  return SoftSingle::FromBits(Single32::Fmod(x.Bits(), y.Bits()));
}
SoftDouble Fmod(SoftDouble x, SoftDouble y) {
  return SoftDouble::FromBits(Double64::Fmod(x.Bits(), y.Bits()));
}
SoftSingle Ldexp(SoftSingle value, int exponent) {
  return SoftSingle::FromBits(Single32::Ldexp(value.Bits(), exponent));
}
SoftDouble Ldexp(SoftDouble value, int exponent) {
  return SoftDouble::FromBits(Double64::Ldexp(value.Bits(), exponent));
}
int64_t LRound(SoftSingle value) { return Single32::LRound(value.Bits()); }
int64_t LRound(SoftDouble value) { return Double64::LRound(value.Bits()); }
// Only clears the sign bit, so a NaN keeps its payload and is not quieted.
SoftSingle Fabs(SoftSingle value) { return SoftSingle::FromBits(value.Bits() & ~Single32::kSign); }
SoftDouble Fabs(SoftDouble value) { return SoftDouble::FromBits(value.Bits() & ~Double64::kSign); }

RealClass Classify(SoftSingle value) { return Single32::Classify(value.Bits()); }
RealClass Classify(SoftDouble value) { return Double64::Classify(value.Bits()); }
bool IsNan(SoftSingle value) { return Single32::IsNan(value.Bits()); }
bool IsNan(SoftDouble value) { return Double64::IsNan(value.Bits()); }
bool IsInf(SoftSingle value) { return Single32::IsInf(value.Bits()); }
bool IsInf(SoftDouble value) { return Double64::IsInf(value.Bits()); }
bool IsFinite(SoftSingle value) {
  return !Single32::IsNan(value.Bits()) && !Single32::IsInf(value.Bits());
}
bool IsFinite(SoftDouble value) {
  return !Double64::IsNan(value.Bits()) && !Double64::IsInf(value.Bits());
}
// Reads the bit itself, so it is true for -0 and for a NaN with its sign set, where a comparison
// with zero would be false.
bool SignBit(SoftSingle value) { return Single32::Negative(value.Bits()); }
bool SignBit(SoftDouble value) { return Double64::Negative(value.Bits()); }

}  // namespace morv
