// The tab-file maker over any list, the key in any of the first columns: the run ends with
// its 160-byte record, every entry a line number of the list (1 when it is empty), and over
// a list sorted on the key each character's entry is its first line, with no line before it
// whose key comes later in the alphabet.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "companions/companion_screen.h"
#include "companions/tab_file.h"
#include "platform/dos_names.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"

namespace {

// Where a line's key puts it: 0-based in the alphabet, a short line at the first place.
std::size_t Place(const std::string& line, int keyColumn) {
  if (static_cast<std::size_t>(keyColumn) > line.size()) return 0;
  return morv::TabAlphabet.find(line[static_cast<std::size_t>(keyColumn) - 1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  static const morv::DosNames names(dir.path());
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  const int keyColumn = 1 + mode % 4;
  const bool sorted = (mode & 4) != 0;

  std::vector<std::string> lines;
  while (!input.empty() && lines.size() < 500) {
    std::string line(input.Part().substr(0, 20));
    for (char& c : line) {
      if (c == '\r' || c == '\n' || c == '\x1a') c = 'x';
    }
    if (sorted && Place(line, keyColumn) == std::string::npos) continue;
    lines.push_back(line);
  }
  if (sorted) {
    std::stable_sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) {
      return Place(a, keyColumn) < Place(b, keyColumn);
    });
  }
  std::string list;
  for (const std::string& line : lines) list += line + "\r\n";
  dir.Write("FIDX.DEF", list);

  std::istringstream in;
  std::ostringstream out;
  morv::CompanionScreen screen(in, out);
  morv::ListpegsContext context{screen, names};
  FUZZ_CHECK(morv::MakeTabFile(context, "/INDEXPOS=" + std::to_string(keyColumn) + " /B") == 0);
  const std::string record = dir.Read("FIDXT.DEF");
  FUZZ_CHECK(record.size() == static_cast<std::size_t>(morv::TabRecordLength));
  const int32_t most = std::max<int32_t>(1, static_cast<int32_t>(lines.size()));
  for (int i = 0; i < morv::TabEntryCount; ++i) {
    uint32_t value = 0;
    for (int b = 3; b >= 0; --b) value = (value << 8) | static_cast<uint8_t>(record[4 * i + b]);
    const int32_t entry = static_cast<int32_t>(value);
    FUZZ_CHECK(entry >= 1 && entry <= most);
    if (!sorted) continue;
    for (int32_t n = 1; n < entry; ++n) {
      FUZZ_CHECK(Place(lines[static_cast<std::size_t>(n - 1)], keyColumn) < static_cast<std::size_t>(i));
    }
    const auto first = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return Place(line, keyColumn) == static_cast<std::size_t>(i);
    });
    if (first != lines.end()) FUZZ_CHECK(entry == 1 + (first - lines.begin()));
  }
  return 0;
}
