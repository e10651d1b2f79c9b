/*
 * Takes an upload from the caller's description to its posted directory entries and time credit.
 * Before a transfer, DescribeUpload asks the questions and appends the answers to a list file as
 * six-line records. Afterwards CompleteUploadList reads the records back into the shared
 * TransferState and has CompleteOne test, rename, convert and describe each file that arrived.
 * WriteUploadEntries then posts the entries and updates the counters. When an extended description
 * was promised before the transfer, CompleteOne stops short of posting, so TakeExtendedDescription
 * and then WriteUploadEntries must follow while TransferState still holds that file.
 */
#include "transfers/upload_completion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "callers/logon_checks.h"
#include "callers/user_file.h"
#include "callers/user_record.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "core/time_accounting.h"
#include "doors/external_program.h"
#include "files/directory_listing.h"
#include "files/file_index.h"
#include "files/marking.h"
#include "files/transfer_names.h"
#include "messages/message_entry.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/input_text.h"
#include "terminal/output.h"
#include "terminal/smart_text.h"
#include "transfers/transfer_flow.h"

namespace morv {

namespace {

// Bounds the question loops, so a caller who keeps giving unusable answers can't hold the node in
// them.
constexpr int kMaxDialogueRounds = 20;
// Counts uploads, not lines: CompleteUploadList multiplies it by the six lines of a record, which
// gives a read limit of 1200 lines.
constexpr std::size_t kMaxListedUploads = 200;
constexpr std::size_t kMaxArchiveLines = 200;
constexpr char kUnavailable[] = " >>> Description Unavailable <<< ";

TransferState& Xfer(Node& node) { return node.cycle.library.transfer; }

bool AllDigits(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}
bool Stopped(Node& node) { return node.cycle.core.FileSectionCode > FileResultDone; }
// The node id goes into the work file names below, so nodes that share a work path still keep
// separate lists.
std::string Id(Node& node) { return node.cycle.core.commandLine.NodeId; }
std::string WorkName(Node& node, const std::string& stem) { return node.cycle.core.NodeWorkPath + stem; }
std::string ListName(Node& node) { return WorkName(node, "NFUP" + Id(node) + ".LST"); }
std::string PlainListName(Node& node) { return WorkName(node, "NFUP" + Id(node)); }
std::string DizName(Node& node) { return WorkName(node, "NODE" + Id(node) + "DIZ"); }
std::string CheckFileName(Node& node) { return WorkName(node, "VCHK" + node.cycle.core.commandLine.NodeText); }
std::string RecipientsName(Node& node) { return WorkName(node, "NWRK" + Id(node)); }

// A width of zero or less in the configuration means 45. The dialogue, the entry layout and the
// archive splitting all take the width from here, so their columns agree.
int Width(Node& node) { return node.config.DescriptionWidth > 0 ? node.config.DescriptionWidth : 45; }
bool NotBelow(Node& node, int level) { return node.cycle.caller.CallerSecurity >= level || node.cycle.caller.SysopFlag; }

// Returns an empty string when the name doesn't resolve or is a device, so callers have to allow
// for an empty path. Pass create as true for a name that need not exist yet, such as the target of
// a rename.
std::string HostPath(Node& node, const std::string& dosName, bool create) {
  ResolvedName r = NodeNames(node).Resolve(dosName, create ? DosNames::Purpose::Create : DosNames::Purpose::Existing);
  if (!r.ok() || r.isDevice()) return std::string();
  return r.hostPath;
}

// -1 stands for a missing or unresolvable file and 0 for an empty one. CompleteUploadList and
// ConvertUpload depend on that difference to tell whether a file is there at all.
Double FileLength(Node& node, const std::string& dosName) {
  const std::string host = HostPath(node, dosName, false);
  struct stat st {};
  if (host.empty() || ::stat(host.c_str(), &st) != 0) return -1;
  return static_cast<Double>(st.st_size);
}

// A missing file, a failed open and an empty file all give an empty list, and ErrorCode is cleared
// in each case. The read uses file number 2, so the caller must not have that number open for
// something else.
std::vector<std::string> ReadLines(Node& node, const std::string& name, std::size_t limit) {
  std::vector<std::string> lines;
  FileTable& files = NodeFiles(node);
  if (!FileExists(node, name) || files.Open(2, name, FileMode::Input) != 0) {
    node.cycle.ErrorCode = 0;
    return lines;
  }
  std::string line;
  while (lines.size() < limit && files.ReadLine(2, line) == 0) lines.push_back(line);
  files.Close(2);
  node.cycle.ErrorCode = 0;
  return lines;
}

// If the open fails the lines are dropped without notice, and clearing ErrorCode keeps the failure
// from reaching later steps.
void AppendLines(Node& node, const std::string& name, const std::vector<std::string>& lines) {
  OpenTextFile(node, 2, name, 1);
  if (node.cycle.ErrorCode == 0) {
    for (const std::string& l : lines) WriteTextLine(node, 2, l, false);
  }
  NodeFiles(node).Close(2);
  node.cycle.ErrorCode = 0;
}

// Drops the path. With true as the second argument the two parts are joined without a dot, whereas
// ConvertUpload splits with false and adds the dot itself.
std::string ShownNameOf(const std::string& fullName) {
  const FileSpec spec = SplitFileSpec(fullName, true);
  return spec.name + spec.extension;
}

// Cuts as well as fills, so the result is exactly width long: "ABC" at width 5 gets two blanks,
// and at width 2 becomes "AB".
std::string Pad(std::string s, std::size_t width) {
  if (s.size() > width) s.resize(width);
  s.resize(width, ' ');
  return s;
}

// Unlike Pad this never cuts, so an over-long value pushes the columns after it to the right.
// BuildDirectoryEntry caps the size of an FMS entry for that reason.
std::string RightJustify(const std::string& s, std::size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// ---- the dialogue -------------------------------------------------------------------------------

bool SysopOnly(const std::string& description) {
  // A leading slash of either kind marks the description as meant for the sysop. The mark stays in
  // the text, so the test still works after the description has been through the list file.
  return !description.empty() && (description[0] == '/' || description[0] == '\\');
}

bool InUploadDirectory(Node& node) {
  const std::string& open = node.cycle.library.OpenDirectoryName;
  return !open.empty() && UpperCase(open) == UpperCase(node.config.UploadDirFileName);
}

// The category question: a code, "***", or a directory file named by the answer.
void AskCategory(Node& node) {
  TransferState& x = Xfer(node);
  LibraryState& library = node.cycle.library;
  const NodeConfig& c = node.config;
  TerminalState& t = node.cycle.terminal;
  bool show = true;
  // If the rounds run out, the category keeps the value it had on entry, which is the default when
  // AfterDescription has preset it and otherwise empty.
  for (int round = 0; round < kMaxDialogueRounds; ++round) {
    if (show && !c.UploadCategoryFileName.empty() && FileExists(node, c.UploadCategoryFileName)) {
      ShowFile(node, c.UploadCategoryFileName, DisplayStyle::Stoppable);
    }
    show = false;
    if (node.gone()) return;
    node.cycle.OutputLine = "Upload best fits what category (D=default,H=help)";
    GetNextAnswer(node);
    if (node.gone()) return;
    const std::string answer = UpperCase(TrimBlanks(t.TypedLine));
    if (answer == "D") {
      x.UploadCategory = c.DefaultUploadCategory;
      return;
    }
    if (answer.empty() || answer == "H" || answer == "*" || answer == "?") {
      show = true;
      continue;
    }
    // The search starts at index 1, leaving entry 0 out, and stops at the shorter of the two
    // arrays because both are read with the same index.
    for (std::size_t i = 1; i < library.ChoiceCodes.size() && i < library.ChoiceCategories.size(); ++i) {
      if (UpperCase(TrimBlanks(library.ChoiceCodes[i])) != answer) continue;
      const std::string code = TrimBlanks(library.ChoiceCategories[i]);
      // A choice may stand for several categories, such as "5,7", or have none; neither can label
      // one file, so the search moves on. Three characters is also the width of the category
      // column in an FMS entry.
      if (!code.empty() && code.size() <= 3 && code.find(',') == std::string::npos) {
        x.UploadCategory = code;
        return;
      }
    }
    if (c.FmsDirectoryInUse == 0) {
      // Only a bare name that passes the name check may name a directory file.
      const int16_t count = node.cycle.caller.SecurityViolationCount;
      const std::string violation = node.cycle.caller.ViolationText;
      node.cycle.caller.ViolationText.clear();
      const bool bare = answer.find_first_of(".\\/:") == std::string::npos &&
                        CheckTransferFileName(node, answer) == TransferNameKind::Good;
      node.cycle.caller.SecurityViolationCount = count;
      node.cycle.caller.ViolationText = violation;
      const std::string dirFile = c.FmsDirectoryName + answer + "." + c.DirExtension;
      if (bare && FileExists(node, dirFile)) {
        x.UploadCategory = answer;
        // The directory file found here becomes the first target when WriteUploadEntries posts a
        // public entry.
        x.CategoryDirectory = dirFile;
        return;
      }
      std::string word = answer;
      if (bare && !c.UploadCategoryFileName.empty() && FindWordInListFile(node, c.UploadCategoryFileName, word)) {
        x.UploadCategory = answer;
        return;
      }
    }
    SendLine(node, "No such category " + answer);
  }
}

void AskAddressee(Node& node) {
  TransferState& x = Xfer(node);
  // Both AfterDescription and CompleteOne call this. A second call returns at once and leaves the
  // first answer standing.
  if (x.AddresseeAsked) return;
  x.AddresseeAsked = true;
  if (!NotBelow(node, node.config.PersonalUploadSecurity)) {
    x.UploadAddressee = "ALL";
    return;
  }
  // This call and the one with 2 below form a pair around message entry's question, so no return
  // may be placed between them.
  SaveRestoreAnswers(node, 1);
  {
    // Message entry's addressee question: a name, "ALL", or carbon copies into the NWRK file.
    AddresseeOptions options;
    options.allAllowed = true;
    x.UploadAddressee = AskAddressee(node, "", node.cycle.caller.CallerName, options).addressee;
  }
  SaveRestoreAnswers(node, 2);
  if (x.UploadAddressee.empty()) x.UploadAddressee = "ALL";
  // A personal upload is redirected into the personal path by replacing the directory part of
  // CurrentUploadName. This has to happen before the list record is written, because the record
  // carries the full name. An entry added without a transfer keeps its path, since its file is
  // already in place.
  if (x.UploadAddressee != "ALL" && !x.AddEntryWithoutTransfer && !node.config.PersonalUploadPath.empty()) {
    std::string path = node.config.PersonalUploadPath;
    if (path.back() != '\\' && path.back() != ':') path += "\\";
    x.CurrentUploadName = path + ShownNameOf(x.CurrentUploadName);
  }
}

// An empty addressee counts as public, so an upload whose addressee was never set is treated like
// one for "ALL".
bool Public(Node& node) { return UpperCase(Xfer(node).UploadAddressee) == "ALL" || Xfer(node).UploadAddressee.empty(); }

// Steps 9 to 13 after an accepted description.
void AfterDescription(Node& node, bool additional, bool before) {
  TransferState& x = Xfer(node);
  const NodeConfig& c = node.config;
  TerminalState& t = node.cycle.terminal;
  const bool marker = SysopOnly(x.UploadDescription);
  // Outside both cases the category is left as it was. DescribeUpload has just cleared it, so it
  // is then empty unless the category question fills it.
  const bool fmsOrUploadDir = c.FmsDirectoryInUse != 0 || InUploadDirectory(node);
  if (marker) {
    if (fmsOrUploadDir) x.UploadCategory = "***";
  } else if (fmsOrUploadDir) {
    x.UploadCategory = c.DefaultUploadCategory;
  }
  if (before || !x.AddresseeAsked) AskAddressee(node);
  if (node.gone()) return;
  // Asked after the addressee because the answer decides whether it applies: a personal entry
  // carries the recipient's name in the category field, and a sysop-only one already has its
  // category.
  if (!marker && NotBelow(node, c.CategoryQuestionSecurity) && Public(node)) AskCategory(node);
  if (node.gone()) return;
  if (before) {
    // Must come after the addressee and category questions, as the record stores both answers. In
    // a multi-file upload the dialogue ends here, without the extended description question.
    RecordUploadListEntry(node, x.CurrentUploadName);
    if (x.MultiFileUpload) return;
  }
  if (NotBelow(node, c.ExtendedDescriptionSecurity) && Public(node) && c.ExtendedDescriptionLines > 0 &&
      !additional && !x.ArchiveDescriptionUsed) {
    const bool yes = AskYesNo(node, "Add an extended description of " + ShownNameOf(x.CurrentUploadName) + " ([Y],N)", true, false);
    if (node.gone()) return;
    if (yes) {
      // Only sets the flag; the text itself is typed later in TakeExtendedDescription, once the
      // file is there.
      x.ExtendedDescriptionMode = true;
      if (before) {
        SendLine(node, t.HighlightColor[4] + " Description will be entered " + t.HighlightColor[2] + "AFTER" +
                           t.HighlightColor[4] + " the " + t.HighlightColor[2] + "UPLOAD" + t.HighlightColor[4] +
                           " is completed" + t.NormalColor);
        node.platform.clock->SleepMillis(2000);
      }
    }
  }
}

}  // namespace

// Asks for the one-line description and then runs the follow-up questions. False means the upload
// was given up, through ABORT before the transfer or by running out of rounds. A lost caller gives
// true, with fields filled in for the sysop, because losing the line is not a decision to cancel.
bool DescribeUpload(Node& node, const std::string& fullName, bool additional) {
  TransferState& x = Xfer(node);
  LibraryState& library = node.cycle.library;
  TerminalState& t = node.cycle.terminal;
  const bool before = !x.DescribeAfterUpload;
  const int w = Width(node);
  x.CurrentUploadName = fullName;
  x.UploadCreditGiven = false;
  library.UploadAbandoned = false;
  x.ArchiveDescriptionUsed = false;
  // When the description comes after the transfer, CompleteOne has already asked for the
  // addressee, so that answer must survive.
  if (before) x.UploadAddressee.clear();
  x.UploadCategory.clear();
  const std::string name = ShownNameOf(fullName);
  for (int round = 0; round < kMaxDialogueRounds; ++round) {
    SendLine(node, t.HighlightColor[9] + "Describe " + t.HighlightColor[10] + name + t.NormalColor);
    SendLine(node, std::string("(Begin with '") + "/" + "' if for SysOp only)." +
                       (before && !additional ? std::string("  Enter") + " ABORT " + "to cancel." : std::string()));
    // Columns are lined up with the two-character "? " prompt. "Min" is centred over the tenth
    // typed character. At width 45 the padding ends at column 45, so the middle letter of "Max"
    // and the closing bar of the ruler both fall in column 47, where the 45th typed character
    // lands.
    std::string minMax = Pad("          Min", static_cast<std::size_t>(w)) + "Max";
    std::string ruler = Pad(" |----+---1+0---+---2+0---+---3+0---+---4+0---+----|", static_cast<std::size_t>(w)) + "-|";
    SendLine(node, t.TextColor[1] + minMax + t.NormalColor);
    SendLine(node, t.HighlightColor[9] + ruler + t.NormalColor);
    node.cycle.OutputLine = t.TextColor[1] + "? ";
    t.WholeLineAnswer = true;  // the description is one answer, blanks and all
    GetNextAnswer(node);
    if (node.gone()) {
      x.UploadDescription = kUnavailable;
      x.UploadCategory = "***";
      x.UploadAddressee = "SYSOP";
      return true;
    }
    const std::string line = t.TypedLine;
    if (UpperCase(TrimBlanks(line)) == "ABORT") {
      // Once the file has arrived there is nothing left to cancel, so ABORT just brings the
      // question back.
      if (!before) continue;
      library.UploadAbandoned = true;
      return false;
    }
    // Catches a line whose first ten characters are blank, even if text follows them. A shorter
    // line of blanks doesn't match and falls to the length test below.
    if (line.compare(0, 10, std::string(10, ' ')) == 0) {
      SendLine(node, std::string("Blank Spaces ") + "ARE NOT" + " a Description!");
      continue;
    }
    // Blanks count towards the length since the line isn't trimmed. At width 45, 9 characters are
    // refused, 10 and 45 are accepted and 46 is refused.
    if (line.size() < 10 || line.size() > static_cast<std::size_t>(w)) {
      SendLine(node, std::string("10") + " chars min," + IntegerText(w) + " max");
      continue;
    }
    x.UploadDescription = line;
    AfterDescription(node, additional, before);
    if (node.gone()) {
      // Lost during the later questions: the file is kept for the sysop.
      if (x.UploadAddressee.empty()) x.UploadAddressee = "SYSOP";
      if (x.UploadCategory.empty()) x.UploadCategory = "***";
    }
    return true;
  }
  library.UploadAbandoned = true;
  return false;
}

void RecordUploadListEntry(Node& node, const std::string& fullName) {
  TransferState& x = Xfer(node);
  // CompleteUploadList picks these six lines out by position, so their order and number must
  // change in both places together. An empty field still has to take up its line, or the records
  // after it would shift.
  AppendLines(node, ListName(node), {fullName, ShownNameOf(fullName), x.UploadDescription, x.UploadCategory,
                                     x.UploadAddressee, x.CategoryDirectory});
  AppendLines(node, PlainListName(node), {fullName});
}

// ---- completion ---------------------------------------------------------------------------------

namespace {

std::string ExpandedUploaderPrefix(Node& node) {
  const std::string name = node.config.FmsDirectoryName + "WUW.DEF";
  std::vector<std::string> lines = ReadLines(node, name, 1);
  // With no WUW.DEF, or an empty one, the fixed wording is used. Otherwise its first line is the
  // text, after smart text expansion.
  if (lines.empty()) return "  Uploaded by:  ";
  std::string text = TrimBlanks(lines[0]);
  ExpandSmartText(node, text, false, false);
  return "  " + text + " ";
}

// The directory's first line decides both results. " TOP " needs a blank on each side, and "\FMS"
// must stand at the very start in capitals. Personal directories count as FMS whatever that line
// says.
bool IsFmsDirectory(Node& node, const std::string& dirFile, bool personal, bool& top) {
  top = false;
  std::vector<std::string> first = ReadLines(node, dirFile, 1);
  if (!first.empty()) top = first[0].find(" TOP ") != std::string::npos;
  if (personal || node.config.FmsDirectoryInUse != 0) return true;
  return !first.empty() && first[0].compare(0, 4, "\\FMS") == 0;
}

void WriteEntryTo(Node& node, const std::string& dirFile, bool personal, const std::string& categoryField) {
  TransferState& x = Xfer(node);
  const int w = Width(node);
  bool top = false;
  const bool fms = IsFmsDirectory(node, dirFile, personal, top);
  const int nameWidth = node.config.PersonalNameWidth > 0 ? node.config.PersonalNameWidth : 20;
  // The fixed columns before the description take 13 + 8 + 2 + 8 + 2 = 33 characters. A public
  // entry adds the description and a 3-character category: 45 + 36 = 81. A personal one adds the
  // padded name and a "*" instead: 45 + 20 + 34 = 99.
  const int recordLength = personal ? w + nameWidth + 34 : w + 36;
  const LocalTime now = node.platform.clock->Now();
  char date[16];
  std::snprintf(date, sizeof date, "%02d-%02d-%02d", now.month, now.day, now.year % 100);
  std::string uploadedBy;
  if (node.config.WriteUploaderLine != 0) uploadedBy = ExpandedUploaderPrefix(node) + node.cycle.caller.CallerName;
  const std::vector<std::string> lines =
      BuildDirectoryEntry(ShownNameOf(x.CurrentUploadName), x.UploadSize, date, x.UploadDescription, categoryField,
                          x.ExtendedLines, uploadedBy, fms, w, recordLength, top);
  // IsFmsDirectory and ExpandedUploaderPrefix read through file number 2, the number the entry is
  // written to, so both must be finished before this open. If the open fails, the entry is skipped
  // and the upload carries on.
  if (!OpenAppendLocked(node, dirFile)) {
    node.cycle.ErrorCode = 0;
    return;
  }
  for (const std::string& l : lines) WriteTextLine(node, 2, l, false);
  CloseAppendLocked(node);
  node.cycle.ErrorCode = 0;
}

// Runs a batch command, already a shell command line with its values quoted, as a child on
// the caller's line.
void RunBatch(Node& node, const std::string& command) {
  RunExternalProgram(node, command, CommandCodes::Prepared);
}

std::string BatchCommand(Node& node, const std::string& batch, const std::vector<std::string>& args) {
  // Two lines are enough to tell a one-line batch from a longer one, so the rest isn't read.
  const std::vector<std::string> lines = ReadLines(node, batch, 2);
  const std::string batchHost = HostPath(node, batch, false);
  if (lines.size() == 1) {
    // A one-line batch is the command itself; the file and the check file stand in for
    // %1 and %2, quoted.
    std::string command = TrimBlanks(lines[0]);
    // Stops at nine arguments, because a mark "%10" would already have been taken as "%1" followed
    // by "0".
    for (std::size_t i = 0; i < args.size() && i < 9; ++i) {
      const std::string mark = "%" + std::to_string(i + 1);
      for (std::size_t at = command.find(mark); at != std::string::npos; at = command.find(mark, at)) {
        const std::string q = ShellQuote(args[i]);
        command.replace(at, mark.size(), q);
        // Stepping past the inserted text matters when a value contains its own mark: searching it
        // again would replace without end.
        at += q.size();
      }
    }
    return command;
  }
  // A batch file of several lines is a shell script here.
  std::string command = "/bin/sh " + ShellQuote(batchHost);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  return command;
}

// The test batch: false when it condemned the file (deleted with its check file).
bool TestUpload(Node& node, const std::string& workName, const std::string& shown) {
  const NodeConfig& c = node.config;
  TerminalState& t = node.cycle.terminal;
  // The extension is taken from the final name, not from workName, which is the name the file was
  // received under.
  const FileSpec spec = SplitFileSpec(ShownNameOf(Xfer(node).CurrentUploadName), false);
  std::string batch = c.BatchPrefix + "TEST.BAT";
  // A general TEST.BAT comes first; failing that, the extension picks the batch, so a ZIP file
  // looks for the prefix followed by "TZIP.BAT". With neither present the upload passes untested.
  if (!FileExists(node, batch)) batch = c.BatchPrefix + "T" + spec.extension + ".BAT";
  if (!FileExists(node, batch)) return true;
  SendLineEnds(node, 1);
  SendLine(node, t.TextColor[4] + "Testing " + t.HighlightColor[6] + shown + t.TextColor[4] + "  Please Wait..." + t.NormalColor);
  const std::string check = CheckFileName(node);
  // A check file left by an earlier test must not condemn this upload.
  DeleteFileIfExists(node, check);
  node.cycle.ErrorCode = 0;
  const std::string checkHost = HostPath(node, check, true);
  RunBatch(node, BatchCommand(node, batch, {HostPath(node, workName, false), checkHost, c.PortName, spec.extension}));
  const Double verdict = FileLength(node, check);
  // The verdict is the size of the check file, not an exit code. A missing file (-1), an empty one
  // or one holding just a two-byte line end lets the upload pass; three bytes or more condemn it.
  if (verdict > 2) {
    SendLine(node, "Deleting BAD upload " + shown);
    WriteCallersLog(node, "Deleting BAD upload " + shown, LogKind::Untimed);
    DeleteFileIfExists(node, workName);
    DeleteFileIfExists(node, check);
    node.cycle.ErrorCode = 0;
    return false;
  }
  return true;
}

// The conversion batch: the file's name may become name part + the archive extension.
void ConvertUpload(Node& node) {
  TransferState& x = Xfer(node);
  const NodeConfig& c = node.config;
  const FileSpec spec = SplitFileSpec(x.CurrentUploadName, false);
  const std::string archive = c.DefaultArchiveExtension;
  // The batch name holds both extensions: LZH with a default of ZIP looks for the prefix followed
  // by "CLZHZIP.BAT". A file already in the default format is converted only if a batch such as
  // "CZIPZIP.BAT" exists.
  const std::string batch = c.BatchPrefix + "C" + spec.extension + archive + ".BAT";
  if (spec.extension.empty() || !FileExists(node, batch)) return;
  SendLine(node, std::string(spec.extension == archive ? "Re-" : "") + "Converting" + " upload to " + archive +
                     ".  Please wait...");
  std::string host = HostPath(node, x.CurrentUploadName, false);
  const std::size_t slash = host.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string(".") : host.substr(0, slash);
  const std::string command = BatchCommand(node, batch, {}) + " " + ShellQuote(spec.name) + " " + ShellQuote(Id(node));
  // Runs in the upload's own directory because the batch is given just the bare name part and the
  // node id, without a path.
  RunBatch(node, "cd " + ShellQuote(dir) + " && " + command);
  const std::string converted = spec.path + (spec.path.empty() || spec.path.back() == '\\' ? "" : "\\") + spec.name +
                                "." + archive;
  // Success is judged by the converted file being there. If it isn't, the upload keeps its old
  // name and size.
  if (FileLength(node, converted) >= 0) {
    // When source and result share a name, deleting the old file would delete the result.
    if (UpperCase(converted) != UpperCase(x.CurrentUploadName)) {
      const std::string oldHost = HostPath(node, x.CurrentUploadName, false);
      if (!oldHost.empty()) ::unlink(oldHost.c_str());
    }
    x.CurrentUploadName = converted;
    // The entry, the log line and the byte counters all use UploadSize, so it must follow the new
    // file.
    x.UploadSize = FileLength(node, converted);
  }
}

void ApplyArchiveDescription(Node& node) {
  TransferState& x = Xfer(node);
  const std::string diz = DizName(node);
  if (!Public(node) || !FileExists(node, diz)) {
    // The description file is removed on each path through here; left behind, it would be applied
    // to the next upload.
    DeleteFileIfExists(node, diz);
    node.cycle.ErrorCode = 0;
    return;
  }
  const std::vector<std::string> lines = ReadLines(node, diz, kMaxArchiveLines);
  DeleteFileIfExists(node, diz);
  node.cycle.ErrorCode = 0;
  x.ArchiveDescriptionUsed = true;
  x.ExtendedDescriptionMode = true;
  // A sysop-only description is not replaced by the archive's text. The flags above are already
  // set, so the extended description question is skipped as well.
  if (SysopOnly(x.UploadDescription)) return;
  // At width 45 the sum is 75 and the cap makes it 74; at width 40 the margin is 70.
  const int margin = std::min(Width(node) + 30, 74);
  std::string description;
  std::vector<std::string> extended;
  SplitArchiveDescription(lines, Width(node), margin, node.config.ExtendedDescriptionLines, description, extended);
  if (!description.empty()) x.UploadDescription = description;
  x.ExtendedLines = extended;
}

void CompleteOne(Node& node) {
  TransferState& x = Xfer(node);
  TerminalState& t = node.cycle.terminal;
  const std::string finalName = x.CurrentUploadName;
  const std::string receiveName = x.AddEntryWithoutTransfer ? finalName : UploadReceiveName(finalName);
  Double size = FileLength(node, receiveName);
  if (size < 0) size = 0;
  x.UploadSize = size;
  // A file of 0 or 1 bytes counts as no real upload. It gets its final name but no test, entry,
  // counters or credit.
  if (size < 2) {
    if (!x.AddEntryWithoutTransfer) std::rename(HostPath(node, receiveName, false).c_str(), HostPath(node, finalName, true).c_str());
    return;
  }
  if (!x.UploadCreditGiven) {
    // UploadStartSeconds has to come from the same monotonic clock. A transfer of 600 seconds with
    // a factor of 1.5 gives a base of 900 seconds.
    const Double seconds = static_cast<Double>(node.platform.clock->MonotonicMillis()) / 1000.0 - x.UploadStartSeconds;
    x.CreditBaseSeconds = seconds * node.config.UploadCreditFactor;
    x.UploadSeconds = seconds;
  }
  if (node.cycle.library.UploadAbandoned) return;
  if (!x.AddEntryWithoutTransfer) {
    if (!TestUpload(node, receiveName, ShownNameOf(finalName))) {
      x.ExtendedDescriptionMode = false;
      // Condemned makes both TakeExtendedDescription and WriteUploadEntries return at once, so
      // calling them later for this file does nothing.
      x.Condemned = true;
      return;
    }
    // Checked: the upload takes its name, over an old file of the same name.
    const std::string to = HostPath(node, finalName, true);
    if (to.empty() || std::rename(HostPath(node, receiveName, false).c_str(), to.c_str()) != 0) {
      WriteCallersLog(node, ShownNameOf(finalName) + " Aborted during Upload", LogKind::Untimed);
      return;
    }
    ConvertUpload(node);
  }
  if (SetShareable(node, x.CurrentUploadName) != 0) WriteLocalLine(node, "Error setting to shared", 1);
  // Has to run before the questions below, because a description found in the archive can replace
  // the one the caller would be asked to type.
  ApplyArchiveDescription(node);
  if (x.DescribeAfterUpload && !node.gone()) {
    AskAddressee(node);
    if (x.ArchiveDescriptionUsed && !SysopOnly(x.UploadDescription) && !x.UploadDescription.empty()) {
      AfterDescription(node, false, false);
    } else {
      const std::vector<std::string> keep = x.ExtendedLines;
      DescribeUpload(node, x.CurrentUploadName, false);
      if (x.ArchiveDescriptionUsed) x.ExtendedLines = keep;
    }
    if (x.ExtendedDescriptionMode && !x.ArchiveDescriptionUsed && !node.gone()) TakeExtendedDescription(node);
  } else if (x.ArchiveDescriptionUsed && !SysopOnly(x.UploadDescription)) {
    SendLine(node, t.EmphasisColor + "Using Description contained within archive." + t.NormalColor);
  }
  if (!x.DescribeAfterUpload && x.ExtendedDescriptionMode && !x.ArchiveDescriptionUsed) return;  // after the lines
  WriteUploadEntries(node);
}

}  // namespace

void CompleteUploadList(Node& node) {
  TransferState& x = Xfer(node);
  DeleteFileIfExists(node, PlainListName(node));
  node.cycle.ErrorCode = 0;
  const std::vector<std::string> lines = ReadLines(node, ListName(node), kMaxListedUploads * 6);
  // Steps by whole records and needs all six lines: with 13 lines it handles those at 0 and 6 and
  // leaves the odd last line alone.
  for (std::size_t i = 0; i + 5 < lines.size() + 0 && !Stopped(node); i += 6) {
    x.CurrentUploadName = lines[i];
    x.UploadDescription = lines[i + 2];
    x.UploadCategory = lines[i + 3];
    x.UploadAddressee = lines[i + 4];
    x.CategoryDirectory = lines[i + 5];
    x.ExtendedLines.clear();
    x.Condemned = false;
    const std::string receive = x.AddEntryWithoutTransfer ? x.CurrentUploadName : UploadReceiveName(x.CurrentUploadName);
    // No file under the receive name means the transfer didn't finish. That is logged, and the
    // loop goes on to the next record.
    if (FileLength(node, receive) < 0) {
      WriteCallersLog(node, lines[i + 1] + (node.cycle.library.BatchUploadActive ? " Aborted during Batch Upload" : " Aborted during Upload"),
                      LogKind::Untimed);
      x.ExtendedDescriptionMode = false;
      continue;
    }
    CompleteOne(node);
  }
  if (node.cycle.library.BatchUploadActive) {
    WriteCallersLog(node, "Batch Upload Completed at " + TimeOfDayText(node.platform.clock->Now()), LogKind::Untimed);
  }
  DeleteFileIfExists(node, ListName(node));
  node.cycle.ErrorCode = 0;
}

void TakeExtendedDescription(Node& node) {
  TransferState& x = Xfer(node);
  // The archive's own text or a condemned file makes typed lines pointless, so the editor isn't
  // started.
  if (x.ArchiveDescriptionUsed || x.Condemned) return;
  const int margin = std::min(Width(node) + 30, 74);
  // The line editor takes the lines under the description's own limits, restored after.
  MessageState& m = node.cycle.messages;
  CallerState& caller = node.cycle.caller;
  const int16_t savedLines = m.MaxMessageLines;
  const int16_t savedMargin = caller.RightMargin;
  // These settings belong to message entry and the caller, so no return may come between here and
  // the restore below.
  m.MaxMessageLines = static_cast<int16_t>(std::clamp<int>(node.config.ExtendedDescriptionLines, 0, 99));
  caller.RightMargin = static_cast<int16_t>(margin);
  EntryRequest request;
  request.kind = EntryRequest::Kind::Description;
  request.subject = "Extended Description for " + ShownNameOf(x.CurrentUploadName);
  request.descriptionFile = ShownNameOf(x.CurrentUploadName);
  request.descriptionText = x.UploadDescription;
  const int16_t code = RunMessageEntry(node, request);
  // A nonzero code from message entry discards what was typed. The lines are copied out before
  // MessageLines is cleared, which keeps them from showing up in a later message.
  x.ExtendedLines = code == 0 ? m.MessageLines : std::vector<std::string>();
  m.MessageLines.clear();
  m.MaxMessageLines = savedLines;
  caller.RightMargin = savedMargin;
  if (x.ExtendedLines.size() > static_cast<std::size_t>(std::max<int>(0, node.config.ExtendedDescriptionLines))) {
    x.ExtendedLines.resize(static_cast<std::size_t>(std::max<int>(0, node.config.ExtendedDescriptionLines)));
  }
}

void WriteUploadEntries(Node& node) {
  TransferState& x = Xfer(node);
  CallerState& caller = node.cycle.caller;
  TerminalState& t = node.cycle.terminal;
  const NodeConfig& c = node.config;
  if (x.Condemned || x.UploadSize < 2) return;
  const std::string shown = ShownNameOf(x.CurrentUploadName);
  int personalEntries = 0;
  if (FileExists(node, RecipientsName(node)) && !c.PersonalDirectoryName.empty()) {
    const int nameWidth = c.PersonalNameWidth > 0 ? c.PersonalNameWidth : 20;
    for (const std::string& line : ReadLines(node, RecipientsName(node), 100)) {
      // The part after the last comma is the recipient's user record number: "NAME,12" posts to
      // NAME and notifies record 12. Without a comma the entry is posted but nobody is notified.
      const std::size_t comma = line.rfind(',');
      const std::string name = TrimBlanks(comma == std::string::npos ? line : line.substr(0, comma));
      if (name.empty() || UpperCase(name) == "ALL") continue;
      // The trailing "*" tells BuildDirectoryEntry to keep this field whole instead of cutting it
      // to three characters.
      WriteEntryTo(node, c.PersonalDirectoryName, true, Pad(name, static_cast<std::size_t>(nameWidth)) + "*");
      if (comma != std::string::npos) {
        int32_t record = ToInteger<int32_t>(Val(line.substr(comma + 1)));
        NotifyPersonalUpload(node, record, user_flags::PersonalFileWaiting, "file");
      }
      WriteCallersLog(node, shown + " ^Uploaded^ to " + name, LogKind::TimedIfAllEvents);
      ++personalEntries;
    }
  }
  // Public directories are used when no personal entry was made, which includes a recipients file
  // that held nothing but "ALL" or blank lines.
  if (personalEntries == 0) {
    std::string category = x.UploadCategory;
    // A numeric category gets a leading blank, so "5" becomes " 5".
    if (!category.empty() && AllDigits(category)) category = " " + category;
    std::vector<std::string> targets;
    if (!x.CategoryDirectory.empty()) targets.push_back(x.CategoryDirectory);
    if (!c.ExtraUploadDirectory.empty()) targets.push_back(c.ExtraUploadDirectory);
    if (!c.UploadDirFileName.empty()) targets.push_back(c.UploadDirFileName);
    std::vector<std::string> done;
    for (const std::string& target : targets) {
      // The configured directories can be the same file. Comparing names without regard to case
      // keeps the upload from being listed twice there.
      if (std::find(done.begin(), done.end(), UpperCase(target)) != done.end()) continue;
      done.push_back(UpperCase(target));
      WriteEntryTo(node, target, false, category);
    }
  }
  WriteCallersLog(node, shown + " >> uploaded << " + " at " + TimeOfDayText(node.platform.clock->Now()) + " using " +
                            node.cycle.library.UsedProtocolCode + NumberText(static_cast<Single>(x.UploadSize)),
                  LogKind::Untimed);
  caller.CallerUploads = static_cast<int16_t>(caller.CallerUploads + 1);
  caller.CallerUploadBytes += static_cast<Single>(x.UploadSize);
  // The main board's counters too: the save of the main record takes them.
  if (caller.MainCountersTaken) {
    caller.MainCounters.Uploads = static_cast<int16_t>(caller.MainCounters.Uploads + 1);
    caller.MainCounters.UploadBytes += static_cast<Single>(x.UploadSize);
  }
  x.SessionUploadFiles += 1;
  x.SessionUploadBytes += x.UploadSize;
  node.cycle.core.StatsUploads += 1;
  PlayTune(node, 7);
  if (!x.UploadCreditGiven) {
    // Halves round to the even minute: 150 seconds is 2.5 and gives 2, 210 seconds is 3.5 and
    // gives 4.
    int minutes = static_cast<int>(RoundHalfEven(x.CreditBaseSeconds / 60.0));
    minutes = LimitExternalTime(node, minutes);
    if (minutes > 0) {
      // The logon moves later by the credit, but never past now: a logon later than now
      // reads as yesterday's, a whole day used. Credit beyond the time on goes to the
      // session's allowed time instead (kept as uncounted time, which a recount keeps).
      CoreState& core = node.cycle.core;
      const Double credit = Double(minutes) * 60.0;
      Double onSoFar = SessionSeconds(node);
      if (onSoFar < Double(0)) onSoFar = Double(0);
      // With a credit of 900 seconds and 600 seconds on so far, the logon moves by 600 and the
      // other 300 go to the allowed and uncounted time.
      const Double moved = credit < onSoFar ? credit : onSoFar;
      core.SessionStartTimer += moved;
      core.SessionAllowedSeconds += credit - moved;
      core.UncountedSeconds += credit - moved;
      // The caller is told the net gain, after the time the transfer itself took: 15 minutes of
      // credit for a 600-second upload is a gain of 5.0. A gain of one minute or less isn't
      // mentioned.
      const Double gain = (Double(minutes) * 60.0 - x.UploadSeconds) / 60.0;
      if (gain > 1) {
        const std::string text = " " + FixedText(gain, 1);
        SendLine(node, t.HighlightColor[4] + "Increased session time by" + t.HighlightColor[2] + text +
                           t.HighlightColor[4] + " minutes" + t.NormalColor);
      }
    }
    // Set even when no minutes came out, so a further call doesn't work out credit for the same
    // transfer again.
    x.UploadCreditGiven = true;
  }
  SendLine(node, t.HighlightColor[3] + "Thanks for the upload!" + t.NormalColor);
  x.ExtendedDescriptionMode = false;
}

// ---- entries and archive descriptions ------------------------------------------------------

std::vector<std::string> BuildDirectoryEntry(const std::string& shownName, Double size, const std::string& date,
                                             const std::string& description, const std::string& categoryField,
                                             const std::vector<std::string>& extended,
                                             const std::string& uploadedBy, bool fms, int width,
                                             int recordLength, bool top) {
  // FMS entries are fixed-length records, so the main, extended and uploader lines are each
  // brought to recordLength. Plain entries leave the description and extended lines at their
  // natural length. For FMS, recordLength must be at least 3, since the length less 3 is taken
  // unsigned.
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t length = static_cast<std::size_t>(recordLength);
  std::string sizeText = std::to_string(ToInteger<long long>(size));
  // Eight digits is all the size column holds; a larger number would shift the date and
  // description in a fixed record.
  if (fms && size > 99999999) sizeText = "99999999";
  std::string main = Pad(shownName, 13) + RightJustify(sizeText, 8) + "  " + date + "  ";
  if (fms) {
    std::string category = categoryField;
    if (category.empty() || category.back() != '*') category = Pad(category, 3);
    main += Pad(description, w) + category;
    main = Pad(main, length);
  } else {
    main += description;
  }
  std::vector<std::string> ext;
  for (const std::string& raw : extended) {
    const std::string line = TrimBlanks(raw);
    if (line.empty()) continue;
    // The closing "  ." takes the last three characters of the record: at length 81 the text is
    // padded or cut to 78. Blank lines are dropped before this.
    ext.push_back(fms ? Pad("  " + line, length - 3) + "  ." : "  " + line);
  }
  std::string by;
  if (!uploadedBy.empty()) by = fms ? Pad(uploadedBy, length - 3) + "  ." : Pad(uploadedBy, w + 33) + "  .";
  std::vector<std::string> lines;
  // Without TOP the group is written upside down, so reading the file from its end backwards gives
  // the main line first, then the extended lines in order, then the uploader.
  if (fms && !top) {
    if (!by.empty()) lines.push_back(by);
    for (auto it = ext.rbegin(); it != ext.rend(); ++it) lines.push_back(*it);
    lines.push_back(main);
  } else {
    lines.push_back(main);
    for (const std::string& l : ext) lines.push_back(l);
    if (!by.empty()) lines.push_back(by);
  }
  return lines;
}

void SplitArchiveDescription(const std::vector<std::string>& lines, int width, int margin, int maxLines,
                             std::string& description, std::vector<std::string>& extended) {
  auto clean = [](const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
      // Control characters and codes above 125 vanish without leaving a blank, so a tab between
      // two words joins them.
      if (c < 32 || c > 125) continue;
      if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
      out += static_cast<char>(c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
  };
  const std::size_t w = static_cast<std::size_t>(std::max(width, 1));
  std::size_t next = 0;
  std::string text;
  // Collects lines until the description's width is filled, passing over blank ones. Whatever is
  // still unread goes to the extended text.
  while (next < lines.size() && (text.empty() || text.size() < w)) {
    const std::string l = clean(lines[next++]);
    if (l.empty()) continue;
    text += text.empty() ? l : " " + l;
  }
  std::string rest;
  if (text.size() > w) {
    // A blank at position w itself is a valid place to cut, as the text before it is exactly w
    // long. With no blank, or one right after the first character, the text is cut hard at w.
    std::size_t cut = text.rfind(' ', w);
    if (cut == std::string::npos || cut < 2) cut = w;
    rest = TrimBlanks(text.substr(cut));
    text = TrimBlanks(text.substr(0, cut));
  }
  description = text;
  std::vector<std::string> joined;
  const std::size_t m = static_cast<std::size_t>(std::max(margin, 20));
  auto add = [&](const std::string& l) {
    if (l.empty()) return;
    // Short lines are run together while the previous one is more than 10 characters under the
    // margin: at 74, a line of 63 takes the next one on and a line of 64 doesn't. The result may
    // exceed the margin, which is why the wrap below is needed.
    if (!joined.empty() && joined.back().size() + 10 < m) joined.back() += " " + l;
    else joined.push_back(l);
  };
  // The overflow of the description goes in first, so the extended text continues where the
  // description broke off.
  add(clean(rest));
  for (; next < lines.size(); ++next) add(clean(lines[next]));
  // Re-wrapped to the margin.
  extended.clear();
  for (const std::string& l : joined) {
    std::string left = l;
    while (left.size() > m) {
      std::size_t cut = left.rfind(' ', m);
      // The cut is never zero, so each pass shortens the remainder and the loop ends even for a
      // single word longer than the margin.
      if (cut == std::string::npos || cut == 0) cut = m;
      extended.push_back(TrimBlanks(left.substr(0, cut)));
      left = TrimBlanks(left.substr(cut));
    }
    if (!left.empty()) extended.push_back(left);
  }
  // A limit of zero or less leaves no extended lines at all; the description is unaffected.
  if (extended.size() > static_cast<std::size_t>(std::max(maxLines, 0))) extended.resize(static_cast<std::size_t>(std::max(maxLines, 0)));
}

}  // namespace morv
