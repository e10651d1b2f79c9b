/*
 * Turns a caller's directory request into listings, and what the caller picks in them into marks
 * or downloads. A request is a row of stacked words; ListRequestWords passes them one by one to
 * ListDirectoryWord, which shows a menu, runs an FMS listing or sends a plain file through
 * ScanDirectoryFile and ShowListingLine. Searches and new-file scans first set the pattern and
 * mode in LibraryState, which also holds the wrapped rest of a line and the numbered names.
 * Prompts read into the same words as the request, so these are saved and restored around
 * listings. A FileSectionCode above FileResultDone ends the request at every level.
 */
#include "files/directory_listing.h"

#include <algorithm>

#include "callers/security.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/shared_steps.h"
#include "core/time_accounting.h"
#include "files/cdrom.h"
#include "files/directory_files.h"
#include "files/download_request.h"
#include "files/file_index.h"
#include "files/marking.h"
#include "files/system_files.h"
#include "files/transfer_names.h"
#include "files/file_section.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/caller_text.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "transfers/transfer_flow.h"

namespace morv {

namespace {

// ListDirectoryWord looks at the first line of a file through this number before ScanDirectoryFile
// opens it again, so it has to be closed in between. Whatever runs from a page stop must leave the
// number alone, because the scan reads on through it.
constexpr int TextFileNumber = 14;
// Bounds the words handled in one request, which can grow while it is being worked through.
constexpr int MaxRequestWords = 255;

TerminalState& Term(Node& node) { return node.cycle.terminal; }

// An empty word is no number, and neither is one with a sign. The cast to unsigned char keeps
// isdigit within its defined range for bytes above 127.
bool IsNumberWord(const std::string& word) {
  return !word.empty() && std::all_of(word.begin(), word.end(),
                                      [](unsigned char ch) { return std::isdigit(ch) != 0; });
}

// The library section has a download level of its own; a caller whose level equals the required
// one may download.
bool MayDownload(Node& node) {
  const bool inLibrary = node.cycle.core.SectionNumber == 6;
  return node.cycle.caller.CallerSecurity >= node.config.CommandSecurity[inLibrary ? 41 : 19];
}

// The request words around a listing: its prompts read the caller's answers into the same
// words, and none of the request may answer them.
struct KeptAnswers {
  explicit KeptAnswers(TerminalState& term)
      : t(term), words(term.InputWords), index(term.WordIndex), limit(term.WordLimit),
        count(term.InputWordCount), maxWords(term.MaxWords) {
    // With the limit at 0 the next prompt finds no stacked word and waits for the caller. Nothing
    // is put back by itself: the exits that end the whole request leave without Restore.
    t.WordLimit = 0;
  }
  void Restore() {
    t.InputWords = words;
    t.WordIndex = index;
    t.WordLimit = limit;
    t.InputWordCount = count;
    t.MaxWords = maxWords;
  }
  TerminalState& t;
  std::vector<std::string> words;
  int16_t index, limit, count, maxWords;
};

}  // namespace

// Expects the chosen files as stacked words from WordIndex to WordLimit and does nothing when
// there are none.
void DownloadChosenFiles(Node& node) {
  TerminalState& t = Term(node);
  if (t.WordIndex < 1 || t.WordLimit < t.WordIndex || node.gone()) return;
  // A listing may have been stopped to make the choice, and that stop must not carry over into the
  // transfer.
  t.OutputStopped = false;
  RunTransferEntry(node, FileCodeDownloadWords);
  // The words are used up; left in place they would answer the next prompt.
  t.WordLimit = 0;
  if (!node.gone() && CallerGone(node)) node.cycle.core.FileSectionCode = FileResultCarrierLost;
  else SectionInputEnded(node);
}

// Changes nothing and returns false while the caller is there. Otherwise it turns the way the
// input ended into a section code, so callers can return at once on true.
bool SectionInputEnded(Node& node) {
  if (!node.gone()) return false;
  node.cycle.core.FileSectionCode =
      node.cycle.ModeWord == -1 ? FileResultCarrierLost : FileResultInputEnded;
  // Time up also arrives with ModeWord at -1. It is told from a lost carrier by the caller still
  // being connected with no minutes left, and replaces the code set just before.
  if (node.cycle.ModeWord == -1 && node.cycle.core.MinutesLeft < 1 && !CallerGone(node))
    node.cycle.core.FileSectionCode = FileResultTimeUp;
  return true;
}

// Keeps the names in the order shown, each ended by CR, so that NumberedName can turn a number
// typed at a prompt back into a name. EntryCounter and NumberedNames have to be reset together or
// the numbers would point at other names.
void NumberListingEntry(Node& node, const std::string& line, int32_t record, std::string& prefix) {
  LibraryState& library = node.cycle.library;
  std::string name = line.substr(0, line.find(' '));
  // The listing may colour the name; the colour sequences are no part of it.
  for (std::size_t esc; (esc = name.find('\x1b')) != std::string::npos;) {
    // A sequence without its closing m takes the rest of the name with it, which also lets the
    // loop end.
    const std::size_t end = name.find('m', esc);
    name.erase(esc, end == std::string::npos ? std::string::npos : end - esc + 1);
  }
  // The mark in front of an entry that asks for a level is no part of the file name. It is looked
  // for after the colours are gone, as one of them could stand before it.
  if (!name.empty() && name[0] == '=') name.erase(0, 1);
  library.NumberedNames += UpperCase(name) + "\r";
  if (library.PersonalDirectory) {
    // Record numbers go in slots of five characters without a separator: record 42 is stored as
    // three blanks and 42.
    std::string number = std::to_string(record);
    if (number.size() < 5) number.insert(0, 5 - number.size(), ' ');
    library.NumberedRecords += number.substr(0, 5);
  }
  std::string counter = std::to_string(library.EntryCounter) + ".";
  // Six columns, as in "7." and four blanks, match the six blanks ShowListingLine puts before an
  // entry without a number.
  counter.resize(std::max<std::size_t>(counter.size(), 6), ' ');
  prefix = Term(node).HighlightColor[10] + counter + Term(node).NormalColor;
  if (library.EntryCounter < 32000) ++library.EntryCounter;
}

// Steps over n - 1 CRs. In "A.ZIP\rB.ZIP\r" number 2 starts at 6 and ends before the CR at 11,
// giving B.ZIP; number 3 starts at 12, the end of the list, and gives an empty name, as do 0 and
// negative numbers.
std::string NumberedName(Node& node, int n) {
  const std::string& list = node.cycle.library.NumberedNames;
  std::size_t at = 0;
  for (int i = 1; i < n; ++i) {
    at = list.find('\r', at);
    if (at == std::string::npos) return "";
    ++at;
  }
  if (n < 1 || at >= list.size()) return "";
  const std::size_t cr = list.find('\r', at);
  return list.substr(at, cr - at);
}

void ShowListingLine(Node& node, std::string line, int32_t record, bool) {
  LibraryState& library = node.cycle.library;
  TerminalState& t = Term(node);
  line = FilterColourText(line);
  const bool continuation = !line.empty() && line[0] == ' ';
  if (continuation && !library.CarryText.empty()) {
    // Keep the words apart where the wrap took the blank between them.
    const std::string rest = line.substr(1);
    const bool apart = library.CarryText.back() == ' ' || rest.empty() || rest[0] == ' ';
    // The rest of the wrapped line is joined in front of the continuation: "big" carried over and
    // " maps inside" read give "  big maps inside". The joined line is then wrapped again.
    line = "  " + library.CarryText + (apart ? "" : " ") + rest;
    library.CarryText.clear();
  } else if (!library.CarryText.empty()) {
    // The rest of the entry above comes before the next entry.
    SendLine(node, "        " + library.CarryText);
    library.CarryText.clear();
  }
  // The wrap works on OutputLine and puts what does not fit into CarryText, so the old rest has to
  // be used up before this point.
  node.cycle.OutputLine = line;
  WrapOutputLine(node, library.CarryText);
  line = node.cycle.OutputLine;
  std::string prefix;
  // Non-stop output numbers nothing and adds no names; the blanks only keep the columns in line. A
  // continuation gets neither.
  if (!continuation && !t.NonStopOutput) NumberListingEntry(node, line, record, prefix);
  else if (!continuation) prefix = "      ";
  // Colouring comes after the wrap and the numbering, so both work on the line before the colours
  // are added.
  FormatDirectoryLine(node, line, "");
  SendLine(node, prefix + line);
  library.LastEntryShown = true;
}

void ShowScanStatus(Node& node, const std::string& name) {
  LibraryState& library = node.cycle.library;
  std::string text = "Scanning Directory " + name;
  if (!library.ScanPattern.empty()) text += " for " + library.ScanPattern;
  SendLine(node, text);
  // A jump that finds its line takes the pattern back from this copy.
  library.SavedScanPattern = library.ScanPattern;
}

// Shows a file line by line, filtered by the scan mode, with a stop at each full page. Without
// statusLine the mode counts as 0 and lines go out without numbers.
void ScanDirectoryFile(Node& node, const std::string& name, bool statusLine) {
  LibraryState& library = node.cycle.library;
  TerminalState& t = Term(node);
  CoreState& core = node.cycle.core;
  if (statusLine) {
    PauseForMore(node, "", false, true, false);
    if (SectionInputEnded(node) || t.OutputStopped) return;
  }
  FileTable& files = NodeFiles(node);
  if (files.Open(TextFileNumber, name, FileMode::Input) != 0) {
    node.cycle.ErrorCode = 0;
    WriteCallersLog(node, "Missing File " + name, LogKind::Untimed);
    SendLine(node, "Missing File " + name + ". Please tell SysOp");
    return;
  }
  // The prompts at page stops overwrite the words of the request, and ListRequestWords still needs
  // those that follow. They are put back at the end of the scan, which is why the loop is left by
  // break and not by return.
  const int16_t keptIndex = t.WordIndex;
  const int16_t keptLimit = t.WordLimit;
  const std::vector<std::string> keptWords = t.InputWords;
  t.WordLimit = 0;
  // Read once for the whole file, so a change to DirectoryScanMode during the scan does not alter
  // the filter here.
  const int mode = statusLine ? library.DirectoryScanMode : 0;
  bool entryShown = false;
  for (int lines = 0; lines < 1000000; ++lines) {
    if (node.cycle.ModeWord == -1 && !core.LocalSession) break;
    std::string line;
    // A line set aside for a wrapped rest comes before the next one from the file. It has already
    // been cut and trimmed.
    if (library.HasPushedBackLine) {
      line = library.PushedBackLine;
      library.HasPushedBackLine = false;
    } else {
      int err = 0;
      do {
        err = files.ReadLine(TextFileNumber, line);
      } while (err == 0 && !line.empty() && line[0] == '|');
      if (err == 62) break;  // the end of the file
      if (err != 0) {
        FileSectionError(node, FileStepReadDirectoryLine, err);
        break;
      }
      // Text from the first bar on is not shown.
      const std::size_t bar = line.find('|');
      if (bar != std::string::npos) line.resize(bar);
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    // Trailing blanks are gone by now, so a line of blanks only is empty here and does not count
    // as a continuation.
    const bool continuation = !line.empty() && line[0] == ' ';
    if (!library.CarryText.empty() && !continuation) {
      // The next entry has already been read while the rest of the last one is still unshown. The
      // entry is set aside, the rest goes out first, and the next round takes the entry up again.
      library.PushedBackLine = line;
      library.HasPushedBackLine = true;
      line = "  " + library.CarryText;
      library.CarryText.clear();
      SendLine(node, "      " + line);
      continue;
    }
    if (continuation) {
      // A continuation follows its entry: it is dropped when that entry was filtered out and when
      // extended descriptions are off.
      if (library.ExtendedDisplayOff || !entryShown) continue;
    } else if (mode != 0 || t.JumpPending) {
      bool match = false;
      if (t.JumpPending) {
        // A pending jump is tested before the scan mode and replaces its filter until the text is
        // found.
        match = UpperCase(line).find(t.JumpText) != std::string::npos;
      } else if (mode == 2 && library.ScanWildcard) {
        // Only the name up to the first blank is compared, so a line without a blank cannot match
        // a wildcard.
        const std::size_t blank = line.find(' ');
        match = blank != std::string::npos && MatchWildcardName(library.ScanPattern, line.substr(0, blank));
      } else if (mode == 2) {
        match = UpperCase(line).find(library.ScanPattern) != std::string::npos;
      } else {
        // The date: "/" from column 9 within the first 32 columns, else "-".
        const std::string head = line.substr(0, std::min<std::size_t>(line.size(), 32));
        // Starting at index 8 passes over a dash within the first eight characters of a name such
        // as MY-GAME. In "GAME.ZIP        1234  01-02-26" the first dash is at 24, the date starts
        // at 22 and its key is 20260102. A line without a digit before the mark has no date and
        // does not match.
        std::size_t at = head.find('/', 8);
        if (at == std::string::npos) at = head.find('-', 8);
        if (at != std::string::npos && at >= 2 && std::isdigit(static_cast<unsigned char>(line[at - 1])) &&
            at >= 2) {
          std::string date = line.substr(at - 2, 8);
          std::replace(date.begin(), date.end(), '/', '-');
          const std::string key = DateKeyOf(date);
          // Keys have the same length, so comparing them as text compares the dates, and an entry
          // of the very date passes.
          match = !key.empty() && !(key < library.ScanPattern);
        }
      }
      // Cleared before the line is rejected, so the continuations below a rejected entry are
      // dropped with it.
      entryShown = false;
      if (!match) continue;
      if (t.JumpPending) {
        t.JumpPending = false;
        library.ScanPattern = library.SavedScanPattern;
        library.DirectoryScanMode = library.SavedScanMode;
      }
    }
    if (!continuation) entryShown = true;
    if (statusLine && (continuation || (!line.empty() && line[0] != '*' && line[0] != '\\'))) {
      ShowListingLine(node, line, 0);
    } else {
      SendLine(node, FilterColourText(line));
    }
    if (node.gone()) break;
    if (t.OutputStopped) break;
    if (t.PageLength > 0 && t.LinesOnPage >= t.PageLength && !t.NonStopOutput) {
      int16_t abort = 0;
      PauseForMore(node, ",D)nld,M)ark", false, false, abort, false);
      if (node.gone()) break;
      if (t.OutputStopped || abort == 32000) break;
      std::string first = t.InputWordCount > 0 && t.WordIndex >= 1 ? UpperCase(t.InputWords[t.WordIndex]) : "";
      // The numbers start again after a page once they have passed 99. M, D, V or a number may
      // refer to entries just shown, so the names are kept until that answer has been handled.
      if (first != "M" && first != "D" && first != "V" && !IsNumberWord(first) && library.EntryCounter > 99) {
        library.NumberedNames.clear();
        library.EntryCounter = 1;
      }
      if (first == "M" || IsNumberWord(first) || first == "D") {
        const bool download = MayDownload(node);
        AskFileCommand(node, download ? "DM" : "M", first, true, "#'s or file", library.MarkedFiles, false);
        if (node.gone() || core.FileSectionCode > FileResultDone) break;
        if (first == "D" && download && t.InputWordCount > 0) {
          // The download runs now; the listing then goes on where it stopped.
          DownloadChosenFiles(node);
          if (node.gone() || core.FileSectionCode > FileResultDone) break;
        }
        // Words left over from the answer would otherwise answer the next page stop.
        t.WordLimit = 0;
      } else if (first == "J" && t.JumpPending) {
        // The pattern and mode are put aside until the jump has found its line.
        library.SavedScanPattern = library.ScanPattern;
        library.SavedScanMode = library.DirectoryScanMode;
      }
    }
  }
  files.Close(TextFileNumber);
  node.cycle.ErrorCode = 0;
  // The rest of a wrapped last entry is not lost at the end of the file.
  if (!library.CarryText.empty() && !node.gone() && !t.OutputStopped)
    SendLine(node, "        " + library.CarryText);
  // Cleared also when the caller stopped the listing, so the rest does not turn up in the next
  // directory.
  library.CarryText.clear();
  t.InputWordCount = 0;
  t.InputWords = keptWords;
  t.WordIndex = keptIndex;
  t.WordLimit = keptLimit;
  if (!node.gone() && CallerGone(node)) core.FileSectionCode = FileResultCarrierLost;
  else SectionInputEnded(node);
}

// These settings belong to one directory. Left set, the free downloads or extra time of a personal
// directory would apply to the next one as well.
void ResetDirectoryFlags(Node& node) {
  LibraryState& library = node.cycle.library;
  library.ListOnlyDirectory = false;
  library.DirectoryTimeExtra = 0;
  library.FreeDownload = false;
  library.PersonalDirectory = false;
}

// Does nothing while more words are to come. Otherwise L shows the last plain directory again and
// returns to the question, and any other answer is handled once. The count of 100 bounds the
// repeats.
void PromptEndOfList(Node& node, bool moreWords) {
  LibraryState& library = node.cycle.library;
  TerminalState& t = Term(node);
  if (moreWords) return;
  ResetDirectoryFlags(node);
  // The answer is the caller's own, not a directory word still stacked from the request
  // (every word of which has been listed by now).
  t.WordIndex = 0;
  t.WordLimit = 0;
  for (int again = 0; again < 100; ++again) {
    node.cycle.OutputLine = "End list.  L)ist, M)ark, D)nld, [Q]uit";
    ReadCommandWords(node);
    if (SectionInputEnded(node) || t.InputWordCount < 1) return;
    std::string first = UpperCase(t.InputWords[t.WordIndex]);
    if (first == "L" && !library.LastDirectoryWord.empty()) {
      // Set as if ALL had been expanded already, so the repeat cannot add words to the request.
      bool all = true;
      ListDirectoryWord(node, library.LastDirectoryWord, all, false);
      if (node.cycle.core.FileSectionCode > 1) return;
      continue;
    }
    // A word longer than one letter (not a number) names files to download.
    const bool names = first.size() > 1 && !IsNumberWord(first);
    const bool download = MayDownload(node);
    std::string said = first;
    AskFileCommand(node, download ? "MD" : "M", said, true, "#'s or file", library.MarkedFiles, false);
    if (SectionInputEnded(node) || node.cycle.core.FileSectionCode > FileResultDone) return;
    // A bare file name counts like D: README.TXT has more than one character and is no number. A
    // number alone goes to AskFileCommand but starts no download from here.
    if (download && t.InputWordCount > 0 && (said == "D" || names)) DownloadChosenFiles(node);
    t.WordIndex = 0;
    t.WordLimit = 0;
    return;
  }
}

// True means go on with the next word, also when this one was not found; false ends the request.
// The order of the tests decides what a word means: settings and the master directory come before
// the choices, and files on disk come last.
bool ListDirectoryWord(Node& node, const std::string& rawWord, bool& allExpanded, bool inAllRun) {
  LibraryState& library = node.cycle.library;
  CallerState& caller = node.cycle.caller;
  CoreState& core = node.cycle.core;
  const NodeConfig& c = node.config;
  const std::string word = UpperCase(rawWord);
  const bool inLibrary = core.SectionNumber == 6;
  const std::string dirPath = inLibrary ? c.LibraryDirectoryPrefix : c.FmsDirectoryName;
  const std::string ext = inLibrary ? c.LibraryDirExtension : c.DirExtension;
  auto notFound = [&] {
    // During an ALL run a listed directory without a file is passed over silently.
    if (!inAllRun) SendLine(node, "Directory " + word + " not found!");
    return true;
  };
  // A directory word is a bare name, since the extension is added here.
  if (word.find('.') != std::string::npos) return notFound();
  if (word == "E+" || word == "E-" || word == "E") {
    library.ExtendedDisplayOff = word == "E-" ? true : word == "E+" ? false : !library.ExtendedDisplayOff;
    return true;
  }
  caller.ViolationText = "List Dir. ";
  if (!c.MasterDirectoryName.empty() && word == UpperCase(c.MasterDirectoryName)) {
    ShowDisplayFile(node, dirPath + word + "." + ext, DisplayStyle::Stoppable);
    return !SectionInputEnded(node);
  }
  // The one pattern is handed on as a date or as a search text, according to the mode; the other
  // stays empty.
  const std::string dateKey = library.DirectoryScanMode == 1 ? library.ScanPattern : "";
  const std::string search = library.DirectoryScanMode == 2 ? library.ScanPattern : "";
  {
    // An FMS choice: the listing, then the download of what the caller chose there, as long
    // as the caller chooses.
    KeptAnswers kept(Term(node));
    bool listed = false;
    for (int pass = 0; pass < 100; ++pass) {
      bool chosen = false;
      // Returns false in the first pass when the word is no choice. listed then stays false, and
      // the word goes on to the tests below with the answers restored.
      if (!StartDirectoryListing(node, word, search, dateKey, chosen)) break;
      listed = true;
      if (chosen && core.FileSectionCode <= FileResultDone) DownloadChosenFiles(node);
      HandleTimeUp(node);
      if (node.gone()) {
        SectionInputEnded(node);
        return false;
      }
      if (!chosen || core.FileSectionCode > FileResultDone) break;
    }
    kept.Restore();
    if (listed) return core.FileSectionCode <= 1;
  }
  const std::string upload = UpperCase(SplitFileSpec(c.UploadDirFileName, true).name);
  const bool isUpload = !upload.empty() && word == upload;
  if (isUpload && caller.CallerSecurity < c.LastDownloadPathSecurity) {
    SendLine(node, "Listing of Upload Directory Available to SysOp Only");
    return true;
  }
  if (word == "ALL" || word == "A") {
    // Adds the directories to the end of the words and leaves the listing to the loop in
    // ListRequestWords. A second ALL in the same request adds nothing.
    if (!allExpanded) {
      allExpanded = true;
      BuildAllDirectoriesList(node);
    }
    return true;
  }
  const TransferNameKind kind = CheckTransferFileName(node, word);
  if (kind == TransferNameKind::Bad) return notFound();
  // Set ahead of IsSystemFile, which is passed the node and not the name.
  core.CommandWord = word;
  if (kind == TransferNameKind::Device || IsSystemFile(node, true) == IsASystemFile) {
    caller.ViolationText = "List Dir. " + word;
    RecordSecurityViolation(node);
    // Once recording the violation has led to a lockout the request ends. Until then the caller
    // sees the same answer as for a directory that does not exist.
    if (caller.LockOutPending != 0) {
      core.FileSectionCode = FileResultViolation;
      return false;
    }
    return notFound();
  }
  std::string file = (isUpload ? c.UploadDirectoryPrefix : dirPath) + word + "." + ext;
  if (isUpload && c.UploadDirectoryPrefix.empty()) file = dirPath + word + "." + ext;
  bool exists = FileExists(node, file);
  // A missing directory file may be replaced by a menu of the same name, and only then by a file
  // with the alternate extension.
  if (!exists) {
    const std::string menu = dirPath + word + ".MNU";
    if (FileExists(node, menu)) {
      ShowDisplayFile(node, menu, DisplayStyle::Stoppable);
      return !SectionInputEnded(node);
    }
    if (!c.AlternateDirExtension.empty()) {
      file = dirPath + word + "." + c.AlternateDirExtension;
      exists = FileExists(node, file);
    }
  }
  node.cycle.ErrorCode = 0;
  if (!exists) return notFound();
  // A file that begins "\FMS" is an FMS directory.
  FileTable& files = NodeFiles(node);
  std::string first;
  if (files.Open(TextFileNumber, file, FileMode::Input) == 0) files.ReadLine(TextFileNumber, first);
  files.Close(TextFileNumber);
  node.cycle.ErrorCode = 0;
  if (first.rfind("\\FMS", 0) == 0) {
    KeptAnswers kept(Term(node));
    for (int pass = 0; pass < 100; ++pass) {
      // Set again in every pass because it is cleared after the listing; an empty name would open
      // the default FMS directory.
      library.DirectoryFileName = file;
      AskMoreYesNo(node, false);
      const bool chosen = RunFileListing(node, "", search, dateKey);
      library.DirectoryFileName.clear();
      if (SectionInputEnded(node) || core.FileSectionCode > 1) return false;
      if (!chosen) break;
      DownloadChosenFiles(node);
      if (node.gone() || core.FileSectionCode > 1) return false;
    }
    kept.Restore();
    return true;
  }
  // Set only on this path, which is how ListRequestWords knows that a plain directory was listed.
  library.LastDirectoryWord = word;
  ShowScanStatus(node, word);
  ScanDirectoryFile(node, file, true);
  return core.FileSectionCode <= 1 && !node.gone();
}

namespace {

// The words of a request from the current one on, each resolved and listed.
void ListRequestWords(Node& node, bool allowPersonal) {
  TerminalState& t = Term(node);
  LibraryState& library = node.cycle.library;
  bool allExpanded = false;
  // The end-of-list question follows a plain directory listed to its end (not the master
  // directory, an FMS listing, or a listing the caller stopped).
  bool askAtEnd = false;
  const int start = t.WordIndex;
  ExpandDirectoryRequest(node, start);
  int listed = 0;
  // The limit is read anew each round because ALL appends words while the loop runs.
  for (int i = start; i <= t.WordLimit && listed < MaxRequestWords; ++i, ++listed) {
    if (i < 1 || i >= static_cast<int>(t.InputWords.size())) break;
    const std::string word = UpperCase(t.InputWords[static_cast<std::size_t>(i)]);
    if (word.empty()) continue;
    if (word == "P" && allowPersonal) {
      ListPersonalFiles(node);
      if (node.cycle.core.FileSectionCode > 1) return;
      askAtEnd = false;
      continue;
    }
    const int16_t limitBefore = t.WordLimit;
    const bool inAllRun = allExpanded && i > start;
    const bool setting = word == "ALL" || word == "A" || word == "E" || word == "E+" || word == "E-";
    const std::string lastBefore = library.LastDirectoryWord;
    // Emptied before the call, so that a word found in it afterwards comes from this round.
    library.LastDirectoryWord.clear();
    if (!ListDirectoryWord(node, word, allExpanded, inAllRun)) return;
    if (node.cycle.core.FileSectionCode > 1 || node.gone()) return;
    if (setting) {
      // A setting lists nothing, so it keeps the earlier directory and the decision about the end
      // question: after GEN E+ the question still comes, and L there repeats GEN.
      library.LastDirectoryWord = lastBefore;
    } else {
      askAtEnd = !library.LastDirectoryWord.empty() && !t.OutputStopped;
      if (library.LastDirectoryWord.empty()) library.LastDirectoryWord = lastBefore;
    }
    // The words just appended have not been through the expansion done before the loop.
    if (t.WordLimit > limitBefore) ExpandDirectoryRequest(node, limitBefore + 1);
    // A stop ends one directory; the next word is still listed.
    if (t.OutputStopped) t.OutputStopped = false;
  }
  if (askAtEnd) PromptEndOfList(node, false);
  else ResetDirectoryFlags(node);
}

}  // namespace

void ListDirectories(Node& node) {
  LibraryState& library = node.cycle.library;
  TerminalState& t = Term(node);
  // The menu is left out when more words are stacked, since they already answer it, and for expert
  // callers.
  const bool stacked = t.WordLimit > t.WordIndex;
  library.ScanPattern.clear();
  library.DirectoryScanMode = 0;
  library.ExtendedDisplayOff = false;
  if (!AskDirectoryDisplayOption(node, !stacked && !node.cycle.caller.ExpertMode)) {
    SectionInputEnded(node);
    return;
  }
  ListRequestWords(node, true);
}

// P is not accepted in a scan, so the question is asked again, at most 20 times.
void ScanChosenDirectories(Node& node) {
  TerminalState& t = Term(node);
  for (int tries = 0; tries < 20; ++tries) {
    const bool stacked = t.WordLimit > t.WordIndex;
    if (!AskDirectoryDisplayOption(node, !stacked && !node.cycle.caller.ExpertMode)) {
      SectionInputEnded(node);
      return;
    }
    if (UpperCase(t.InputWords[t.WordIndex]) == "P") continue;
    break;
  }
  ListRequestWords(node, false);
}

void SearchDirectories(Node& node) {
  LibraryState& library = node.cycle.library;
  TerminalState& t = Term(node);
  library.DirectoryScanMode = 2;
  node.cycle.OutputLine = t.HighlightColor[1] + "Search string or filename (wildcards OK), [ENTER]" +
                          t.HighlightColor[2] + " quits)" + t.NormalColor;
  ReadCommandWords(node);
  if (SectionInputEnded(node) || t.InputWordCount < 1) return;
  std::string pattern = TrimBlanks(t.InputWords[t.WordIndex]);
  if (pattern.empty()) return;
  if (pattern.size() > 30) {
    SendLine(node, "Search String Too Long! (Max. 30 chrs)");
    return;
  }
  library.ScanWildcard = pattern.find_first_of("*?") != std::string::npos;
  pattern = UpperCase(pattern);
  // A trailing star would otherwise cover the name only: T* becomes T*.*, while GAME.* and *.ZIP
  // stay as they are.
  if (pattern.back() == '*' && (pattern.size() < 2 || pattern.substr(pattern.size() - 2) != ".*"))
    pattern += ".*";
  library.ScanPattern = pattern;
  ScanChosenDirectories(node);
}

void AskNewFilesDate(Node& node) {
  LibraryState& library = node.cycle.library;
  TerminalState& t = Term(node);
  library.DirectoryScanMode = 1;
  library.ScanWildcard = false;
  const std::string last = node.cycle.caller.CallerLastOnText;
  const std::string lastKey = DateKeyOf(last);
  // Takes the digits around the separators: "01-01-26 10:00" is shown as 010126.
  const std::string shown = last.size() >= 8 ? last.substr(0, 2) + last.substr(3, 2) + last.substr(6, 2) : "";
  for (int tries = 0; tries < 20; ++tries) {
    node.cycle.OutputLine = "Files on/after MMDDYY, [S]ince = " + shown;
    ReadCommandWords(node);
    if (SectionInputEnded(node)) return;
    const std::string answer = t.InputWordCount < 1 ? "" : UpperCase(TrimBlanks(t.InputWords[t.WordIndex]));
    if (answer.empty() || answer == "S") {
      // Without a usable last call the earliest key that DateKeyOf can give is used, so every
      // entry with a date passes.
      library.ScanPattern = lastKey.empty() ? "19800101" : lastKey;
      break;
    }
    if (answer.size() == 6 && IsNumberWord(answer)) {
      // The six digits get their dashes back: 123199 becomes 12-31-99 and then 19991231. Digits
      // that form no date bring the question again.
      const std::string key = DateKeyOf(answer.substr(0, 2) + "-" + answer.substr(2, 2) + "-" + answer.substr(4, 2));
      if (!key.empty()) {
        library.ScanPattern = key;
        break;
      }
    }
  }
  if (library.ScanPattern.empty()) return;
  ScanChosenDirectories(node);
}

void ListPersonalFiles(Node& node) {
  LibraryState& library = node.cycle.library;
  const NodeConfig& c = node.config;
  TerminalState& t = Term(node);
  if (c.PersonalFilesEnabled < 1 || c.PersonalNameWidth < 1) return;
  // These flags stay set through the listing and the downloads and are cleared at the normal end
  // below.
  library.PersonalDirectory = true;
  library.FreeDownload = true;
  library.ListOnlyDirectory = true;
  library.DirectoryTimeExtra = 60;
  node.cycle.caller.PersonalFileWaiting = false;
  if (node.cycle.caller.SysopFlag == 0) {
    const std::string pers = c.TextFilePath + "PERS." + c.TextFileExtension;
    if (FileExists(node, pers)) {
      const bool nonStop = t.NonStopOutput;
      // The text is shown without page stops, and the caller's own setting is put back afterwards.
      t.NonStopOutput = true;
      ShowDisplayFile(node, pers, DisplayStyle::Stoppable);
      t.NonStopOutput = nonStop;
      if (SectionInputEnded(node)) return;
    }
    node.cycle.ErrorCode = 0;
  }
  // The list again after each download of what the caller chose in it.
  for (int pass = 0; pass < 100; ++pass) {
    AskMoreYesNo(node, false);
    const bool chosen = RunFileListing(node, "P", "", "");
    if (SectionInputEnded(node) || node.cycle.core.FileSectionCode > FileResultDone) return;
    if (!chosen || t.OutputStopped) break;
    // Set for the download alone; while it is set, names that are not in the caller's personal
    // files are left out.
    library.PersonalDownload = true;
    DownloadChosenFiles(node);
    library.PersonalDownload = false;
    if (node.gone() || node.cycle.core.FileSectionCode > FileResultDone) return;
  }
  ResetDirectoryFlags(node);
}

void MarkFromWildList(Node& node) {
  LibraryState& library = node.cycle.library;
  std::string picked;
  MarkWildcardMatches(node, picked);
  DeleteFileIfExists(node, WildcardMatchFileName(node));
  // The picked names have to be in MarkedFiles before the merge, which is given only the node.
  library.MarkedFiles += picked;
  MergeIntoMarkedList(node);
}

void ClearFileWorkFiles(Node& node) {
  const std::string batch = BatchDownloadListName(node);
  DeleteFileIfExists(node, batch);
  DeleteFileIfExists(node, batch + ".DET");
  DeleteFileIfExists(node, WildcardMatchFileName(node));
  ClearCdRomWorkFiles(node);
  // Errors from the deletions, such as a file that was not there, are not passed on.
  node.cycle.ErrorCode = 0;
}

}  // namespace morv
