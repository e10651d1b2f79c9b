// Any wildcard match file and any answers to the match list, its mark prompt and its command
// menu: the dialogue ends, and the picked list holds only files that are there (GAME.ZIP and
// README: a match name, the name with the default extension, or a corrected name), each once.
#include <string>

#include "core/node.h"
#include "files/file_index.h"
#include "files/marking.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/terminal_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  morv::TerminalFixture f;
  morv::Node& n = f.node;
  n.config.DownloadPaths = {"C:\\FILES\\", "C:\\UP\\"};
  n.config.DefaultArchiveExtension = "ZIP";
  n.cycle.core.NodeWorkPath = "C:\\";
  n.cycle.core.commandLine.NodeId = "1";
  n.cycle.core.FileSectionCode = 1;
  n.cycle.caller.ExpertMode = (mode & 1) != 0;
  n.cycle.caller.RightMargin = static_cast<int16_t>(input.Byte() % 90);
  n.cycle.terminal.PageLength = static_cast<int16_t>(input.Byte() % 6);
  f.dir.Write("FILES/GAME.ZIP", "g");
  f.dir.Write("FILES/README", "r");
  f.port->QueueInput(input.Part());
  f.port->DropCarrierAt(f.At(2000));
  f.dir.Write("WILD1.DEF", input.Rest());
  std::string picked = (mode & 2) ? "GAME.ZIP\r" : "";

  morv::MarkWildcardMatches(n, picked);

  const std::vector<std::string> names = morv::MarkedNames(picked);
  FUZZ_CHECK(names.size() <= 2);
  for (const std::string& name : names) FUZZ_CHECK(name == "GAME.ZIP" || name == "README");
  FUZZ_CHECK(names.size() < 2 || names[0] != names[1]);
  FUZZ_CHECK(picked.empty() || picked.back() == '\r');
  return 0;
}
