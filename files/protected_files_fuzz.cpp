// Any protected-files list, for any file name: the check ends, and the first entry that
// matches decides whatever follows it: an entry above the caller's level refuses the file,
// one at level 0 without a password allows it.
#include <string>

#include "core/node.h"
#include "files/protected_files.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/terminal_fixture.h"

namespace {

bool Check(morv::TerminalFixture& f, const std::string& list, const std::string& name) {
  f.dir.Write("PROTECT.DEF", list);
  std::string action = "TYPE file";
  return morv::CheckProtectedFile(f.node, action, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  morv::TerminalFixture f;
  f.node.config.ProtectedFilesListName = "PROTECT.DEF";
  f.node.cycle.caller.CallerSecurity = static_cast<int16_t>(input.Byte() * 100);
  f.node.cycle.caller.UserRecordBuffer.SetUserRecPassword("OWNPASS");
  std::string name;
  for (char c : input.Part().substr(0, 8)) name += static_cast<char>('A' + static_cast<uint8_t>(c) % 26);
  if (name.empty()) name = "FILE";
  name += ".ZIP";
  f.port->QueueInput(std::string(input.Part()) + "\r");
  const std::string list(input.Rest());

  Check(f, list, name);
  const int level = f.node.cycle.caller.CallerSecurity;
  FUZZ_CHECK(!Check(f, name + "," + std::to_string(level + 1) + ",SECRET\r\n" + list, name));
  FUZZ_CHECK(Check(f, name + ",0,\r\n" + list, name));
  return 0;
}
