// Any automatic-page list, for a caller of any name and level: the check ends, the local
// display is left as it was, the sysop hears at most 99 bells, and the caller sees nothing
// of the list but the one "Telling SysOp" line.
#include <algorithm>
#include <string>

#include "callers/sysop_keys.h"
#include "core/node.h"
#include "tests/support/fake_console.h"
#include "tests/support/fake_port.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/terminal_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  morv::TerminalFixture f;
  morv::CallerState& caller = f.node.cycle.caller;
  caller.CallerSecurity = static_cast<int16_t>(input.Word());
  caller.IsNewCaller = (mode & 1) != 0;
  caller.CallerName = std::string(input.Part().substr(0, 31));
  f.t().LocalDisplayOn = (mode & 2) != 0;
  f.node.config.AutoPageFileName = "C:\\AUTOPAGE.DEF";
  f.dir.Write("AUTOPAGE.DEF", input.Rest());
  f.console->TakeText();
  f.port->TakeOutput();

  morv::CheckSysopNotifyList(f.node);
  FUZZ_CHECK(f.t().LocalDisplayOn == ((mode & 2) != 0));
  const std::string local = f.console->TakeText();
  FUZZ_CHECK(std::count(local.begin(), local.end(), '\a') <= 99);
  const std::string said = f.port->TakeOutput();
  FUZZ_CHECK(said.empty() || said.find("Telling SysOp you're on...") != std::string::npos);
  FUZZ_CHECK(said.size() <= 64);
  return 0;
}
