// Any macro file, run as a caller would meet it: the interpreter always gives the node
// back (an answer, a question, a pause or the end), every variable it names is one there
// is, and its keystrokes stay within a bound.
#include <string>

#include "core/node.h"
#include "terminal/macros.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_port.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  morv::Node node(morv::FakePlatform(dir.path()));
  node.config.MacroDirectory = "C:\\";
  node.config.MacroExtension = ".MCR";
  node.config.MacroVariableCount = static_cast<int16_t>(input.Byte() % 70);
  node.config.SmartTextMarkerCode = 123;
  node.cycle.core.SmartTextMarker = "{";
  node.cycle.caller.CallerSecurity = 100;
  morv::TerminalState& t = node.cycle.terminal;
  t.PageLength = static_cast<int16_t>(mode % 8);
  // A second file the macro may type, list, append to or chain to.
  dir.Write("OTHER.MCR", std::string(input.Part()));
  dir.Write("FUZZ.MCR", std::string(input.Rest()));
  if (!morv::StartMacro(node, "FUZZ")) return 0;
  auto* port = static_cast<morv::FakePort*>(node.platform.port.get());
  for (int step = 0; step < 400 && t.MacroRunning && !node.gone(); ++step) {
    morv::RunMacroLines(node);
    FUZZ_CHECK(t.MacroSelect >= 0 && t.MacroSelect < static_cast<int>(t.MacroVariables.size()));
    FUZZ_CHECK(t.MacroPromptVariable >= 0 &&
               t.MacroPromptVariable < static_cast<int>(t.MacroVariables.size()));
    FUZZ_CHECK(t.TypeAhead.size() <= 2 * 4000 + 2);
    // The caller answers whatever was asked.
    if (t.MacroPromptVariable > 0) t.MacroVariables[t.MacroPromptVariable] = "ANSWER";
    t.MacroPromptVariable = 0;
    t.AnyKeyPrompt = false;
    t.TypeAhead.clear();
    if (mode & 8) {
      t.MacroTemplate.clear();
      t.MacroTypingPaused = false;
    }
    port->TakeOutput();
  }
  return 0;
}
