/*
 * Finds archives by name and types the listing of their contents to the caller. ViewArchive takes
 * the words of a command one by one and hands each to ViewWord, which loops until the word leads
 * to an archive, is dropped or ends the command. A batch file or the built-in lister then makes
 * the listing, and TypeListing shows it from ArchiveListFile. The steps share state in the node:
 * WorkFileName holds the archive to view, CheckResult answers a search, and ViolationText tells a
 * refused file from a missing one. ErrorCode is cleared after probes whose failure is tolerated.
 */
#include "files/archive_view.h"

#include <algorithm>
#include <cctype>

#include "callers/security.h"
#include "callers/status_line.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/shared_steps.h"
#include "doors/external_program.h"
#include "files/archive_lister.h"
#include "files/directory_listing.h"
#include "files/file_index.h"
#include "files/marking.h"
#include "files/protected_files.h"
#include "files/transfer_names.h"
#include "platform/child_process.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/output.h"

namespace morv {

namespace {

// Doubles as a marker: ViewWord puts it in ViolationText before a search, and a different text
// afterwards means that the protected-files check refused the name.
constexpr const char* kViolation = "View ARC";

// Viewed also covers an archive no viewer handles, since the word is dealt with. ViewArchive goes
// on to the next word after Viewed and Dropped alike; EndCommand stops the whole command.
enum class WordOutcome { Viewed, Dropped, EndCommand };

// The empty test is needed because all_of is true for an empty range.
bool IsNumber(const std::string& word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char ch) {
    return std::isdigit(ch) != 0;
  });
}

// The host path of one of the board's files, for an outside program (the DOS name itself
// when it leads nowhere).
std::string HostPath(Node& node, const std::string& dosName) {
  const ResolvedName resolved = NodeNames(node).Resolve(dosName, DosNames::Purpose::Create);
  if (!resolved.ok() || resolved.isDevice() || resolved.hostPath.empty()) return dosName;
  return resolved.hostPath;
}

// The viewer batch file for the extension: VIEW.BAT (or its graphics variant), else
// V + extension + .BAT; empty when the sysop provides neither.
std::string ViewerBatch(Node& node, const std::string& extension) {
  const std::string& prefix = node.config.BatchPrefix;
  std::string batch = prefix + "VIEW.BAT";
  ChooseDisplayFile(node, batch, true);
  node.cycle.ErrorCode = 0;
  if (node.cycle.CheckResult != 0) return batch;
  batch = prefix + "V" + extension + ".BAT";
  if (!extension.empty() && FileExists(node, batch)) return batch;
  node.cycle.ErrorCode = 0;
  return "";
}

void TypeListing(Node& node, int16_t firstWord) {
  int16_t abortCounter = firstWord;
  TypeTextFile(node, node.cycle.core.ArchiveListFile, abortCounter, false);
  node.cycle.ErrorCode = 0;
}

// Runs the sysop's viewer on the archive in WorkFileName into the list file.
void RunOutsideViewer(Node& node, const std::string& batch, const std::string& extension) {
  TerminalState& t = node.cycle.terminal;
  const CoreState& core = node.cycle.core;
  const std::string& port = node.config.PortName;
  // The last character of the port name, so COM2 gives "2". The test for an empty name also keeps
  // size() - 1 from wrapping round.
  const std::string digit = core.LocalSession || port.empty() ? "0" : port.substr(port.size() - 1);
  t.MacroVariables[3] = digit;

  FileTable& files = NodeFiles(node);
  std::string first;
  std::string second;
  bool onlyLine = false;
  // True when a first line can be read and a second cannot. A batch that cannot be opened or holds
  // no line leaves it false and goes to the shell branch.
  if (files.Open(2, batch, FileMode::Input) == 0 && files.ReadLine(2, first) == 0)
    onlyLine = files.ReadLine(2, second) != 0;
  files.Close(2);
  node.cycle.ErrorCode = 0;

  // A viewer that writes nothing must not show the listing left from the view before.
  DeleteFileIfExists(node, core.ArchiveListFile);
  node.cycle.ErrorCode = 0;
  // The outside program runs on this host: it is given host paths, each one quoted word.
  const std::string archive = HostPath(node, t.WorkFileName);
  const std::string list = HostPath(node, core.ArchiveListFile);
  if (onlyLine) {
    // The single line is a command template: [1] stands for the archive, [2] for the list file and
    // [3] for the port digit set above.
    t.MacroVariables[1] = archive;
    t.MacroVariables[2] = list;
    RunExternalProgram(node, first, CommandCodes::Templates);
  } else {
    // A longer batch runs as a shell script with the positional arguments archive, list file,
    // extension, node id and port digit. Each is quoted, so blanks or shell characters in a name
    // stay inside one argument.
    const std::string command = "/bin/sh " + ShellQuote(HostPath(node, batch)) + " " +
                                ShellQuote(archive) + " " + ShellQuote(list) + " " +
                                ShellQuote(extension) + " " +
                                ShellQuote(core.commandLine.NodeId) + " " + ShellQuote(digit);
    RunExternalProgram(node, command, CommandCodes::Prepared);
  }
}

