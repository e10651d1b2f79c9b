// Any colour file: the read ends, each colour holds one line of it, and reading it again
// gives the same colours.
#include <string>

#include "core/node.h"
#include "terminal/colours.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  morv::Node node(morv::FakePlatform(dir.path()));
  dir.Write("COLORS.DEF", std::string(reinterpret_cast<const char*>(data), size));
  node.config.ColorConfigFileName = "COLORS.DEF";
  morv::ReadColourConfig(node);
  // Each colour is ESC and one line of the file.
  for (const std::string& colour : node.config.ConfiguredHighlight) FUZZ_CHECK(colour.size() <= size + 1);
  const std::string first = node.config.ConfiguredColor1;
  morv::ReadColourConfig(node);
  FUZZ_CHECK(node.config.ConfiguredColor1 == first);
  morv::SetColourStrings(node, 2);
  return 0;
}
