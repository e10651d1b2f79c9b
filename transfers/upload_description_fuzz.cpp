// Any archive description an upload carries, split into the one-line description and the
// extended lines, then made a directory entry: the description fits its width and the
// extended lines their count and margin, both hold only printable characters, and every
// entry line is one line (nothing from the caller's archive starts another entry), of the
// record's length in an FMS directory.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/fuzz_support.h"
#include "transfers/upload_completion.h"

namespace {

bool Printable(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u >= 32 && u <= 125;
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t choices = input.Byte();
  const int width = 1 + input.Byte() % 60;
  // As the upload's completion asks: the extended lines 30 columns wider than the description.
  const int margin = std::min(width + 30, 74);
  const int maxLines = input.Byte() % 100;
  std::vector<std::string> lines;
  for (std::string_view rest = input.Rest(); !rest.empty() && lines.size() < 100;) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    lines.emplace_back(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }

  std::string description;
  std::vector<std::string> extended;
  morv::SplitArchiveDescription(lines, width, margin, maxLines, description, extended);
  FUZZ_CHECK(static_cast<int>(description.size()) <= width && Printable(description));
  FUZZ_CHECK(static_cast<int>(extended.size()) <= maxLines);
  for (const std::string& line : extended) {
    FUZZ_CHECK(line.size() <= static_cast<std::size_t>(std::max(margin, 20)) && Printable(line));
  }

  const bool fms = (choices & 1) != 0;
  const int recordLength = width + 36;
  const std::vector<std::string> entry =
      morv::BuildDirectoryEntry("NEW.ZIP", 12345, "12-17-26", description, "A", extended,
                                (choices & 2) ? "Uploaded by ANN LEE" : "", fms, width,
                                recordLength, (choices & 4) != 0);
  FUZZ_CHECK(!entry.empty());
  for (const std::string& line : entry) {
    FUZZ_CHECK(line.find_first_of("\r\n\x1a") == std::string::npos);
    if (fms) FUZZ_CHECK(static_cast<int>(line.size()) <= recordLength);
  }
  return 0;
}
