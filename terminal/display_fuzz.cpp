// Any display file, smart-text codes and option marks included, typed to a caller: the
// typing ends, and what reaches the caller stays within a bound of the file's size.
#include <string>

#include "core/node.h"
#include "terminal/display_files.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_port.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  morv::Node node(morv::FakePlatform(dir.path()));
  node.config.DisplayBlockSize = static_cast<int16_t>(1 + input.Byte());
  node.config.SmartTextMarkerCode = 123;
  node.cycle.core.SmartTextMarker = "{";
  node.cycle.terminal.NonStopOutput = (mode & 1) != 0;
  node.cycle.terminal.MarkUnavailableOptions = (mode & 2) != 0;
  node.cycle.core.UnavailableOptionLetters = "B";
  const std::string bytes(input.Rest());
  dir.Write("SHOW.TXT", bytes);
  int16_t abortCounter = 0;
  morv::TypeTextFile(node, "SHOW.TXT", abortCounter, false);
  auto* port = static_cast<morv::FakePort*>(node.platform.port.get());
  // Every code expands to a bounded text, and pauses add bounded prompts.
  FUZZ_CHECK(port->TakeOutput().size() <= 64 * bytes.size() + 4096);
  return 0;
}
