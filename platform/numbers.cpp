#include "platform/numbers.h"

#include <bit>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/soft_float.h"

namespace morv {

namespace {
constexpr SoftDouble kLargestDouble = SoftDouble::FromBits(0x7FEFFFFFFFFFFFFFu);
}  // namespace

namespace {

// A nonnegative integer of any size, little-endian 32-bit limbs: just what exact decimal
// expansion and correctly rounded reading need, all of it integer arithmetic.
class BigNumber {
 public:
  explicit BigNumber(uint64_t value) {
    while (value != 0) {
      limbs_.push_back(static_cast<uint32_t>(value));
      value >>= 32;
    }
  }

  bool IsZero() const { return limbs_.empty(); }
  bool IsOdd() const { return !limbs_.empty() && (limbs_[0] & 1) != 0; }

  int BitLength() const {
    if (limbs_.empty()) return 0;
    return static_cast<int>(limbs_.size() * 32) - std::countl_zero(limbs_.back());
  }

  void MultiplyAdd(uint32_t factor, uint32_t addend) {
    uint64_t carry = addend;
    for (uint32_t& limb : limbs_) {
      uint64_t product = static_cast<uint64_t>(limb) * factor + carry;
      limb = static_cast<uint32_t>(product);
      carry = product >> 32;
    }
    if (carry != 0) limbs_.push_back(static_cast<uint32_t>(carry));
  }

  // Returns the remainder.
  uint32_t Divide(uint32_t divisor) {
    uint64_t remainder = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) {
      uint64_t current = (remainder << 32) | limbs_[i];
      limbs_[i] = static_cast<uint32_t>(current / divisor);
      remainder = current % divisor;
    }
    Trim();
    return static_cast<uint32_t>(remainder);
  }

  void MultiplyPow5(int count) {
    for (; count >= kPow5Step; count -= kPow5Step) MultiplyAdd(kPow5StepValue, 0);
    if (count > 0) MultiplyAdd(Pow5(count), 0);
  }

  // Floor division; tells whether it was exact.
  bool DividePow5(int count) {
    bool exact = true;
    for (; count >= kPow5Step; count -= kPow5Step) exact &= Divide(kPow5StepValue) == 0;
    if (count > 0) exact &= Divide(Pow5(count)) == 0;
    return exact;
  }

  void ShiftLeft(int count) {
    if (limbs_.empty() || count <= 0) return;
    const std::size_t whole = static_cast<std::size_t>(count / 32);
    const int part = count % 32;
    if (part != 0) {
      uint32_t carry = 0;
      for (uint32_t& limb : limbs_) {
        uint32_t next = limb >> (32 - part);
        limb = (limb << part) | carry;
        carry = next;
      }
      if (carry != 0) limbs_.push_back(carry);
    }
    limbs_.insert(limbs_.begin(), whole, 0);
  }

  // Floor; tells whether the bits shifted out were all zero.
  bool ShiftRight(int count) {
    if (count <= 0) return true;
    const std::size_t whole = static_cast<std::size_t>(count / 32);
    const int part = count % 32;
    if (whole >= limbs_.size()) {
      bool exact = limbs_.empty();
      limbs_.clear();
      return exact;
    }
    bool exact = true;
    for (std::size_t i = 0; i < whole; ++i) exact &= limbs_[i] == 0;
    limbs_.erase(limbs_.begin(), limbs_.begin() + static_cast<std::ptrdiff_t>(whole));
    if (part != 0) {
      exact &= (limbs_[0] & ((uint32_t{1} << part) - 1)) == 0;
      for (std::size_t i = 0; i < limbs_.size(); ++i) {
        uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << (32 - part) : 0;
        limbs_[i] = (limbs_[i] >> part) | high;
      }
    }
    Trim();
    return exact;
  }

  // The top 64 bits, with the lowest set when any bit below them is; `shift` receives how
  // far they lie above bit 0.
  uint64_t Top64(int* shift) const {
    const int length = BitLength();
    *shift = length > 64 ? length - 64 : 0;
    BigNumber copy = *this;
    const bool exact = copy.ShiftRight(*shift);
    uint64_t top = 0;
    for (std::size_t i = copy.limbs_.size(); i-- > 0;) top = (top << 32) | copy.limbs_[i];
    return exact ? top : (top | 1);
  }