// The not-found question; false when the word is dropped (no answer, or the caller went).
bool AskCorrectName(Node& node, const std::string& typed, std::string& word) {
  const TerminalState& t = node.cycle.terminal;
  const std::string text = UpperCase(typed) + " not found!";
  WriteCallersLog(node, text, LogKind::Untimed);
  node.cycle.OutputLine = t.HighlightColor[9] + text + t.HighlightColor[6] +
                          " Type correct filename " + t.TextColor[4] +
                          node.cycle.caller.CallerFirstName + " ([ENTER] quits)" + t.NormalColor;
  AskLine(node);
  if (node.gone()) return false;
  std::string answer = TrimBlanks(node.cycle.terminal.TypedLine);
  const std::size_t blank = answer.find(' ');
  // Only the first word of the answer counts: "sample other" becomes "sample". The caller's word
  // is overwritten only when something is left.
  if (blank != std::string::npos) answer.resize(blank);
  if (answer.empty()) return false;
  word = answer;
  return true;
}

// Takes the word by value because each round may replace it. On return hadPath describes the last
// name tried, which ViewArchive uses to decide whether to ask again.
WordOutcome ViewWord(Node& node, std::string word, int16_t firstWord, bool& hadPath) {
  const NodeConfig& c = node.config;
  CallerState& caller = node.cycle.caller;
  TerminalState& t = node.cycle.terminal;
  LibraryState& library = node.cycle.library;
  // Each round is one answer of the caller's: bounded by the caller's patience and time.
  for (;;) {
    if (node.gone()) return WordOutcome::EndCommand;
    // Kept before a listing number, upper case or default extension changes the word, so that the
    // not-found question quotes what the caller entered.
    const std::string typed = word;
    // Converting at most six digits keeps stol and the cast to int in range. Zero is not taken as
    // a listing number and stays a name.
    if (IsNumber(word) && std::stol(word.substr(0, 6)) != 0) {
      const std::string named = NumberedName(node, static_cast<int>(std::stol(word.substr(0, 6))));
      if (!named.empty()) word = named;
    }
    word = UpperCase(word);
    FileSpec spec = SplitFileSpec(word, false);
    if (spec.extension.empty() && !c.DefaultArchiveExtension.empty()) {
      word += "." + c.DefaultArchiveExtension;
      // Split again so that the added extension is seen below: "sample" with default ZIP becomes
      // SAMPLE.ZIP, and the viewer is chosen by ZIP.
      spec = SplitFileSpec(word, false);
    }
    hadPath = !spec.path.empty();
    const std::string requested = spec.name + (spec.extension.empty() ? "" : "." + spec.extension);
    t.WorkFileName = word;

    // A name with a path is checked by its name part: the path is the sysop's alone.
    const TransferNameKind kind = CheckTransferFileName(node, requested);
    bool found = false;
    bool refused = false;
    if (kind == TransferNameKind::Good) {
      caller.ViolationText = kViolation;
      if (hadPath) {
        // For anyone but the sysop found stays false, so a path gets the ordinary not-found
        // question whether or not the file exists.
        if (caller.SysopFlag && FileExists(node, word)) {
          found = true;
          bool badFormat = false;
          const std::string& list = c.ProtectedFilesListName;
          if (!list.empty() && !FileExists(node, list)) {
            WriteCallersLog(node, "Missing file " + list, LogKind::Untimed);
          } else if (!CheckProtectedFile(node, caller.ViolationText, word, &badFormat)) {
            refused = true;
          }
          if (badFormat) WriteCallersLog(node, list + " Bad format!", LogKind::Untimed);
        }
        node.cycle.ErrorCode = 0;
      } else {
        const int count = static_cast<int>(c.DownloadPaths.size());
        // The last download path is searched for the sysop only: of two paths other callers get
        // one. The max keeps an empty list at 0 instead of -1.
        const int paths = caller.SysopFlag ? count : std::max(count - 1, 0);
        std::string located = word;
        LocateDownloadFile(node, located, c.DownloadPaths, paths, true, "D");
        if (node.gone()) return WordOutcome::EndCommand;
        found = node.cycle.CheckResult != 0;
        // The protected-files check of the search refused it (and changed the violation).
        refused = !found && caller.ViolationText != kViolation;
        // The personal directory is a second try, made only for a name that was neither found nor
        // refused in the download paths.
        if (!found && !refused && library.PersonalDirectory && !c.PersonalUploadPath.empty()) {
          located = word;
          LocateDownloadFile(node, located, {c.PersonalUploadPath}, 1, false, "P");
          found = node.cycle.CheckResult != 0;
          refused = !found && caller.ViolationText != kViolation;
        }
        if (found) t.WorkFileName = located;
      }
      if (node.gone()) return WordOutcome::EndCommand;
    }
    if (kind == TransferNameKind::Device || refused) {
      // A refusal records the file name after the marker text; a device name is recorded under the
      // plain text.
      caller.ViolationText = refused ? std::string(kViolation) + " " + word : kViolation;
      RecordSecurityViolation(node);
      // A refused file ends the command, while a device name, unless it led to a lock-out, falls
      // through to the not-found question.
      if (node.gone() || caller.LockOutPending || refused) return WordOutcome::EndCommand;
    }
    if (!found) {
      if (!AskCorrectName(node, typed, word))
        return node.gone() ? WordOutcome::EndCommand : WordOutcome::Dropped;
      continue;
    }

    const std::string batch = ViewerBatch(node, spec.extension);
    if (!batch.empty()) {
      RunOutsideViewer(node, batch, spec.extension);
    } else if (spec.extension.size() != 3 ||
               std::string(".ARC.PAK.ZIP.LZH.").find("." + spec.extension + ".") ==
                   std::string::npos) {
      SendLine(node, "View not implemented");
      return WordOutcome::Viewed;
    } else {
      SendLine(node, requested + " has these files");
      RunArchiveLister(node);
    }
    if (node.gone()) return WordOutcome::EndCommand;
    TypeListing(node, firstWord);
    return node.gone() ? WordOutcome::EndCommand : WordOutcome::Viewed;
  }
}

}  // namespace

