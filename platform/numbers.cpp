#include "platform/numbers.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace morv {

namespace {

// The exact decimal digits of a positive finite value, and the power of ten of the first.
// Enough precision is asked for that the expansion is exact (a binary fraction always
// ends), so rounding below can tell a true half from a value just under or over it.
void ExactDigits(double value, int precision, std::string* digits, int* exponent) {
  std::string buffer(static_cast<std::size_t>(precision) + 32, '\0');
  int written = std::snprintf(buffer.data(), buffer.size(), "%.*e", precision, value);
  buffer.resize(static_cast<std::size_t>(written));
  std::size_t e = buffer.find('e');
  digits->clear();
  for (std::size_t i = 0; i < e; ++i) {
    if (buffer[i] != '.') digits->push_back(buffer[i]);
  }
  *exponent = std::atoi(buffer.c_str() + e + 1);
}

// Formats a value the way the original runtime printed reals: sign blank or "-", at most
// `significant` digits rounded half away from zero, plain notation while it needs no more
// digits than that, scaled notation ("1.5E+07") otherwise.
std::string RealText(double value, int significant, int exact_precision, char exponent_letter) {
  if (std::isnan(value) || value == 0.0) return " 0";
  const bool negative = value < 0;
  double magnitude = std::fabs(value);

  std::string all;
  int exponent = 0;
  ExactDigits(magnitude, exact_precision, &all, &exponent);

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
    char scale[16];
    std::snprintf(scale, sizeof scale, "%c%c%02d", exponent_letter, exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    text += scale;
  }
  return text;
}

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
double RadixVal(std::string_view text, std::size_t i) {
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
    if (value > 0xFFFFFFFFull) return 0.0;
    ++i;
  }
  if (value <= 0xFFFF) return static_cast<int16_t>(static_cast<uint16_t>(value));
  return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace

std::string NumberText(double value) {
  if (std::isnan(value)) return " 0";
  if (value > FLT_MAX) value = FLT_MAX;
  if (value < -FLT_MAX) value = -FLT_MAX;
  // 120 digits cover the exact expansion of every single-precision value.
  return RealText(static_cast<float>(value), 7, 120, 'E');
}

std::string DoubleText(double value) {
  if (std::isinf(value)) value = value > 0 ? DBL_MAX : -DBL_MAX;
  // 780 digits cover the exact expansion of every double-precision value.
  return RealText(value, 16, 780, 'D');
}

std::string IntegerText(long long value) {
  std::string text = std::to_string(value);
  if (value >= 0) text.insert(text.begin(), ' ');
  return text;
}

double Val(std::string_view text) {
  std::size_t i = 0;
  auto skip = [&] {
    while (i < text.size() && IsValBlank(text[i])) ++i;
  };
  skip();
  if (i < text.size() && text[i] == '&') return RadixVal(text, i + 1);

  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') number += '-';
    ++i;
  }
  bool any_digit = false;
  bool seen_point = false;
  for (;;) {
    skip();
    if (i >= text.size()) break;
    char c = text[i];
    if (c >= '0' && c <= '9') {
      any_digit = true;
    } else if (c == '.' && !seen_point) {
      seen_point = true;
    } else {
      break;
    }
    number += c;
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
    long exponent = 0;
    for (;;) {
      skip();
      if (i >= text.size() || text[i] < '0' || text[i] > '9') break;
      // Far past the range of any real: more digits change nothing but the string length.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    number += 'e';
    number += negative_exponent ? '-' : '+';
    number += std::to_string(exponent);
  }

  double value = std::strtod(number.c_str(), nullptr);
  if (std::isinf(value)) value = value > 0 ? DBL_MAX : -DBL_MAX;
  if (value == 0.0) value = 0.0;  // no negative zero
  return value;
}

long long RoundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.2e18) return LLONG_MAX;
  if (value <= -9.2e18) return LLONG_MIN;
  double whole = std::floor(value);
  double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return static_cast<long long>(whole);
}

int16_t ToInt16(double value, bool* overflow) {
  long long whole = RoundHalfEven(value);
  bool out_of_range = std::isnan(value) || whole < INT16_MIN || whole > INT16_MAX;
  if (overflow != nullptr) *overflow = out_of_range;
  if (whole < INT16_MIN) return INT16_MIN;
  if (whole > INT16_MAX) return INT16_MAX;
  return static_cast<int16_t>(whole);
}

// Both formats keep a 23-bit fraction under an implied leading 1; only the exponent bias
// (IEEE 127 against MBF 129) and the place of the sign differ, so a normal value converts
// without any rounding.
std::array<uint8_t, 4> EncodeMbf(float value) {
  std::array<uint8_t, 4> bytes{0, 0, 0, 0};
  if (std::isnan(value) || value == 0.0f) return bytes;

  uint32_t sign = std::signbit(value) ? 0x800000u : 0u;
  uint32_t mantissa = 0;
  int exponent = 0;  // MBF exponent byte value
  if (std::isinf(value)) {
    exponent = 256;
  } else {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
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

float DecodeMbf(const uint8_t* bytes) {
  int exponent = bytes[3];
  if (exponent == 0) return 0.0f;
  bool negative = (bytes[2] & 0x80) != 0;
  uint32_t mantissa = static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                      (static_cast<uint32_t>(bytes[2] & 0x7F) << 16);
  int ieee_exponent = exponent - 2;
  if (ieee_exponent < 1) {
    // Below the IEEE normal range: let the conversion round to the nearest subnormal.
    double value = std::ldexp(1.0 + mantissa / 8388608.0, exponent - 129);
    return static_cast<float>(negative ? -value : value);
  }
  uint32_t bits = (negative ? 0x80000000u : 0u) | (static_cast<uint32_t>(ieee_exponent) << 23) | mantissa;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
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
