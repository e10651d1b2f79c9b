#include "files/file_section.h"

#include "core/error_handler.h"
#include "core/node.h"
#include "files/directory_files.h"
#include "files/directory_listing.h"
#include "platform/text.h"
#include "terminal/output.h"
#include "transfers/transfer_flow.h"

namespace morv {

void RunFileSection(Node& node) {
  CoreState& core = node.cycle.core;
  LibraryState& library = node.cycle.library;
  const int16_t code = core.FileSectionCode;
  library.FileSubCommand = code;
  core.FileSectionCode = FileResultDone;
  library.DirectoryFileName.clear();
  library.CarryText.clear();
  library.HasPushedBackLine = false;
  library.EntryCounter = 1;
  if (code != FileCodeDownload) {
    library.NumberedNames.clear();
    library.NumberedRecords.clear();
  }
  if (node.gone()) {
    SectionInputEnded(node);
    return;
  }
  switch (code) {
    case FileCodeDisplay:
      ScanDirectoryFile(node, node.cycle.terminal.WorkFileName, false);
      break;
    case FileCodeList:
      ListDirectories(node);
      break;
    case FileCodeSearch:
      SearchDirectories(node);
      break;
    case FileCodePersonal:
      ListPersonalFiles(node);
      break;
    case FileCodeNewFiles:
      AskNewFilesDate(node);
      break;
    default:
      RunTransferEntry(node, code);
      break;
  }
  node.cycle.terminal.OutputStopped = false;
  if (core.FileSectionCode <= FileResultDone) SectionInputEnded(node);
}

int CountNewFiles(Node& node, std::string& directoryText) {
  const std::string key = DateKeyOf(node.cycle.caller.CallerLastOnText);
  if (key.empty()) return 0;
  return CountNewFmsFiles(node, key, directoryText);
}

}  // namespace morv