  std::string Decimal() const {
    if (limbs_.empty()) return "0";
    BigNumber copy = *this;
    std::string reversed;
    while (!copy.IsZero()) {
      uint32_t chunk = copy.Divide(1000000000u);
      for (int i = 0; i < 9 && (chunk != 0 || !copy.IsZero()); ++i) {
        reversed.push_back(static_cast<char>('0' + chunk % 10));
        chunk /= 10;
      }
    }
    return std::string(reversed.rbegin(), reversed.rend());
  }

 private:
  static constexpr int kPow5Step = 13;
  static constexpr uint32_t kPow5StepValue = 1220703125u;  // 5^13, the largest in 32 bits
  static uint32_t Pow5(int count) {
    uint32_t value = 1;
    while (count-- > 0) value *= 5;
    return value;
  }
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<uint32_t> limbs_;
};

int FloorDivide(int a, int b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

// The first decimal digits of significand * 2^exponent exactly (at least 18 of them, never
// rounded), and the power of ten of the first.
void LeadingDigits(uint64_t significand, int exponent, std::string* digits, int* decimal_exponent) {
  const int bits = 64 - std::countl_zero(significand);
  // floor(log10) of the value, to within one (78913 / 2^18 is just under log10(2)).
  const int estimate = FloorDivide((bits + exponent - 1) * 78913, 262144);
  // value / 10^scale = significand * 5^-scale * 2^(exponent - scale), floored: every
  // multiplication first, so that the divisions floor only once.
  const int scale = estimate - 19;
  BigNumber number(significand);
  if (scale < 0) number.MultiplyPow5(-scale);
  if (exponent - scale > 0) number.ShiftLeft(exponent - scale);
  if (exponent - scale < 0) number.ShiftRight(scale - exponent);
  if (scale > 0) number.DividePow5(scale);
  *digits = number.Decimal();
  *decimal_exponent = scale + static_cast<int>(digits->size()) - 1;
}

// Formats a value the way the original runtime printed reals: sign blank or "-", at most
// `significant` digits rounded half away from zero, plain notation while it needs no more
// digits than that, scaled notation ("1.5E+07") otherwise.
std::string RealText(bool negative, uint64_t significand, int binary_exponent, int significant,
                     char exponent_letter) {
  if (significand == 0) return " 0";
  std::string all;
  int exponent = 0;
  LeadingDigits(significand, binary_exponent, &all, &exponent);

  std::string digits = all.substr(0, static_cast<std::size_t>(significant));
  if (all.size() > digits.size() && all[digits.size()] >= '5') {
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
      digits[static_cast<std::size_t>(i)] = '0';
      --i;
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
  const int whole_digits = exponent + 1;  // digits before the point
  std::string text = negative ? "-" : " ";
  if (whole_digits > 0 && whole_digits <= significant) {
    if (whole_digits >= count) {
      text += digits;
      text.append(static_cast<std::size_t>(whole_digits - count), '0');
    } else {
      text += digits.substr(0, static_cast<std::size_t>(whole_digits));
      text += '.';
      text += digits.substr(static_cast<std::size_t>(whole_digits));
    }
  } else if (whole_digits <= 0 && -whole_digits + count <= significant) {
    text += '.';
    text.append(static_cast<std::size_t>(-whole_digits), '0');
    text += digits;
  } else {
    text += digits[0];
    if (count > 1) {
      text += '.';
      text += digits.substr(1);
    }
    text += exponent_letter;
    text += exponent < 0 ? '-' : '+';
    std::string scale = std::to_string(exponent < 0 ? -exponent : exponent);
    if (scale.size() < 2) scale.insert(scale.begin(), '0');
    text += scale;
  }
  return text;
}

// The value's sign, whole significand and power of two (value = significand * 2^exponent).
template <class Bits>
void Decompose(Bits bits, int fraction_bits, int bias, bool* negative, uint64_t* significand,
               int* exponent) {
  const int width = static_cast<int>(sizeof(Bits) * 8);
  *negative = (bits >> (width - 1)) != 0;
  const uint64_t fraction = bits & ((Bits{1} << fraction_bits) - 1);
  const int field =
      static_cast<int>((bits >> fraction_bits) & ((Bits{1} << (width - 1 - fraction_bits)) - 1));
  *significand = field == 0 ? fraction : fraction | (uint64_t{1} << fraction_bits);
  *exponent = (field == 0 ? 1 : field) - bias - fraction_bits;
}

Double Hardware(SoftDouble value) { return DoubleFromBits(value.Bits()); }
SoftDouble Soft(Double value) { return SoftDouble::FromBits(BitsOf(value)); }

bool IsValBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 99;
}

// "&H1F", "&O17" or "&17": a 16-bit integer while it fits in four hex digits' worth, else a
// 32-bit one, as the original runtime typed such constants; more than that is an overflow,
// which gives 0 here instead of stopping the program.
SoftDouble RadixVal(std::string_view text, std::size_t i) {
  auto skip = [&] {
    while (i < text.size() && IsValBlank(text[i])) ++i;
  };
  skip();
  int base = 8;
  if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
    base = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
    ++i;
  }
  uint64_t value = 0;
  for (;;) {
    skip();
    if (i >= text.size()) break;
    int digit = DigitValue(text[i]);
    if (digit >= base) break;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFull) return SoftDouble();
    ++i;
  }
  if (value <= 0xFFFF) return SoftDouble(static_cast<int16_t>(static_cast<uint16_t>(value)));
  return SoftDouble(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

// digits * 10^exponent (digits without leading zeros), correctly rounded to a double.
// Enough digits are kept that the reading is exact: a double's halfway points need at most
// 767 significant digits, and any nonzero digits beyond the kept ones only ever decide a
// tie, which the caller's sticky digit stands for.
SoftDouble DecimalToDouble(bool negative, const std::string& digits, long exponent) {
  if (digits.empty()) return SoftDouble();
  const long magnitude = static_cast<long>(digits.size()) + exponent;  // value < 10^magnitude
  if (magnitude > 310) return negative ? -kLargestDouble : kLargestDouble;
  if (magnitude < -330) return SoftDouble();  // below half the smallest subnormal
  BigNumber number(0);
  for (char c : digits) number.MultiplyAdd(10, static_cast<uint32_t>(c - '0'));
  int binary_exponent = static_cast<int>(exponent);
  bool exact = true;
  if (exponent >= 0) {
    number.MultiplyPow5(static_cast<int>(exponent));
  } else {
    // digits / 5^n, with enough bits first that the quotient has 64 of them.
    const int n = static_cast<int>(-exponent);
    const int pow5_bits = n * 2378 / 1024 + 1;  // at least the bit length of 5^n
    const int shift = 64 + pow5_bits - number.BitLength();
    if (shift > 0) {
      number.ShiftLeft(shift);
      binary_exponent -= shift;
    }
    exact = number.DividePow5(n);
  }
  int top_shift = 0;
  uint64_t top = number.Top64(&top_shift);
  if (!exact) top |= 1;
  SoftDouble value = SoftDouble::Scaled(negative, top, binary_exponent + top_shift);
  if (IsInf(value)) return negative ? -kLargestDouble : kLargestDouble;
  return value;
}

}  // namespace

std::string NumberText(Double value) {
  SoftDouble real = Soft(value);
  if (IsNan(real)) return " 0";
  const SoftDouble largest = SoftSingle::FromBits(0x7F7FFFFFu);
  if (real > largest) real = largest;
  if (real < -largest) real = -largest;
  bool negative = false;
  uint64_t significand = 0;
  int exponent = 0;
  Decompose<uint32_t>(SoftSingle(real).Bits(), 23, 127, &negative, &significand, &exponent);
  return RealText(negative, significand, exponent, 7, 'E');
}

std::string DoubleText(Double value) {
  SoftDouble real = Soft(value);
  if (IsNan(real)) return " 0";
  if (IsInf(real)) real = SignBit(real) ? -kLargestDouble : kLargestDouble;
  bool negative = false;
  uint64_t significand = 0;
  int exponent = 0;
  Decompose<uint64_t>(real.Bits(), 52, 1023, &negative, &significand, &exponent);
  return RealText(negative, significand, exponent, 16, 'D');
}

std::string FixedText(Double value, int decimals) {
  const SoftDouble real = Soft(value);
  if (!IsFinite(real)) return "0";
  bool negative = false;
  uint64_t significand = 0;
  int exponent = 0;
  Decompose<uint64_t>(real.Bits(), 52, 1023, &negative, &significand, &exponent);
  // value * 10^decimals = significand * 10^decimals * 2^exponent, rounded to a whole number.
  BigNumber number(significand);
  for (int i = 0; i < decimals; ++i) number.MultiplyAdd(10, 0);
  if (exponent >= 0) {
    number.ShiftLeft(exponent);
  } else {
    // Keep one bit below the point: the half; the rest only tells a tie from more.
    const bool below_half_zero = number.ShiftRight(-exponent - 1);
    const bool half = number.IsOdd();
    number.ShiftRight(1);
    if (half && (!below_half_zero || number.IsOdd())) number.MultiplyAdd(1, 1);
  }
  std::string digits = number.Decimal();
  if (digits.size() <= static_cast<std::size_t>(decimals)) {
    digits.insert(digits.begin(), static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
  }
  if (decimals > 0) digits.insert(digits.end() - decimals, '.');
  return negative ? "-" + digits : digits;
}

std::string IntegerText(long long value) {
  std::string text = std::to_string(value);
  if (value >= 0) text.insert(text.begin(), ' ');
  return text;
}

Double Val(std::string_view text) {
  std::size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && IsValBlank(text[i])) ++i;
  };
  skip();
  if (i < text.size() && text[i] == '&') return Hardware(RadixVal(text, i + 1));

  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The significant digits (leading zeros dropped, at most kKeptDigits, and then one 1 for
  // any nonzero digit beyond) and the power of ten that scales them.
  constexpr std::size_t kKeptDigits = 800;
  std::string digits;
  long exponent = 0;
  bool dropped_nonzero = false;
  bool any_digit = false;
  bool seen_point = false;
  for (;;) {
    skip();
    if (i >= text.size()) break;
    char c = text[i];
    if (c >= '0' && c <= '9') {
      any_digit = true;
      if (digits.empty() && c == '0') {
        if (seen_point) --exponent;
      } else if (digits.size() < kKeptDigits) {
        digits += c;
        if (seen_point) --exponent;
      } else {
        dropped_nonzero |= c != '0';
        if (!seen_point) ++exponent;
      }
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
    ++i;
  }
  if (!any_digit) return 0.0;

  skip();
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    skip();
    bool negative_exponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negative_exponent = text[i] == '-';
      ++i;
    }
    long typed = 0;
    for (;;) {
      skip();
      if (i >= text.size() || text[i] < '0' || text[i] > '9') break;
      // Far past the range of any real: more digits change nothing but the string length.
      if (typed < 100000) typed = typed * 10 + (text[i] - '0');
      ++i;
    }
    exponent += negative_exponent ? -typed : typed;
  }
  if (dropped_nonzero) {
    digits += '1';
    --exponent;
  }
  SoftDouble value = DecimalToDouble(negative, digits, exponent);
  if (value == SoftDouble()) value = SoftDouble();  // no negative zero
  return Hardware(value);
}

