// Any plain directory file, scanned in any mode with any pattern and any answers at its page
// prompts: the scan ends; what reaches the caller holds no control byte but line ends,
// backspaces, tabs (a description may hold them), colour sequences (a description's
// title-setting or other sequence never arrives) and the two bells of the node's own
// auto-logoff warning (an answer with "/G" shortens the next prompt's time-out); the numbered
// list holds one name for each numbered entry.
#include <algorithm>
#include <string>

#include "core/node.h"
#include "files/directory_listing.h"
#include "platform/text.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/terminal_fixture.h"

namespace {

// Every ESC starts a colour sequence: "[", digits and ";", "m".
bool OnlyColourSequences(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const unsigned char ch = static_cast<unsigned char>(out[i]);
    if (ch == 0x1b) {
      if (i + 1 >= out.size() || out[i + 1] != '[') return false;
      std::size_t j = i + 2;
      while (j < out.size() && (std::isdigit(static_cast<unsigned char>(out[j])) || out[j] == ';')) ++j;
      if (j >= out.size() || out[j] != 'm') return false;
      i = j;
      continue;
    }
    if (ch < 32 && ch != '\r' && ch != '\n' && ch != '\b' && ch != '\t') return false;
  }
  return true;
}

// The output less the bells around the auto-logoff warning: the node rings them itself.
std::string WithoutWarningBells(std::string out, const morv::TerminalState& t) {
  const std::string head = "\a\r\n" + t.EmphasisColor + "Auto-Logoff in ";
  const std::string tail = " seconds..." + t.NormalColor + "\r\n\a";
  for (std::size_t at = 0; (at = out.find(head, at)) != std::string::npos;) {
    const std::size_t end = out.find(tail, at + head.size());
    if (end == std::string::npos || end > at + head.size() + 8) {
      ++at;
      continue;
    }
    out.erase(end + tail.size() - 1, 1);
    out.erase(at, 1);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  morv::TerminalFixture f;
  morv::Node& n = f.node;
  morv::TerminalState& t = n.cycle.terminal;
  morv::LibraryState& library = n.cycle.library;
  n.config.FmsDirectoryName = "C:\\FILES\\";
  n.config.DirExtension = "DIR";
  n.config.DescriptionWidth = static_cast<int16_t>(1 + input.Byte() % 60);
  n.config.DownloadPaths = {"C:\\FILES\\", "C:\\UP\\"};
  n.config.DefaultArchiveExtension = "ZIP";
  n.config.CommandSecurity[19] = 100;  // below the download level: the scan, not a transfer
  n.cycle.caller.CallerSecurity = 10;
  n.cycle.caller.RightMargin = static_cast<int16_t>(20 + input.Byte() % 60);
  n.cycle.caller.ExpertMode = (mode & 8) != 0;
  t.PageLength = static_cast<int16_t>(input.Byte() % 8);
  library.DirectoryScanMode = static_cast<int16_t>(mode % 3);
  library.ScanPattern = morv::UpperCase(std::string(input.Part().substr(0, 30)));
  library.ScanWildcard = library.ScanPattern.find_first_of("*?") != std::string::npos;
  library.ExtendedDisplayOff = (mode & 4) != 0;
  f.port->QueueInput(input.Part());
  f.port->DropCarrierAt(f.At(2000));  // a caller who stops answering goes
  f.dir.Write("FILES/GAME.ZIP", "g");
  f.dir.Write("FILES/GEN.DIR", input.Rest());
  n.cycle.core.FileSectionCode = 1;

  morv::ScanDirectoryFile(n, "C:\\FILES\\GEN.DIR", (mode & 16) == 0);

  const int16_t result = n.cycle.core.FileSectionCode;
  FUZZ_CHECK(result == 1 || result == 2 || result == 4 || result == 6 || result == 7);
  FUZZ_CHECK(OnlyColourSequences(WithoutWarningBells(f.port->output(), t)));
  const auto numbered = std::count(library.NumberedNames.begin(), library.NumberedNames.end(), '\r');
  FUZZ_CHECK(library.EntryCounter >= 32000 || numbered == library.EntryCounter - 1);
  FUZZ_CHECK(library.CarryText.empty());
  return 0;
}
