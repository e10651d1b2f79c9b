// Whatever a caller sends, the sysop's terminal gets only text, CR, LF, BS, BEL and the
// cursor, erase and colour sequences the filter makes itself: no OSC, DCS, APC, PM or SOS
// string, no query, no title, no key remapping, no mode change, and no cursor outside the
// call's window. Cut into pieces anywhere, the text gives the same bytes.
#include <string>

#include "platform/terminal_screen.h"
#include "tests/support/fuzz_support.h"

using morv::ScreenFilter;

namespace {

void CheckOutput(const std::string& out, bool statusRow) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(out[i]);
    // No C1 control in UTF-8 (U+0080-U+009F), which some terminals obey as ESC forms.
    if (c == 0xC2 && i + 1 < out.size()) {
      const unsigned char next = static_cast<unsigned char>(out[i + 1]);
      FUZZ_CHECK(next < 0x80 || next > 0x9F);
    }
    if (c >= 0x20 || c == '\r' || c == '\n' || c == '\b' || c == '\a') continue;
    FUZZ_CHECK(c == 0x1b);
    FUZZ_CHECK(i + 1 < out.size() && out[i + 1] == '[');
    std::size_t j = i + 2;
    std::string params;
    while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) {
      params += out[j++];
    }
    FUZZ_CHECK(j < out.size());
    const char final = out[j];
    FUZZ_CHECK(final == 'm' || final == 'K' || final == 'H');
    if (final == 'H') {
      FUZZ_CHECK(!statusRow);
      const std::size_t semi = params.find(';');
      FUZZ_CHECK(semi != std::string::npos);
      const int row = std::stoi(params.substr(0, semi));
      const int column = std::stoi(params.substr(semi + 1));
      FUZZ_CHECK(row >= 1 && row <= ScreenFilter::WindowRows);
      FUZZ_CHECK(column >= 1 && column <= ScreenFilter::Columns);
    }
    if (final == 'K') FUZZ_CHECK(params.size() == 1 && params[0] >= '0' && params[0] <= '2');
    i = j;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const bool statusRow = input.Flag();
  const std::size_t piece = 1 + input.Byte();
  const std::string_view text = input.Rest();

  ScreenFilter whole(statusRow);
  const std::string out = whole.Filter(text);
  CheckOutput(out, statusRow);
  const int lastRow = statusRow ? ScreenFilter::StatusRow : ScreenFilter::WindowRows;
  FUZZ_CHECK(whole.row() >= 1 && whole.row() <= lastRow);
  FUZZ_CHECK(whole.column() >= 1 && whole.column() <= ScreenFilter::Columns + 1);

  ScreenFilter pieces(statusRow);
  std::string joined;
  for (std::size_t at = 0; at < text.size(); at += piece) joined += pieces.Filter(text.substr(at, piece));
  FUZZ_CHECK(joined == out);
  FUZZ_CHECK(pieces.row() == whole.row() && pieces.column() == whole.column());
  FUZZ_CHECK(pieces.colour() == whole.colour());
  return 0;
}
