// Any callers log, any list of callers logs naming it and another log, any answers at the
// list's prompt: the view ends; the list offers at most 99 logs; a caller who is not the
// sysop never sees a denied logon or a level change ("LOGON DENIED", "Lvl "), in the own
// log's view or a full one.
#include <string>

#include "callers/caller_lists.h"
#include "core/node.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/logoff_fixture.h"

namespace {

bool Holds(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// What a caller types here: log numbers, L, Q, blanks, stacked answers, line ends. None of
// it can spell a hidden line, so the output holds one only when the view showed it.
std::string Answers(std::string_view bytes) {
  static const char kKeys[] = "0123456789LQ ;\r";
  std::string typed;
  for (char ch : bytes) typed += kKeys[static_cast<unsigned char>(ch) % (sizeof kKeys - 1)];
  return typed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  morv::LogoffFixture f;
  morv::Node& node = f.node;
  node.config.SysopSecurity = 100;
  node.cycle.caller.ExpertMode = (mode & 1) != 0;
  node.cycle.caller.SysopFlag = (mode & 2) != 0;
  if (mode & 4) {  // full view through the command's scope letter
    node.config.CommandScopes = std::string(50, 'A') + "2";
    node.cycle.core.CommandNumber = 51;
  }
  node.cycle.terminal.PageLength = (mode & 8) ? 5 : 0;
  if (mode & 16) node.config.CallersLogList = "CALLLST.DEF";

  const std::string list(input.Part());
  f.dir.Write("CALLLST.DEF", list);
  f.dir.Write("CALLERS", input.Part());
  f.dir.Write("OTHER.LOG", input.Part());
  f.port->QueueInput(Answers(input.Rest()));

  morv::ViewCallersLog(node);
  const std::string out = f.port->TakeOutput();

  const std::size_t prompt = out.find("# of caller's log ([Q]uit, L)ist, 1,...,");
  if (prompt != std::string::npos) {
    const int count = std::stoi(out.substr(prompt + 40, 3));
    FUZZ_CHECK(count >= 1 && count <= 99);
  }
  if (!node.cycle.caller.SysopFlag && !Holds(list, "LOGON DENIED") && !Holds(list, "Lvl ")) {
    FUZZ_CHECK(!Holds(out, "LOGON DENIED"));
    FUZZ_CHECK(!Holds(out, "Lvl "));
  }
  return 0;
}
