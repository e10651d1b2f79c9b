// Any command line or text with any macro variables: the expansion ends, a fixed-width
// expansion keeps the text's length, and a growing one stays within a string's bound.
#include <algorithm>
#include <string>

#include "core/node.h"
#include "files/template_variables.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  static morv::Node node(morv::FakePlatform(dir.path()));
  morv::fuzz::FuzzInput input(data, size);
  node.config.MacroVariableCount = static_cast<int16_t>(input.Byte() % 70);
  node.config.PortName = std::string(input.Part());
  node.cycle.terminal.ConnectText = std::string(input.Part());
  auto& variables = node.cycle.terminal.MacroVariables;
  for (std::size_t n = 1; n < variables.size(); ++n) variables[n].clear();
  for (std::size_t n = 1; n <= 3; ++n) variables[n] = std::string(input.Part());
  const bool fixedWidth = input.Flag();
  std::string text(input.Rest());
  const std::size_t before = text.size();
  morv::ExpandTemplateVariables(node, text, fixedWidth);
  if (fixedWidth) FUZZ_CHECK(text.size() == before);
  FUZZ_CHECK(text.size() <= std::max<std::size_t>(before, 32767));
  return 0;
}