long long RoundHalfEven(Double value) {
  if (IsNan(value)) return 0;
  if (value >= 9.2e18) return LLONG_MAX;
  if (value <= -9.2e18) return LLONG_MIN;
  Double whole = Floor(value);
  Double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && Fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return ToInteger<long long>(whole);
}

int16_t ToInt16(Double value, bool* overflow) {
  long long whole = RoundHalfEven(value);
  bool out_of_range = IsNan(value) || whole < INT16_MIN || whole > INT16_MAX;
  if (overflow != nullptr) *overflow = out_of_range;
  if (whole < INT16_MIN) return INT16_MIN;
  if (whole > INT16_MAX) return INT16_MAX;
  return static_cast<int16_t>(whole);
}

// Both formats keep a 23-bit fraction under an implied leading 1; only the exponent bias
// (IEEE 127 against MBF 129) and the place of the sign differ, so a normal value converts
// without any rounding.
std::array<uint8_t, 4> EncodeMbf(Single value) {
  std::array<uint8_t, 4> bytes{0, 0, 0, 0};
  if (IsNan(value) || value == 0.0f) return bytes;

  uint32_t sign = SignBit(value) ? 0x800000u : 0u;
  uint32_t mantissa = 0;
  int exponent = 0;  // MBF exponent byte value
  if (IsInf(value)) {
    exponent = 256;
  } else {
    uint32_t bits = BitsOf(value);
    int ieee_exponent = static_cast<int>((bits >> 23) & 0xFF);
    mantissa = bits & 0x7FFFFFu;
    if (ieee_exponent == 0) {
      // Subnormal: normalise; MBF reaches two binary places further down than IEEE normals.
      int shift = 0;
      while ((mantissa & 0x800000u) == 0) {
        mantissa <<= 1;
        ++shift;
      }
      mantissa &= 0x7FFFFFu;
      ieee_exponent = 1 - shift;
    }
    exponent = ieee_exponent + 2;
  }
  if (exponent < 1) return bytes;  // too small for MBF: 0
  if (exponent > 255) {            // too large: the largest MBF of the same sign
    exponent = 255;
    mantissa = 0x7FFFFFu;
  }
  uint32_t low = sign | mantissa;
  bytes[0] = static_cast<uint8_t>(low & 0xFF);
  bytes[1] = static_cast<uint8_t>((low >> 8) & 0xFF);
  bytes[2] = static_cast<uint8_t>((low >> 16) & 0xFF);
  bytes[3] = static_cast<uint8_t>(exponent);
  return bytes;
}