void ViewArchive(Node& node) {
  TerminalState& t = node.cycle.terminal;
  LibraryState& library = node.cycle.library;
  // Each round asks the caller again: bounded by the caller.
  for (;;) {
    if (node.gone()) return;
    // The hint appears only when no words are stacked, that is, when the caller is about to be
    // asked for a name.
    if (t.WordLimit <= t.WordIndex && !node.config.DefaultArchiveExtension.empty())
      SendLine(node, "Default extension is " + node.config.DefaultArchiveExtension);
    ShowStatusLine(node);
    std::string answer = "V";
    AskFileCommand(node, "V", answer, true, "file", library.MarkedFiles, library.PersonalDirectory);
    if (node.gone() || answer.empty()) return;
    node.cycle.caller.ViolationText = kViolation;
    const int16_t firstWord = t.WordIndex;
    const int capacity = static_cast<int>(t.InputWords.size()) - 1;
    int viewed = 0;
    bool lastHadPath = false;
    for (int i = t.WordIndex; i <= t.WordLimit && i <= capacity; ++i) {
      SplitFileNameList(node, library.MarkedFiles, i, false);
      // Tested again because the loop condition was checked before the split, which works on the
      // same stacked words.
      if (i > t.WordLimit) break;
      const std::string word = t.InputWords[static_cast<std::size_t>(i)];
      if (TrimBlanks(word).empty()) continue;
      ++viewed;
      const WordOutcome outcome = ViewWord(node, word, firstWord, lastHadPath);
      if (outcome == WordOutcome::EndCommand || node.gone()) return;
    }
    // Marks the stacked words as used up, so the next round starts with a fresh question.
    if (t.WordLimit > t.WordIndex) t.WordIndex = t.WordLimit;
    // Only a single name without a path leads to another question. Several names, no name at all,
    // or a path end the command.
    if (viewed != 1 || lastHadPath) return;
  }
}

}  // namespace morv
