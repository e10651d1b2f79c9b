// The halving search of the file index over any records and any tab record: it reads only
// records of the index, at most a few dozen, and what it finds is the name asked for; over a
// sorted index with the tab record the tab maker makes for it (or none), every name in the
// index is found.
#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "files/file_index.h"
#include "tests/support/fuzz_support.h"

namespace {

std::string Padded(std::string name) {
  name.resize(12, ' ');
  return name;
}

// The tab maker's record for sorted names: each character's first record, characters no
// name begins with pointing to the next one that does (past the last, to the last).
std::string TabFor(const std::vector<std::string>& names) {
  std::array<int32_t, morv::TabEntries> entries{};
  const std::string_view alphabet(morv::TabAlphabet);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t k = alphabet.find(names[i][0]);
    if (k != std::string_view::npos && entries[k] == 0) entries[k] = static_cast<int32_t>(i + 1);
  }
  for (int32_t& entry : entries) {
    if (entry != 0) break;
    entry = 1;
  }
  int32_t last = 1;
  for (int32_t entry : entries) {
    if (entry != 0) last = entry;
  }
  entries[morv::TabEntries - 1] = last;
  for (int i = morv::TabEntries - 2; i >= 0; --i) {
    if (entries[i] == 0) entries[i] = entries[i + 1] > 1 ? entries[i + 1] : 1;
  }
  std::string record;
  for (int32_t entry : entries) {
    for (int b = 0; b < 4; ++b) record += static_cast<char>((static_cast<uint32_t>(entry) >> (8 * b)) & 0xFF);
  }
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  const std::string tab(input.Take((mode & 1) ? morv::TabRecordBytes : 0));
  const std::string wanted = Padded(std::string(input.Part().substr(0, 12)));
  std::vector<std::string> records;
  while (!input.empty() && records.size() < 2000) {
    records.push_back(Padded(std::string(input.Take(12))) + std::string(input.Take(4)));
  }
  const auto count = static_cast<int32_t>(records.size());
  auto read = [&](int32_t n) {
    FUZZ_CHECK(n >= 1 && n <= count);
    return records[static_cast<std::size_t>(n - 1)];
  };

  std::string text;
  int reads = 0;
  const int32_t found = morv::LookupFileIndex(wanted, count, tab, read, text, &reads);
  FUZZ_CHECK(reads <= 40);
  if (found != 0) FUZZ_CHECK(text.substr(0, 12) == wanted);

  // A sorted index of names from the alphabet, each once.
  std::set<std::string> names;
  for (const std::string& record : records) {
    std::string name = record.substr(0, 12);
    for (char& c : name) {
      if (c != ' ') c = morv::TabAlphabet[static_cast<uint8_t>(c) % morv::TabEntries];
    }
    if (name[0] != ' ') names.insert(name);
  }
  const std::vector<std::string> sorted(names.begin(), names.end());
  const auto sortedCount = static_cast<int32_t>(sorted.size());
  const std::string sortedTab = (mode & 2) ? TabFor(sorted) : std::string();
  for (std::size_t i = 0; i < sorted.size(); i += 1 + sorted.size() / 64) {
    const int32_t at = morv::LookupFileIndex(
        sorted[i], sortedCount, sortedTab,
        [&](int32_t n) {
          FUZZ_CHECK(n >= 1 && n <= sortedCount);
          return sorted[static_cast<std::size_t>(n - 1)];
        },
        text);
    FUZZ_CHECK(at == static_cast<int32_t>(i + 1));
  }
  return 0;
}
