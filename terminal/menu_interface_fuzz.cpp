// Any menu-interface file and any answers: the pass ends (the caller's answers run out and
// the line times out), and the menu lines kept are bounded (by the input line limit).
#include <string>

#include "core/node.h"
#include "terminal/input.h"
#include "terminal/menus.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_port.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  morv::fuzz::FuzzInput input(data, size);
  morv::Node node(morv::FakePlatform(dir.path()));
  auto* port = static_cast<morv::FakePort*>(node.platform.port.get());
  port->QueueInput(input.Part());
  dir.Write("MAIN.PUI", input.Part());
  dir.Write("SUB.PUI", input.Rest());
  node.cycle.caller.ExpertMode = true;
  node.cycle.terminal.CurrentMenuFile = "MAIN.PUI";
  morv::ShowSectionMenu(node);
  for (const std::string& line : node.cycle.terminal.MenuLines) FUZZ_CHECK(line.size() <= static_cast<std::size_t>(morv::MaxLineLength));
  return 0;
}
