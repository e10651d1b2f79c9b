// Any bytes as a DOS text: lines and items stay within MaxLength whatever the line ends,
// quotes and Ctrl-Z, the reading ends, and the number texts read back as the value they show.
#include <cmath>
#include <memory>
#include <string>

#include "platform/numbers.h"
#include "platform/text_input.h"
#include "tests/support/fuzz_support.h"

using morv::TextInput;

namespace {

// Feeds the bytes in pieces of the sizes the input chose, as a file read would.
TextInput PiecewiseInput(std::string_view bytes, std::size_t piece) {
  auto at = std::make_shared<std::size_t>(0);
  const std::string copy(bytes);
  return TextInput([copy, at, piece](std::string& out) {
    if (*at >= copy.size()) return false;
    out.append(copy, *at, piece);
    *at += piece;
    return true;
  });
}

void CheckNumberText(std::string_view item) {
  const double value = morv::Val(item);
  FUZZ_CHECK(!std::isnan(value));
  const std::string text = morv::NumberText(value);
  FUZZ_CHECK(text.size() >= 2 && text.size() <= 15);
  FUZZ_CHECK(text[0] == ' ' || text[0] == '-');
  if (std::isinf(value) || std::fabs(value) > 3.4e38) return;
  // Seven significant digits: the text reads back within a part in ten million of the
  // single-precision value (values below the smallest normal single lose more).
  const double single = static_cast<float>(value);
  const double back = morv::Val(text);
  if (std::fabs(single) >= 1.2e-38) {
    FUZZ_CHECK(std::fabs(back - single) <= std::fabs(single) * 1e-6);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 200000) return 0;
  morv::fuzz::FuzzInput input(data, size);
  const std::size_t piece = 1 + input.Byte();
  const std::string_view bytes = input.Rest();

  // Lines: whole and piecewise reading give the same lines.
  TextInput whole(bytes);
  TextInput pieces = PiecewiseInput(bytes, piece);
  std::string line, other;
  std::size_t lines = 0;
  while (whole.ReadLine(line)) {
    FUZZ_CHECK(line.size() <= TextInput::MaxLength);
    FUZZ_CHECK(line.find_first_of("\r\n\x1a") == std::string::npos);
    FUZZ_CHECK(pieces.ReadLine(other) && other == line);
    FUZZ_CHECK(++lines <= bytes.size());  // every line takes at least one byte
  }
  FUZZ_CHECK(!pieces.ReadLine(other));
  FUZZ_CHECK(whole.AtEnd());

  // Items, each also read as a number.
  TextInput items(bytes);
  std::string item;
  std::size_t count = 0;
  while (items.ReadItem(item)) {
    FUZZ_CHECK(item.size() <= TextInput::MaxLength);
    FUZZ_CHECK(++count <= bytes.size() + 1);
    if (count <= 64) CheckNumberText(item);
  }
  TextInput numbers(bytes);
  double value = 0;
  count = 0;
  while (numbers.ReadNumber(value)) FUZZ_CHECK(++count <= bytes.size() + 1);
  return 0;
}
