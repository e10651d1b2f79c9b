// The name checks of an upload against the sysop's lists, any list and any name:
// - BADEXTS (level, extension, help file a line): an upload name refused for a caller is
//   refused for every caller of a lower level; a refusal, and only a refusal, is logged as
//   an attempted bad upload; a line in front naming the extension above the caller's level
//   refuses it whatever follows.
// - HACK.COL (a forbidden name a line): an upload whose name is on the list's first line is
//   refused ("Invalid file name"), whatever the rest of the list and the caller's answers to
//   the correction question are; the upload dialogue ends.
#include <algorithm>
#include <string>
#include <vector>

#include "core/node.h"
#include "files/file_section.h"
#include "files/transfer_names.h"
#include "platform/text.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace {

// A board in a scratch directory (drive C:) with its lists in C:\HELP\ and C:\DIRS\.
struct Board : morv::TerminalFixture {
  morv::ScratchCallersLog log{node};
  const morv::ScratchDir& board() { return log.dir(); }

  Board() {
    morv::NodeConfig& c = node.config;
    c.DownloadPaths = {"C:\\FILES\\"};
    c.DownloadPathCount = 1;
    c.UploadPath = "C:\\UPLOAD";
    c.UploadDirFileName = "C:\\DIRS\\UPLOADS.DIR";
    c.FmsDirectoryName = "C:\\DIRS\\";
    c.DirExtension = "DIR";
    c.HelpFilePrefix = "C:\\HELP\\";
    c.DefaultArchiveExtension = "ZIP";
    c.DescriptionWidth = 45;
    c.KeyboardTimeout = 60;
    c.SysopSecurity = 100;
    c.UseDosFileCalls = -1;
    node.cycle.core.NodeWorkPath = "C:\\WORK\\";
    node.cycle.core.SessionStartTimer = clock->Now().SecondsSinceMidnight();
    node.cycle.core.SessionAllowedSeconds = 3600;
    node.cycle.caller.CallerSecurity = 50;
    node.cycle.caller.MainCountersTaken = true;
    node.cycle.caller.CallerName = "JANE CALLER";
    node.cycle.caller.DefaultProtocol = "N";
    node.cycle.caller.ExpertMode = true;
    node.cycle.terminal.PageLength = 0;
    for (const char* d : {"FILES", "UPLOAD", "DIRS", "WORK", "HELP"}) board().MakeDir(d);
    board().Write("DIRS/UPLOADS.DIR", "");
  }

  bool Logged(const std::string& text) {
    const std::vector<std::string> lines = log.Lines();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
};

// An upload name's check at a caller's level: Bad, Good or Device.
morv::TransferNameKind Check(const std::string& badExts, const std::string& name, int16_t level,
                             bool& logged) {
  Board b;
  b.board().Write("HELP/BADEXTS", badExts);
  b.node.cycle.caller.CallerSecurity = level;
  b.node.cycle.caller.ViolationText = "Upload ";
  const morv::TransferNameKind kind = morv::CheckTransferFileName(b.node, name);
  logged = b.Logged("Attempted bad upload ");
  return kind;
}

// Letters, digits and "_-": a name every check takes as a plain name.
std::string PlainName(std::string_view bytes, std::size_t most) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
  std::string name;
  for (char ch : bytes.substr(0, most)) name += kChars[static_cast<unsigned char>(ch) % (sizeof kChars - 1)];
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  const int16_t low = static_cast<int8_t>(input.Byte());
  const int16_t high = static_cast<int16_t>(low + input.Byte());

  if ((mode & 1) == 0) {
    const std::string name(input.Part());
    const std::string list(input.Rest());
    bool loggedLow = false, loggedHigh = false;
    const morv::TransferNameKind atLow = Check(list, name, low, loggedLow);
    const morv::TransferNameKind atHigh = Check(list, name, high, loggedHigh);
    if (atHigh == morv::TransferNameKind::Bad) FUZZ_CHECK(atLow == morv::TransferNameKind::Bad);
    if (atLow == morv::TransferNameKind::Good) FUZZ_CHECK(atHigh == morv::TransferNameKind::Good);
    if (loggedLow) FUZZ_CHECK(atLow == morv::TransferNameKind::Bad);
    if (loggedHigh) FUZZ_CHECK(atHigh == morv::TransferNameKind::Bad);

    // The extension refused in front, for a name of plain form.
    const std::string upper = morv::UpperCase(name);
    const std::size_t dot = upper.find('.');
    const std::string ext = dot == std::string::npos ? std::string() : upper.substr(dot + 1);
    const bool plain = !ext.empty() && std::all_of(ext.begin(), ext.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
    if (atLow == morv::TransferNameKind::Good && plain) {
      bool logged = false;
      FUZZ_CHECK(Check("200," + ext + ",NONE.HLP\r\n" + list, name, low, logged) == morv::TransferNameKind::Bad);
      FUZZ_CHECK(logged);
    }
    return 0;
  }

  // HACK.COL through the upload dialogue.
  std::string base = PlainName(input.Take(1 + input.Byte() % 8), 8);
  if (base.empty()) base = "A";
  const std::string name = base + (mode & 2 ? ".ZIP" : "");
  const std::string list(input.Part());
  Board b;
  b.board().Write("DIRS/HACK.COL", base + "\r\n" + list);
  if (mode & 4) b.board().Write("HELP/HACK.HLP", "No hacking tools here.\r\n");
  b.node.cycle.caller.CallerSecurity = low;
  // The answers come once the node waits at the correction question (a key typed ahead
  // may stop the help file, as it should).
  b.port->QueueInputAt(b.At(1000), input.Rest());
  morv::TerminalState& t = b.node.cycle.terminal;
  t.InputWords[1] = "U";
  t.InputWords[2] = name;
  t.WordIndex = 1;
  t.WordLimit = t.InputWordCount = 2;
  b.node.cycle.core.FileSectionCode = morv::FileCodeUpload;
  morv::RunFileSection(b.node);
  const std::string out = b.port->output();
  FUZZ_CHECK(out.find("Invalid file name <" + base + ".ZIP>") != std::string::npos);
  if (mode & 4) FUZZ_CHECK(out.find("No hacking tools here.") != std::string::npos);
  return 0;
}
