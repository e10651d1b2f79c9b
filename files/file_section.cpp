/*
 * Runs one file command per call: the sub-command arrives in FileSectionCode, and the same field
 * carries the result back. RunFileSection resets the listing state, then hands over to a directory
 * scan, a search or the transfer code. FileSectionError turns an error met on the way into a
 * result.
 */
#include "files/file_section.h"

#include "core/callers_log.h"
#include "core/error_handler.h"
#include "core/node.h"
#include "files/directory_files.h"
#include "files/directory_listing.h"
#include "platform/text.h"
#include "terminal/output.h"
#include "transfers/transfer_flow.h"

namespace morv {

void FileSectionError(Node& node, int marker, int error) {
  if (node.cycle.core.commandLine.DebugMode) {
    const std::string trace =
        "MORVSUB5 DEBUG Error Trap Entry ERL=" + IntegerText(marker) + " ERR=" + IntegerText(error);
    if (node.cycle.core.PrinterLogOn != 0) PrintLogLine(node, trace);
    else WriteLocalLine(node, trace, 1);
  }
  // Only this pairing is quiet: FileSectionCode keeps its value, so the section does not end as
  // trapped.
  if (marker == FileStepReadDirectoryLine && error == 53) {
    node.cycle.ErrorCode = 0;
    return;
  }
  const std::string report = LogUntrappedError(node, error, marker);
  SendLine(node, report);
  node.cycle.ErrorCode = 0;
  node.cycle.core.FileSectionCode = FileResultTrapped;
}

void RunFileSection(Node& node) {
  CoreState& core = node.cycle.core;
  LibraryState& library = node.cycle.library;
  // Saved first, because the field is about to be overwritten with the default result.
  const int16_t code = core.FileSectionCode;
  library.FileSubCommand = code;
  core.FileSectionCode = FileResultDone;
  library.DirectoryFileName.clear();
  library.CarryText.clear();
  library.HasPushedBackLine = false;
  library.EntryCounter = 1;
  // The numbered lists survive only into a download, which can then still use what an earlier
  // command left there.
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
  // A command that leaves the default result untouched also passes through here.
  if (core.FileSectionCode <= FileResultDone) SectionInputEnded(node);
}

int CountNewFiles(Node& node, std::string& directoryText) {
  const std::string key = DateKeyOf(node.cycle.caller.CallerLastOnText);
  // Without a usable last-on date nothing is searched, and directoryText stays as it was.
  if (key.empty()) return 0;
  return CountNewFmsFiles(node, key, directoryText);
}

}  // namespace morv
