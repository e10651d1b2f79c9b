// Any alias file reads to a bounded list; and entries the node appended (to a file of any
// earlier contents that ended its last line) read back as they were stored, a double quote
// in an alias as an apostrophe, whatever else the caller typed.
#include <string>
#include <vector>

#include "callers/aliases.h"
#include "core/node.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"

namespace {

// A text as typed at a prompt: no control characters.
std::string Typed(std::string_view bytes) {
  std::string text(bytes);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = '.';
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t count = input.Byte() % 8;
  morv::Node node(morv::FakePlatform(dir.path()));

  dir.Write("CONFA.DEF", input.Part());
  bool present = false;
  const std::vector<morv::AliasEntry> read = morv::ReadAliasFile(node, "CONFA.DEF", present);
  FUZZ_CHECK(present);
  FUZZ_CHECK(read.size() <= 32767);

  std::vector<morv::AliasEntry> stored;
  dir.Write("NEWA.DEF", "");
  for (int i = 0; i < count; ++i) {
    morv::AliasEntry entry;
    entry.realName = Typed(input.Part().substr(0, 30));
    for (char& c : entry.realName) {
      if (c == '"') c = '\'';
    }
    entry.alias = Typed(input.Part().substr(0, morv::MaxAliasLength));
    FUZZ_CHECK(morv::AppendAliasEntry(node, "NEWA.DEF", entry));
    for (char& c : entry.alias) {
      if (c == '"') c = '\'';
    }
    stored.push_back(entry);
  }
  const std::vector<morv::AliasEntry> back = morv::ReadAliasFile(node, "NEWA.DEF", present);
  FUZZ_CHECK(back.size() == stored.size());
  for (std::size_t i = 0; i < back.size(); ++i) {
    FUZZ_CHECK(back[i].realName == stored[i].realName);
    FUZZ_CHECK(back[i].alias == stored[i].alias);
  }
  return 0;
}
