// The readers of the node's small text files, over any file: a line handed back by
// ReadTextLines never holds a comment mark or a line end; and a menu or list file that has
// a word on a line of its own (blank-delimited, before any other line) always offers that
// word, whatever case it was asked in.
#include <string>

#include "core/file_helpers.h"
#include "core/node.h"
#include "platform/dos_files.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  morv::fuzz::FuzzInput input(data, size);
  const int count = 1 + input.Byte() % 8;
  std::string word;
  for (char c : input.Part().substr(0, 8)) {
    if (c != ' ' && static_cast<unsigned char>(c) > 32 && c != '|') word += c;
  }
  const std::string text(input.Rest());
  morv::Node node(morv::FakePlatform(dir.path()));

  dir.Write("LIST.DEF", text);
  morv::OpenTextFile(node, 2, "LIST.DEF", 0);
  FUZZ_CHECK(node.cycle.ErrorCode == 0);
  for (int round = 0; round < 200 && node.cycle.ErrorCode == 0; ++round) {
    morv::ReadTextLines(node, 2, count);
    FUZZ_CHECK(node.cycle.OutputLine.find_first_of("|\r\n") == std::string::npos);
  }
  morv::NodeFiles(node).Close(2);

  std::string asked = word;
  morv::FindWordInListFile(node, "LIST.DEF", asked);
  if (word.empty()) return 0;
  std::string upper = word;
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  // Ctrl-Z ends a text file: the word goes in front of everything.
  dir.Write("LIST.DEF", "X " + upper + " Y\r\n" + text);
  asked = word;
  FUZZ_CHECK(morv::FindWordInListFile(node, "LIST.DEF", asked));
  return 0;
}
