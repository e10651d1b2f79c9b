// Any detail file of a batch request and any answers to the batch edit and the AutoLogOff
// menu: both end; the edited request keeps some of its names in their order and adds none;
// the marked list the menu leaves is whole names, each once and ended by a carriage return,
// and after M)ark it holds every name the request had taken from it.
#include <string>
#include <vector>

#include "core/node.h"
#include "files/download_request.h"
#include "files/marking.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/terminal_fixture.h"

namespace {

bool KeptInOrder(const std::vector<std::string>& kept, const std::vector<std::string>& from) {
  std::size_t at = 0;
  for (const std::string& name : kept) {
    while (at < from.size() && from[at] != name) ++at;
    if (at == from.size()) return false;
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  morv::TerminalFixture f;
  morv::Node& n = f.node;
  n.config.DownloadPaths = {"C:\\FILES\\", "C:\\UP\\"};
  n.config.DefaultArchiveExtension = "ZIP";
  n.config.TextFilePath = "C:\\";
  n.config.TextFileExtension = "TXT";
  n.cycle.core.NodeWorkPath = "C:\\";
  n.cycle.core.commandLine.NodeId = "1";
  n.cycle.core.FileSectionCode = 1;
  n.cycle.caller.ExpertMode = (mode & 1) != 0;
  n.cycle.library.MarkedFiles = (mode & 2) ? "GAME.ZIP\rTOOL.ZIP\r" : "";
  // Names a request took from the marked list; "AME.ZIP" is no whole name of the list.
  const std::string pending = (mode & 32) ? "AME.ZIP\rREADME.TXT\r" : "";
  n.cycle.library.PendingMarkedFiles = pending;
  f.dir.Write("FILES/GAME.ZIP", "g");
  f.port->QueueInput(input.Part());
  f.port->DropCarrierAt(f.At(2000));
  f.dir.Write("NFDN1.DET", input.Rest());
  const std::vector<std::string> request{"GAME.ZIP", "TOOL.ZIP", "README.TXT"};
  std::vector<std::string> edited = request;
  if (mode & 4) edited.resize(1 + (mode >> 6) % 3);

  bool markedMore = false;
  if (mode & 8) {
    morv::EditBatchRequest(n, edited);
  } else {
    markedMore = morv::RunAutoLogoffMenu(n, edited, (mode & 16) != 0) == morv::AutoLogoffChoice::MarkMore;
  }

  FUZZ_CHECK(KeptInOrder(edited, request));
  const std::string& marked = n.cycle.library.MarkedFiles;
  FUZZ_CHECK(marked.empty() || marked.back() == '\r');
  FUZZ_CHECK(marked.find("\r\r") == std::string::npos && (marked.empty() || marked[0] != '\r'));
  // Each name once; M)ark takes the pending names back into the whole list.
  const std::vector<std::string> names = morv::MarkedNames(marked);
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = i + 1; j < names.size(); ++j) FUZZ_CHECK(names[i] != names[j]);
  if (markedMore) {
    FUZZ_CHECK(n.cycle.library.PendingMarkedFiles.empty());
    for (const std::string& name : morv::MarkedNames(pending)) FUZZ_CHECK(morv::ListHasName(marked, name));
  }
  return 0;
}