Single DecodeMbf(const uint8_t* bytes) {
  int exponent = bytes[3];
  if (exponent == 0) return 0.0f;
  bool negative = (bytes[2] & 0x80) != 0;
  uint32_t mantissa = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                      (static_cast<uint32_t>(bytes[2] & 0x7F) << 16);
  int ieee_exponent = exponent - 2;
  if (ieee_exponent < 1) {
    // Below the IEEE normal range: let the conversion round to the nearest subnormal.
    Double value = Ldexp(1.0 + Double(mantissa) / 8388608.0, exponent - 129);
    return static_cast<Single>(negative ? -value : value);
  }
  uint32_t bits =
      (negative ? 0x80000000u : 0u) | (static_cast<uint32_t>(ieee_exponent) << 23) | mantissa;
  return SingleFromBits(bits);
}

int16_t GetInt16(const uint8_t* bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

void PutInt16(uint8_t* bytes, int16_t value) {
  uint16_t word = static_cast<uint16_t>(value);
  bytes[0] = static_cast<uint8_t>(word & 0xFF);
  bytes[1] = static_cast<uint8_t>(word >> 8);
}

// Out-of-range parts are held at the edge of their bit field rather than spilling into the
// neighbouring field, which would store a different, valid-looking date.
uint16_t EncodeDosDate(const DosDate& date) {
  auto clamp = [](int v, int low, int high) { return v < low ? low : (v > high ? high : v); };
  int years = clamp(date.year - 1980, 0, 127);
  int month = clamp(date.month, 0, 15);
  int day = clamp(date.day, 0, 31);
  return static_cast<uint16_t>((years << 9) | (month << 5) | day);
}

DosDate DecodeDosDate(uint16_t word) {
  DosDate date;
  date.year = 1980 + (word >> 9);
  date.month = (word >> 5) & 0x0F;
  date.day = word & 0x1F;
  return date;
}

}  // namespace morv
