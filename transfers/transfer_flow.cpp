#include "transfers/transfer_flow.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "callers/logon_checks.h"
#include "callers/security.h"
#include "core/callers_log.h"
#include "core/main_commands.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/time_accounting.h"
#include "files/cdrom.h"
#include "files/directory_files.h"
#include "files/directory_listing.h"
#include "files/download_request.h"
#include "files/library_disks.h"
#include "files/file_index.h"
#include "files/marking.h"
#include "files/system_files.h"
#include "files/transfer_names.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/locks.h"
#include "platform/numbers.h"
#include "platform/port.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/macros.h"
#include "terminal/output.h"
#include "terminal/voice.h"
#include "terminal/serial_line.h"
#include "transfers/external_protocols.h"
#include "transfers/free_space.h"
#include "transfers/protocols.h"
#include "transfers/upload_completion.h"
#include "transfers/xmodem.h"

namespace morv {

namespace {

constexpr char kAsciiBinaryExtensions[] = "...WRK.FW .ARC.EXE.COM.OBJ.WKS.LBR.ZIP.PAK.ZOO.LZH.ARJ.GIF.MAC.";
constexpr int kMaxNameRetries = 10;
constexpr int kMaxRequestRounds = 10;

TransferState& Xfer(Node& node) { return node.cycle.library.transfer; }

bool AllDigits(const std::string& word) {
  if (word.empty()) return false;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}
bool Stopped(Node& node) { return node.cycle.core.FileSectionCode > FileResultDone; }

// A caller gone while the section runs ends it with the carrier result.
bool Ended(Node& node) {
  if (Stopped(node)) return true;
  if (node.gone()) {
    node.cycle.core.FileSectionCode = FileResultInputEnded;
    return true;
  }
  return false;
}

std::string Id(Node& node) { return node.cycle.core.commandLine.NodeId; }
std::string WorkName(Node& node, const std::string& stem) { return node.cycle.core.NodeWorkPath + stem; }

std::string TimeNow(Node& node) { return TimeOfDayText(node.platform.clock->Now()); }

// Removes the per-request work files of this node.
void DeleteWorkFiles(Node& node) {
  for (const std::string& stem : {"NWRK" + Id(node), "NFUP" + Id(node), "NFUP" + Id(node) + ".LST",
                                  "NODE" + Id(node) + "DIZ"}) {
    DeleteFileIfExists(node, WorkName(node, stem));
  }
  node.cycle.ErrorCode = 0;
}

std::string HostPath(Node& node, const std::string& dosName, bool create) {
  ResolvedName r = NodeNames(node).Resolve(dosName, create ? DosNames::Purpose::Create : DosNames::Purpose::Existing);
  if (!r.ok() || r.isDevice()) return std::string();
  return r.hostPath;
}

Double FileLength(Node& node, const std::string& dosName) {
  const std::string host = HostPath(node, dosName, false);
  struct stat st {};
  if (host.empty() || ::stat(host.c_str(), &st) != 0) return -1;
  return static_cast<Double>(st.st_size);
}

std::string NameAndExtension(const std::string& fullName) {
  const FileSpec spec = SplitFileSpec(fullName, true);
  return spec.name + spec.extension;
}

// The words of the request: InputWords from `first` to WordLimit, blanks and commas out.
std::vector<std::string> RequestWords(Node& node, int first) {
  TerminalState& t = node.cycle.terminal;
  std::vector<std::string> words;
  const int capacity = static_cast<int>(t.InputWords.size()) - 1;
  for (int i = first; i <= t.WordLimit && i <= capacity && i >= 1; ++i) {
    std::string w;
    for (char c : t.InputWords[static_cast<std::size_t>(i)]) {
      if (c != ',' && c != ' ') w += c;
    }
    w = UpperCase(w);
    if (!w.empty()) words.push_back(w);
  }
  t.WordLimit = 0;
  return words;
}

// A last word that is a protocol code becomes the preset (unless it maps to "N").
void TakePresetProtocol(Node& node, std::vector<std::string>& words) {
  TransferState& x = Xfer(node);
  x.PresetProtocol.clear();
  if (words.size() < 2 || words.back().size() != 1) return;
  if (!x.OfferBuilt) SetDefaultProtocol(node);
  const std::size_t at = x.ProtocolCodes.find(words.back()[0]);
  if (at == std::string::npos || words.back() == " ") return;
  if (at < x.ProtocolLetters.size() && x.ProtocolLetters[at] != 'N') x.PresetProtocol = words.back();
  words.pop_back();
}

// The names typed after the command word, or asked for; afterwards WordIndex is the first
// name and WordLimit the last. False when none came.
bool AskRequestNames(Node& node, const std::string& command, const std::string& hint, std::string& list) {
  TerminalState& t = node.cycle.terminal;
  if (t.WordLimit > t.WordIndex && t.WordIndex >= 1) {
    ++t.WordIndex;
    return true;
  }
  std::string answer = command;
  AskFileCommand(node, command, answer, true, hint, list, false);
  if (Ended(node) || answer.empty() || t.InputWordCount < 1) return false;
  t.WordLimit = static_cast<int16_t>(t.WordIndex + t.InputWordCount - 1);
  return true;
}

bool ChooseProtocol(Node& node) {
  TransferState& x = Xfer(node);
  ChooseTransferProtocol(node, 2);
  if (Ended(node)) return false;
  if (x.CommandNumber == 0) {
    ChooseTransferProtocol(node, 1);
    if (node.gone()) {
      node.cycle.core.FileSectionCode = FileResultCarrierLost;
      return false;
    }
  }
  return !Stopped(node);
}

// Downloads from the personal-files list, with position 234 set, keep quiet between files:
// the banner and the estimate only for the first, Ctrl-Z and the success text for the last.
bool QuietDownload(Node& node) {
  return node.config.QuietPersonalDownloads != 0 && node.cycle.library.PersonalDownload;
}

// The caller's stacked answers, set aside around a nested dialogue and put back after it:
// what the caller typed for the request is not taken by the dialogue's questions, and what
// the dialogue leaves stacked answers nothing after it.
class AnswersAside {
 public:
  explicit AnswersAside(Node& node)
      : t_(node.cycle.terminal), words_(t_.InputWords), index_(t_.WordIndex), limit_(t_.WordLimit),
        count_(t_.InputWordCount) {
    t_.WordLimit = 0;
  }
  ~AnswersAside() {
    t_.InputWords = words_;
    t_.WordIndex = index_;
    t_.WordLimit = limit_;
    t_.InputWordCount = count_;
  }
  AnswersAside(const AnswersAside&) = delete;
  AnswersAside& operator=(const AnswersAside&) = delete;

 private:
  TerminalState& t_;
  std::vector<std::string> words_;
  int16_t index_;
  int16_t limit_;
  int16_t count_;
};

void PortToTransferMode(Node& node) { SwitchPortMode(node, "M"); }
void PortAfterTransfer(Node& node) {
  RestoreTransferLine(node);
  if (node.config.PortModeSetting == "I") SwitchPortMode(node, "I");
}

// ---- downloads --------------------------------------------------------------------------------

struct Found {
  std::string word;      // as typed (the shown name)
  std::string fullName;  // with its path
  bool fromMarks = false;  // one of the marked names the request took
  SendingFile sending;   // size, blocks and estimate once opened for sending
};

// What a download step left the request to do.
enum class Step {
  Go,     // sent (or tried): on to the next word
  Skip,   // this file is not sent: on to the next word
  End,    // the request ends here
  Again,  // more files were marked: the request starts again with the whole list
};

// Steps 6.1 to 6.8 of one word: the file found, or nothing (the reason told and logged).
bool FindDownload(Node& node, std::string word, Found& found) {
  CallerState& caller = node.cycle.caller;
  LibraryState& library = node.cycle.library;
  const NodeConfig& c = node.config;
  for (int tries = 0; tries < kMaxNameRetries; ++tries) {
    if (word.find_first_of("*?") != std::string::npos) {
      if (word.find("..") != std::string::npos || word.find('?') != std::string::npos) {
        if (word.find('?') != std::string::npos) SendLine(node, "? Character Not Allowed when Downloading");
        return false;
      }
      // Wildcards are the wildcard search's (marking); a name with them is not a file here.
      return false;
    }
    caller.ViolationText = "Download ";
    if (AllDigits(word) && !library.NumberedNames.empty()) {
      const std::vector<std::string> names = MarkedNames(library.NumberedNames);
      const long n = std::stol(word.substr(0, 6));
      if (n >= 1 && n <= static_cast<long>(names.size())) word = names[static_cast<std::size_t>(n - 1)];
    }
    const TransferNameKind kind = CheckTransferFileName(node, word);
    if (kind == TransferNameKind::Device) {
      RecordSecurityViolation(node);
      if (caller.LockOutPending) node.cycle.core.FileSectionCode = FileResultViolation;
      return false;
    }
    bool ok = false;
    std::string located;
    std::string bare;
    if (kind == TransferNameKind::Good) {
      std::string name = word;
      if (name.find('.') == std::string::npos) {
        bare = name;
        name += "." + c.DefaultArchiveExtension;
      }
      const int count = static_cast<int>(c.DownloadPaths.size());
      int paths = count > 0 ? count - 1 : 0;
      if (count > 0 && caller.CallerSecurity >= c.LastDownloadPathSecurity && c.UploadAreaListed != 0) paths = count;
      auto look = [&](const std::string& n, const std::vector<std::string>& where, int howMany) {
        located = n;
        LocateDownloadFile(node, located, where, howMany, false, library.PersonalDirectory ? "P" : "D");
        return node.cycle.CheckResult != 0;
      };
      ok = look(name, c.DownloadPaths, paths);
      if (!ok && !bare.empty()) ok = look(bare, c.DownloadPaths, paths);
      // In the personal directory a name is looked for in the personal uploads too; a
      // list-only directory elsewhere hands nothing out.
      if (!ok && library.PersonalDirectory && !c.PersonalUploadPath.empty()) {
        ok = look(name, {c.PersonalUploadPath}, 1);
        if (!ok && !bare.empty()) ok = look(bare, {c.PersonalUploadPath}, 1);
      }
      if (!ok && caller.ViolationText != "Download ") {
        // The protected-files list refused it.
        RecordSecurityViolation(node);
        if (caller.LockOutPending) node.cycle.core.FileSectionCode = FileResultViolation;
        return false;
      }
      if (ok) word = bare.empty() || located.find(bare + ".") != std::string::npos ? name : bare;
    }
    if (ok) {
      node.cycle.core.CommandWord = located;
      if (IsSystemFile(node, true) == IsASystemFile) {
        caller.ViolationText = "Download " + word;
        RecordSecurityViolation(node);
        if (caller.LockOutPending) node.cycle.core.FileSectionCode = FileResultViolation;
        return false;
      }
      found.word = NameAndExtension(located);
      found.fullName = located;
      return true;
    }
    Xfer(node).RequestedName = word;
    WriteCallersLog(node, word + " not found!", LogKind::Untimed);
    SendLine(node, word + " not found!");
    node.cycle.OutputLine = node.cycle.terminal.TextColor[1] + " Enter Correct name" + node.cycle.terminal.NormalColor;
    GetNextAnswer(node);
    if (Ended(node)) return false;
    word = UpperCase(TrimBlanks(node.cycle.terminal.TypedLine));
    if (word.empty()) return false;
  }
  return false;
}

enum class Prepared { Ready, Omitted, Refused };

// The file opened for sending, its estimate shown (not for a quiet download's later files),
// and the time and ratio checks of it.
Prepared PrepareDownload(Node& node, Found& f, bool freshList, bool first) {
  TransferState& x = Xfer(node);
  LibraryState& library = node.cycle.library;
  if (!OpenFileForSending(node, f.word, f.fullName, freshList, f.sending)) {
    return Stopped(node) ? Prepared::Refused : Prepared::Omitted;
  }
  const Double seconds = EstimateTransferTime(node, f.sending.blocks, f.sending.bytes, x.EstimateBlockSize,
                                              x.TransferEfficiency, true, !first && QuietDownload(node));
  if (!CheckRequestTime(node, f.word, seconds)) return Prepared::Refused;
  if (Stopped(node)) return Prepared::Refused;
  library.RequestFiles = 1;
  library.RequestBytes = f.sending.bytes;
  CheckDownloadLimits(node, true);
  if (node.cycle.CheckResult == 0) LogRatioRefusal(node, {f.word});
  library.RequestFiles = 0;
  library.RequestBytes = 0;
  return node.cycle.CheckResult != 0 && !Stopped(node) ? Prepared::Ready : Prepared::Refused;
}

// The AutoLogOff menu after the checks and before the transfer of `files` (not when the
// wish is already set, nor during an extended description). An edit leaves the kept files
// in `files` and writes the batch list again.
Step OfferAutoLogoff(Node& node, std::vector<Found>& files) {
  if (node.cycle.terminal.AutoLogoffRequested || Xfer(node).ExtendedDescriptionMode) return Step::Go;
  std::vector<std::string> request;
  bool marked = false;
  for (const Found& f : files) {
    request.push_back(f.word);
    marked = marked || f.fromMarks;
  }
  const AutoLogoffChoice choice = RunAutoLogoffMenu(node, request, marked);
  if (Ended(node) || choice == AutoLogoffChoice::Abort) return Step::End;
  if (choice == AutoLogoffChoice::MarkMore) return Step::Again;
  if (choice == AutoLogoffChoice::RequestEmptied) return Step::Skip;
  if (request.size() != files.size()) {
    std::vector<Found> kept;
    for (const Found& f : files)
      if (std::find(request.begin(), request.end(), f.word) != request.end()) kept.push_back(f);
    files = kept;
    for (std::size_t i = 0; i < files.size(); ++i) AddToDownloadList(node, files[i].word, files[i].sending, i == 0);
  }
  return files.empty() ? Step::Skip : Step::Go;
}

// What the download step counted goes to the caller's and the session's totals.
void AddDownloadCounters(Node& node, bool ratiosFree) {
  TransferState& x = Xfer(node);
  LibraryState& library = node.cycle.library;
  CallerState& caller = node.cycle.caller;
  if (!ratiosFree) {
    caller.CallerDownloads = static_cast<int16_t>(caller.CallerDownloads + library.RequestFiles);
    caller.TodayDownloads += static_cast<Single>(library.RequestFiles);
    caller.CallerDownloadBytes += static_cast<Single>(library.RequestBytes);
    caller.TodayDownloadBytes += static_cast<Single>(library.RequestBytes);
    x.SessionDownloadFiles += library.RequestFiles;
    x.SessionDownloadBytes += library.RequestBytes;
    // The main board's counters too: the save of the main record takes them.
    if (caller.MainCountersTaken) {
      CallerState::Counters& main = caller.MainCounters;
      main.Downloads = static_cast<int16_t>(main.Downloads + library.RequestFiles);
      main.TodayDownloads += static_cast<Single>(library.RequestFiles);
      main.DownloadBytes += static_cast<Single>(library.RequestBytes);
      main.TodayDownloadBytes += static_cast<Single>(library.RequestBytes);
    }
  }
  library.RequestFiles = 0;
  library.RequestBytes = 0;
}

bool RatiosFree(Node& node) {
  return node.config.RatiosActive != 0 && node.cycle.caller.Limits.RatioLimit > 0 && node.cycle.library.FreeDownload;
}

// The end of every download: port and line back, success texts, the log line and the
// counters of what was sent.
void EndOfDownload(Node& node, const Found& f, bool lastOfRequest) {
  TransferState& x = Xfer(node);
  LibraryState& library = node.cycle.library;
  CallerState& caller = node.cycle.caller;
  TerminalState& t = node.cycle.terminal;
  PortAfterTransfer(node);
  const bool ratiosFree = node.config.RatiosActive != 0 && caller.Limits.RatioLimit > 0 && library.FreeDownload;
  if (!x.TransferSucceeded) t.AutoLogoffRequested = false;
  if (x.TransferSucceeded) {
    if (library.PersonalDownload) FlagPersonalDownloads(node, f.word + "\r");
    // A marked file sent is marked no more; the names still to come are merged back below.
    if (f.fromMarks) UnmarkName(node, f.word);
    PlayTune(node, 6);
    if (!QuietDownload(node) || lastOfRequest) {
      SendLine(node, t.HighlightColor[3] + "Download successful!" + t.NormalColor);
      MergeIntoMarkedList(node);
      if (ratiosFree) SendLine(node, t.HighlightColor[9] + "but not counted against ratios" + t.NormalColor);
    }
  }
  // Only what this step adds is counted: nothing earlier in the request stays in the totals.
  library.RequestFiles = 0;
  library.RequestBytes = 0;
  Double length = FileLength(node, f.fullName);
  if (length < 0) length = 0;
  const std::string result = x.TransferSucceeded ? " Downloaded" : " Aborted";
  if (x.TransferSucceeded) {
    library.RequestBytes += length;
    library.RequestFiles += 1;
  }
  WriteCallersLog(node, f.word + result + " at " + TimeNow(node) + " using " + node.cycle.library.UsedProtocolCode +
                            NumberText(static_cast<Single>(length)),
                  LogKind::Untimed);
  AddDownloadCounters(node, ratiosFree);
  if (x.TransferSucceeded) AfterLibraryDownload(node, f.word);
  if (x.TransferSucceeded && !caller.ExpertMode && lastOfRequest) {
    SendLineEnds(node, 1);
    PauseForMore(node, "", false, false, false);
  }
}

Step AsciiSend(Node& node, Found& f, bool first, bool last) {
  TransferState& x = Xfer(node);
  TerminalState& t = node.cycle.terminal;
  const bool quiet = QuietDownload(node);
  x.TransferSucceeded = false;
  if (IsBinaryForAscii(node, f.word)) {
    SendLine(node, "Switch to a non-ascii protocol");
    return Step::Skip;
  }
  if (PrepareDownload(node, f, true, first) != Prepared::Ready) return Step::Skip;
  std::vector<Found> one{f};
  const Step menu = OfferAutoLogoff(node, one);
  if (menu != Step::Go) return menu;
  if (first || !quiet) {
    if (!x.ProtocolMacroName.empty()) StartMacro(node, x.ProtocolMacroName);
    SendLine(node, "^X aborts.  ^S suspends ^Q resumes");
    node.cycle.OutputLine = x.ProtocolName + " SEND of " + f.word + " ready. Press Any Key to start";
    // A wish to log off after the transfer must not cut this wait short.
    const bool logoffAfter = t.AutoLogoffRequested;
    t.AutoLogoffRequested = false;
    t.PromptTurboKey = 2;
    GetNextAnswer(node);
    t.PromptTurboKey = 0;
    t.AutoLogoffRequested = logoffAfter;
    if (Ended(node)) return Step::End;
    SpeakPhrase(node, 8, "");
  }
  const int16_t page = t.PageLength;
  t.PageLength = 0;
  int16_t abort = 0;
  TypeTextFile(node, f.fullName, abort, false);
  NodeFiles(node).Close(2);
  node.cycle.ErrorCode = 0;
  t.PageLength = page;
  if (Ended(node)) return Step::End;
  if (last || !quiet) {
    SendToCaller(node, std::string(1, '\x1a'));
    if (!IsLocalLogon(node)) {
      for (int i = 0; i < 5; ++i) {
        SendToCaller(node, "\a");
        node.platform.clock->SleepMillis(3000);
      }
    }
  }
  x.TransferSucceeded = true;
  EndOfDownload(node, f, last);
  return Step::Go;
}

Step InternalSend(Node& node, Found& f, bool first, bool last) {
  TransferState& x = Xfer(node);
  x.TransferSucceeded = false;
  if (PrepareDownload(node, f, true, first) != Prepared::Ready) return Step::Skip;
  const bool local = node.cycle.core.LocalSession || IsLocalLogon(node);
  if (!local) {
    // Nothing is sent in a local session: no menu to ask before it.
    std::vector<Found> one{f};
    const Step menu = OfferAutoLogoff(node, one);
    if (menu != Step::Go) return menu;
  }
  x.RequestedName = f.word;
  PrepareBinaryTransfer(node, "SEND");
  if (Ended(node)) return Step::End;
  if (local) {
    SendLine(node, "Protocol not available in local mode");
    return Step::Skip;
  }
  node.cycle.terminal.WorkFileName = f.fullName;
  SendXmodem(node);
  if (Stopped(node)) return Step::End;
  EndOfDownload(node, f, last);
  return Step::Go;
}

void TransferResults(Node& node);
// A bidirectional protocol chosen in a download: the upload dialogue gathers the other half,
// then the run moves both.
Step DownloadBegunBidirectional(Node& node);

void StartProtocolMacro(Node& node, const char* direction) {
  TransferState& x = Xfer(node);
  if (x.ProtocolMacroName.empty()) return;
  node.cycle.terminal.MacroVariables[1] = direction;
  StartMacro(node, x.ProtocolMacroName);
}

// The external path of a download: the gathered files (their list already written) checked
// together, the AutoLogOff menu, then the protocol announced and run, and its results read
// at once.
Step ExternalDownload(Node& node, std::vector<Found>& files) {
  TransferState& x = Xfer(node);
  LibraryState& library = node.cycle.library;
  if (files.empty()) return Step::Skip;
  if (files.size() > 1) {
    library.RequestFiles = static_cast<int16_t>(files.size());
    library.RequestBytes = 0;
    for (const Found& f : files) library.RequestBytes += f.sending.bytes;
    CheckDownloadLimits(node, true);
    library.RequestFiles = 0;
    library.RequestBytes = 0;
    std::vector<std::string> names;
    for (const Found& f : files) names.push_back(f.word);
    if (node.cycle.CheckResult == 0) LogRatioRefusal(node, names);
    if (node.cycle.CheckResult == 0 || Stopped(node)) {
      files.clear();
      return Step::End;
    }
    // Each file fitted on its own; the batch must fit as a whole.
    Double seconds = 0;
    for (const Found& f : files) seconds += f.sending.seconds;
    if (!CheckBatchRequestTime(node, names, seconds) || Stopped(node)) {
      files.clear();
      return Step::End;
    }
  }
  const Step menu = OfferAutoLogoff(node, files);
  if (menu != Step::Go) {
    files.clear();
    return menu;
  }
  library.BatchTransferActive = x.BatchProtocol && files.size() > 1;
  node.cycle.terminal.WorkFileName = files.front().fullName;
  x.RequestedName = files.front().word;
  files.clear();
  if (library.BidirectionalProtocol) {
    // The download half of a run an upload began is ready; the upload dialogue runs it.
    if (x.BidirectionalFromUpload) {
      x.BidirectionalReady = true;
      return Step::Go;
    }
    return DownloadBegunBidirectional(node);
  }
  if (x.NeedsEightBit) PrepareTransferLine(node);
  StartProtocolMacro(node, "D");
  x.TransferDirection = 1;
  node.cycle.core.TransferDirection = 1;
  AnnounceTransfer(node);
  if (!Stopped(node) && !node.gone()) TransferResults(node);
  library.BatchTransferActive = false;
  return Step::Go;
}

// A typed word of the request, or a name the word "M" stood for.
struct RequestWord {
  std::string name;
  bool fromMarks = false;
};

// A word with "*" or "?": the wildcard search lists the matches and the caller picks from
// them. The names picked come back; none when the word is refused or nothing was picked.
std::vector<std::string> WildcardNames(Node& node, std::string word) {
  CallerState& caller = node.cycle.caller;
  node.cycle.core.CommandWord = word;
  if (IsSystemFile(node, true) == IsASystemFile) {
    caller.ViolationText = "Download " + word;
    RecordSecurityViolation(node);
    if (caller.LockOutPending) node.cycle.core.FileSectionCode = FileResultViolation;
    return {};
  }
  const std::size_t dot = word.rfind('.');
  if (word.find("..") != std::string::npos) return {};
  if (dot != std::string::npos && dot + 2 < word.size() && word[dot + 1] == '*') return {};
  if (word.find('?') != std::string::npos) {
    SendLine(node, "? Character Not Allowed when Downloading");
    return {};
  }
  if (dot == std::string::npos) word += ".*";
  if (!node.cycle.core.WildcardSearchFileExists) return {};
  std::string picked;
  {
    AnswersAside aside(node);
    if (!SearchWildcardMatches(node, word, picked) || Ended(node)) return {};
    MarkWildcardMatches(node, picked);
  }
  DeleteFileIfExists(node, WildcardMatchFileName(node));
  node.cycle.ErrorCode = 0;
  if (Ended(node)) return {};
  std::vector<std::string> names;
  for (const std::string& name : MarkedNames(picked))
    if (name.find_first_of("*?") == std::string::npos) names.push_back(UpperCase(TrimBlanks(name)));
  return names;
}

// One pass over the request's words. True when the AutoLogOff menu's M)ark asks for the
// request again: `again` then holds the words still to send, "M" last for the whole
// marked list.
bool DownloadRequest(Node& node, const std::vector<std::string>& words, bool askToAdd,
                     std::vector<std::string>& again) {
  TransferState& x = Xfer(node);
  LibraryState& library = node.cycle.library;
  std::vector<std::string> typed = words;
  if (askToAdd && !library.MarkedFiles.empty() && !typed.empty() && typed.back() != "M" &&
      typed.back().find('.') == std::string::npos) {
    const bool yes = AskYesNo(node, node.cycle.terminal.TextColor[1] + "ADD your Marked Files to this DOWNLOAD? [Y],N ", true, false);
    if (Ended(node)) return false;
    if (yes) typed.push_back("M");
  }
  std::vector<RequestWord> expanded;
  for (const std::string& w : typed) {
    if (w == "M") {
      library.PendingMarkedFiles = library.MarkedFiles;
      for (const std::string& n : MarkedNames(library.MarkedFiles)) expanded.push_back({n, true});
      library.MarkedFiles.clear();
    } else {
      expanded.push_back({w, false});
    }
  }
  library.RequestFiles = 0;
  library.RequestBytes = 0;
  // A list left by an earlier request is never handed to a protocol.
  const std::string list = BatchDownloadListName(node);
  DeleteFileIfExists(node, list);
  DeleteFileIfExists(node, list + ".DET");
  node.cycle.ErrorCode = 0;
  // The words still to send when the request starts again: the typed ones from `from` on
  // and those of the gathered files, the marked ones as "M".
  auto startAgain = [&](std::size_t from, const std::vector<Found>& gathered) {
    again.clear();
    for (const Found& g : gathered)
      if (!g.fromMarks) again.push_back(g.word);
    for (std::size_t j = from; j < expanded.size(); ++j)
      if (!expanded[j].fromMarks) again.push_back(expanded[j].name);
    if (!library.MarkedFiles.empty()) again.push_back("M");
    return true;
  };
  bool protocolChosen = false;
  bool firstFile = true;        // no file of the request has come to its transfer yet
  std::vector<Found> gathered;  // the files for an outside program
  for (std::size_t i = 0; i < expanded.size(); ++i) {
    if (Stopped(node)) break;
    if (expanded[i].name.find_first_of("*?") != std::string::npos && !library.PersonalDirectory) {
      // The names picked from the matches take the word's place.
      const std::vector<std::string> names = WildcardNames(node, expanded[i].name);
      if (Stopped(node)) break;
      expanded.erase(expanded.begin() + static_cast<std::ptrdiff_t>(i));
      std::vector<RequestWord> picked;
      for (const std::string& n : names) picked.push_back({n, false});
      expanded.insert(expanded.begin() + static_cast<std::ptrdiff_t>(i), picked.begin(), picked.end());
      if (i >= expanded.size()) break;
      if (names.empty()) {
        --i;  // the loop's ++i comes back to the word now at i (from 0 too: unsigned)
        continue;
      }
    }
    Found f;
    if (!FindDownload(node, expanded[i].name, f)) {
      if (Stopped(node)) break;
      continue;
    }
    f.fromMarks = expanded[i].fromMarks;
    x.RequestedName = f.word;
    const CdCopy copy = CopyMarkedFromCdRom(node, f.fullName, f.word);
    if (copy != CdCopy::Ready) {
      if (copy == CdCopy::Gone || Ended(node)) break;
      continue;
    }
    // In the download half of a bidirectional run the upload began, its protocol stays.
    if (!protocolChosen && !x.BidirectionalFromUpload) {
      if (!ChooseProtocol(node)) break;
      protocolChosen = x.BatchProtocol;
    }
    const char letter = x.ProtocolLetter.empty() ? 'N' : x.ProtocolLetter[0];
    x.TransferDirection = 1;
    PortToTransferMode(node);
    const bool first = firstFile;
    firstFile = false;
    const bool last = i + 1 == expanded.size();
    Step step = Step::Go;
    if (letter == 'A') {
      step = AsciiSend(node, f, first, last);
    } else if (letter == 'X' || letter == 'C' || letter == 'Y') {
      step = InternalSend(node, f, first, last);
    } else if (letter == 'N') {
      PortAfterTransfer(node);
      MergeIntoMarkedList(node);
      break;
    } else {
      // An outside program: a batch protocol takes the files gathered in one run.
      const Prepared prepared = PrepareDownload(node, f, gathered.empty(), first);
      if (prepared == Prepared::Refused) {
        gathered.clear();
        break;
      }
      if (prepared == Prepared::Ready) gathered.push_back(f);
      // A bidirectional protocol moves the whole request in its one run.
      if ((x.BatchProtocol || library.BidirectionalProtocol) && !last) continue;
      const std::vector<Found> sending = gathered;
      step = ExternalDownload(node, gathered);
      if (step == Step::Again) {
        PortAfterTransfer(node);
        return startAgain(i + 1, sending);
      }
    }
    if (step == Step::Again) {
      PortAfterTransfer(node);
      return startAgain(i, {});
    }
    if (step == Step::End) {
      PortAfterTransfer(node);
      break;
    }
    RedrawStatusLine(node);
    if (!node.gone() && node.cycle.ModeWord != 1) node.cycle.ModeWord = 1;
  }
  // Names not found at the end of a batch leave the ones gathered to be sent.
  if (!gathered.empty() && !Stopped(node)) {
    const std::vector<Found> sending = gathered;
    if (ExternalDownload(node, gathered) == Step::Again) return startAgain(expanded.size(), sending);
  }
  return false;
}

void DownloadWords(Node& node) {
  TransferState& x = Xfer(node);
  LibraryState& library = node.cycle.library;
  if ((node.config.TimeLockFlags & TimeLockLibrary) != 0 && !node.cycle.core.ResumedAfterExternal &&
      !library.PersonalDirectory && !CheckDownloadTimeLock(node)) {
    return;
  }
  std::vector<std::string> words = RequestWords(node, node.cycle.terminal.WordIndex);
  TakePresetProtocol(node, words);
  // M)ark at the AutoLogOff menu starts the request again with the whole marked list; the
  // protocol chosen stays, and a caller who keeps marking gets the last round's list kept.
  for (int round = 0; round < kMaxRequestRounds; ++round) {
    std::vector<std::string> again;
    if (!DownloadRequest(node, words, round == 0, again) || Stopped(node)) break;
    words = std::move(again);
    if (x.PresetProtocol.empty() && !library.UsedProtocolCode.empty()) x.PresetProtocol = library.UsedProtocolCode;
  }
  // A download half made ready keeps its pending names for the run, which settles them.
  if (!library.PendingMarkedFiles.empty() && !Stopped(node) && !x.BidirectionalReady) MergeIntoMarkedList(node);
  x.PresetProtocol.clear();
}

void DownloadDialogue(Node& node) {
  LibraryState& library = node.cycle.library;
  if (!node.cycle.caller.ExpertMode) {
    const std::string help = node.config.HelpFilePrefix + "DNMSG.HLP";
    if (FileExists(node, help)) ShowDisplayFile(node, help, DisplayStyle::NoPauses);
    if (Ended(node)) return;
  }
  library.PendingMarkedFiles.clear();
  if (!AskRequestNames(node, "D", "#'s or file", library.MarkedFiles)) {
    // In the download half of a bidirectional run the work files are the upload's: the
    // upload dialogue asks whether to go on without downloads.
    if (!Xfer(node).BidirectionalFromUpload) DeleteWorkFiles(node);
    return;
  }
  DownloadWords(node);
}

// ---- uploads ------------------------------------------------------------------------------------

// The uploads path (position 255) as a directory prefix.
std::string UploadDirectory(Node& node) {
  std::string p = node.config.UploadPath;
  if (!p.empty() && p.back() != '\\' && p.back() != ':') p += "\\";
  return p;
}

bool NotBelow(Node& node, int level) { return node.cycle.caller.CallerSecurity >= level || node.cycle.caller.SysopFlag; }

// True when the caller's name is one of the forbidden names (HACK.COL).
bool ForbiddenName(Node& node, const std::string& namePart) {
  const std::string list = node.config.FmsDirectoryName + "HACK.COL";
  if (!FileExists(node, list)) return false;
  FileTable& files = NodeFiles(node);
  if (files.Open(2, list, FileMode::Input) != 0) {
    node.cycle.ErrorCode = 0;
    return false;
  }
  bool hit = false;
  std::string line;
  for (int n = 0; n < 10000 && files.ReadLine(2, line) == 0; ++n) {
    if (line.empty() || line[0] == ';' || line[0] == ' ') continue;
    if (UpperCase(TrimBlanks(line)) == namePart) {
      hit = true;
      break;
    }
  }
  files.Close(2);
  node.cycle.ErrorCode = 0;
  if (hit) ShowFile(node, node.config.HelpFilePrefix + "HACK.HLP", DisplayStyle::NoPauses);
  return hit;
}

// Checks one upload name; false when it is dropped (the name may be corrected on the way).
bool CheckUploadName(Node& node, std::string& name) {
  CallerState& caller = node.cycle.caller;
  for (int tries = 0; tries < kMaxNameRetries; ++tries) {
    name = UpperCase(TrimBlanks(name));
    if (!name.empty() && name.find('.') == std::string::npos) name += "." + node.config.DefaultArchiveExtension;
    caller.ViolationText = "Upload ";
    const FileSpec spec = SplitFileSpec(name, true);
    TransferNameKind kind = spec.name.empty() ? TransferNameKind::Bad : CheckTransferFileName(node, name);
    if (kind == TransferNameKind::Device) {
      RecordSecurityViolation(node);
      if (caller.LockOutPending) node.cycle.core.FileSectionCode = FileResultViolation;
      return false;
    }
    if (kind == TransferNameKind::Good && ForbiddenName(node, spec.name)) kind = TransferNameKind::Bad;
    if (Ended(node)) return false;
    if (kind == TransferNameKind::Good) return true;
    SendLine(node, "Invalid file name <" + name + ">");
    node.cycle.OutputLine = "Correct name of file to upload";
    GetNextAnswer(node);
    if (Ended(node)) return false;
    name = node.cycle.terminal.TypedLine;
    if (TrimBlanks(name).empty()) return false;
  }
  return false;
}

// Looks for the name among the download paths (and the personal uploads); the full name
// found, or "".
std::string PresentAs(Node& node, const std::string& name) {
  const NodeConfig& c = node.config;
  std::string located = name;
  LocateDownloadFile(node, located, c.DownloadPaths, static_cast<int>(c.DownloadPaths.size()), false, "U");
  if (node.cycle.CheckResult != 0) return located;
  if (!c.PersonalUploadPath.empty() && NotBelow(node, c.PersonalUploadSecurity)) {
    located = name;
    LocateDownloadFile(node, located, {c.PersonalUploadPath}, 1, false, "U");
    if (node.cycle.CheckResult != 0) return located;
  }
  return std::string();
}

enum class Presence { New, Dropped, EntryOnly };

// Steps 4 to 6: a name already here is overwritten (after a yes), refused as a duplicate, or
// entered without a transfer.
Presence CheckPresence(Node& node, const std::string& name, std::string& fullName) {
  TransferState& x = Xfer(node);
  const NodeConfig& c = node.config;
  std::string present = PresentAs(node, name);
  bool otherExtension = false;
  const FileSpec spec = SplitFileSpec(name, true);
  if (present.empty()) {
    for (std::string ext : {c.DefaultArchiveExtension}) {
      if (ext.empty() || "." + ext == spec.extension) continue;
      present = PresentAs(node, spec.name + "." + ext);
      if (!present.empty()) otherExtension = true;
    }
  }
  if (present.empty()) return Presence::New;
  bool overwrite = false;
  if (NotBelow(node, c.OverwriteSecurity) && !x.BypassUploadChecks) {
    overwrite = AskYesNo(node, otherExtension ? NameAndExtension(present) + " already here, upload anyway (Y,[N])"
                                              : "Overwrite file (Y,[N])",
                         false, false);
    if (Ended(node)) return Presence::Dropped;
  }
  if (overwrite) {
    // The old file stays until the new one has arrived and passed its checks.
    fullName = otherExtension ? std::string() : present;
    return Presence::New;
  }
  if (!NotBelow(node, c.DuplicateEntrySecurity)) {
    SendLine(node, node.cycle.terminal.HighlightColor[4] + "Thanks, but we already have " + name + node.cycle.terminal.NormalColor);
    WriteCallersLog(node, "Upload duplicate " + name, LogKind::TimedIfAllEvents);
    PauseForMore(node, "", false, false, false);
    return Presence::Dropped;
  }
  if (!x.BypassUploadChecks) {
    const bool yes = AskYesNo(node, "Add new directory entry (Y,[N])", false, false);
    if (Ended(node) || !yes) return Presence::Dropped;
  }
  fullName = present;
  return Presence::EntryOnly;
}

// The held receive file of one upload: created and locked before the transfer, so that a
// second node finds the name taken.
struct HeldUpload {
  std::string finalName;    // DOS name
  std::string receiveName;  // DOS name of the receive file
  std::shared_ptr<RangeLockFile> lock;
};

bool HoldUpload(Node& node, HeldUpload& held) {
  held.receiveName = UploadReceiveName(held.finalName);
  const std::string host = HostPath(node, held.receiveName, true);
  if (host.empty()) return false;
  int error = 0;
  std::unique_ptr<RangeLockFile> file = RangeLockFile::Open(host, true, &error);
  if (!file) return false;
  if (!file->TryLock(0, 0)) {
    SendLine(node, NameAndExtension(held.finalName) + " is being uploaded on another node");
    return false;
  }
  // A leftover nobody holds is stale: the new upload starts it afresh.
  ::truncate(host.c_str(), 0);
  held.lock = std::move(file);
  return true;
}

void ReleaseUpload(Node& node, HeldUpload& held, bool keep) {
  if (!keep) {
    const std::string host = HostPath(node, held.receiveName, false);
    if (!host.empty()) ::unlink(host.c_str());
  }
  held.lock.reset();
}

void AbortedUpload(Node& node, HeldUpload& held) {
  PortAfterTransfer(node);
  SendLine(node, node.cycle.terminal.EmphasisColor + "Upload aborted" + node.cycle.terminal.NormalColor);
  ReleaseUpload(node, held, false);
  DeleteWorkFiles(node);
}

// Receives the ASCII upload into the held file. True when it completed.
bool AsciiReceive(Node& node, HeldUpload& held) {
  TransferState& x = Xfer(node);
  TerminalState& t = node.cycle.terminal;
  bool acknowledge = false;
  if (!node.config.AsciiUploadAckText.empty()) {
    acknowledge = AskYesNo(node, "Acknowledge each line ([Y],N)", true, false);
    if (Ended(node)) return false;
  }
  if (!x.ProtocolMacroName.empty()) StartMacro(node, x.ProtocolMacroName);
  SendLine(node, "Transfer MUST end with a <Ctrl-K>");
  SendLine(node, t.HighlightColor[9] + x.ProtocolName + t.HighlightColor[10] + " RECEIVE" + t.HighlightColor[9] +
                     " of " + t.HighlightColor[10] + NameAndExtension(held.finalName) + t.HighlightColor[9] + " ready" +
                     t.NormalColor);
  const std::string host = HostPath(node, held.receiveName, true);
  FILE* out = host.empty() ? nullptr : std::fopen(host.c_str(), "wb");
  if (!out) {
    SendLine(node, "No room for uploads. Try tomorrow");
    return false;
  }
  WriteLocalLine(node, "<Esc> by SysOp aborts", 1);
  bool received = false;
  bool complete = false;
  bool xoff = false;
  const int silenceSeconds = node.config.KeyboardTimeout > 0 ? node.config.KeyboardTimeout : 60;
  int64_t lastInput = node.platform.clock->MonotonicMillis();
  for (;;) {
    if (CallerGone(node)) {
      node.cycle.core.FileSectionCode = FileResultCarrierLost;
      break;
    }
    PollSysopKeys(node);
    if (t.KeyPressed == "\x1b") {
      t.KeyPressed.clear();
      SendToCaller(node, "\x13SysOp aborted upload. Stop transfer. <Ctrl-K> continues");
      node.platform.clock->SleepMillis(3000);
      SendToCaller(node, "\x11");
      for (int i = 0; i < 600; ++i) {
        std::string got = ReadPortWithWait(node, 1);
        if (got.find('\x0b') != std::string::npos || Stopped(node)) break;
      }
      break;
    }
    if (node.platform.port->Pending() == 0) {
      if (xoff) {
        SendToCaller(node, "\x11");
        xoff = false;
      }
      // A sender that never ends with Ctrl-K cannot hold the node.
      if (node.platform.clock->MonotonicMillis() - lastInput > silenceSeconds * 1000LL) break;
      WaitForInput(node, 1000, true, true, PollMillis);
      continue;
    }
    std::string chunk = ReadPendingInput(node);
    lastInput = node.platform.clock->MonotonicMillis();
    const std::size_t k = chunk.find('\x0b');
    if (k != std::string::npos) {
      if (k == 0 && !received) break;
      std::fwrite(chunk.data(), 1, k, out);
      std::fwrite("\r\n", 1, 2, out);
      complete = true;
      break;
    }
    received = true;
    if (std::fwrite(chunk.data(), 1, chunk.size(), out) != chunk.size()) {
      SendToCaller(node, "\x13System error! Upload aborted <Ctrl-K> continues");
      node.platform.clock->SleepMillis(3000);
      SendToCaller(node, "\x11");
      break;
    }
    if (acknowledge && chunk.find('\n') != std::string::npos) SendToCaller(node, node.config.AsciiUploadAckText);
    WriteLocalText(node, chunk);
  }
  std::fclose(out);
  return complete;
}

// The upload tail: the completion of every listed file.
void UploadTail(Node& node) {
  TransferState& x = Xfer(node);
  if (x.SkipUploadProcessing) {
    DeleteWorkFiles(node);
    return;
  }
  PortAfterTransfer(node);
  CompleteUploadList(node);
  if (x.ExtendedDescriptionMode && !Stopped(node) && !node.gone()) {
    TakeExtendedDescription(node);
    WriteUploadEntries(node);
  }
  DeleteWorkFiles(node);
}

// The full names of a list of files (one a line), upper case.
std::vector<std::string> ListFileNames(Node& node, const std::string& list) {
  std::vector<std::string> names;
  FileTable& files = NodeFiles(node);
  if (!FileExists(node, list) || files.Open(2, list, FileMode::Input) != 0) {
    node.cycle.ErrorCode = 0;
    return names;
  }
  std::string line;
  while (names.size() < 512 && files.ReadLine(2, line) == 0) {
    line = UpperCase(TrimBlanks(line));
    if (!line.empty()) names.push_back(line);
  }
  files.Close(2);
  node.cycle.ErrorCode = 0;
  return names;
}

// The full names of the upload list.
std::vector<std::string> UploadListNames(Node& node) { return ListFileNames(node, WorkName(node, "NFUP" + Id(node))); }

// Uploads of a protocol without upload processing: each received file of the list takes
// its name in the upload path, where none is yet.
void KeepUnprocessedUploads(Node& node) {
  for (const std::string& full : UploadListNames(node)) {
    const std::string name = NameAndExtension(full);
    if (FileLength(node, full) >= 0) continue;
    if (!TakeReceivedUpload(node, name, full)) continue;
    const std::string from = HostPath(node, UploadReceiveName(full), false);
    const std::string to = HostPath(node, full, true);
    if (!from.empty() && !to.empty()) ::rename(from.c_str(), to.c_str());
  }
  DeleteWorkFiles(node);
}

// The end of an outside program's download: every file its log names logged and counted.
// The page pause after a success is left to the upload tail when one follows.
void ExternalEndOfDownload(Node& node, const std::vector<ProtocolLogEntry>& entries, const ResultLayout& layout,
                           bool pauseAfter) {
  TransferState& x = Xfer(node);
  LibraryState& library = node.cycle.library;
  CallerState& caller = node.cycle.caller;
  TerminalState& t = node.cycle.terminal;
  const NodeConfig& c = node.config;
  PortAfterTransfer(node);
  x.TransferSucceeded = !entries.empty() && !FailedStatus(entries.front().status, layout, 1);
  if (!x.TransferSucceeded) t.AutoLogoffRequested = false;
  // Marked names the log does not report sent stay to be downloaded.
  if (!library.PendingMarkedFiles.empty()) {
    std::string still;
    for (const std::string& name : MarkedNames(library.PendingMarkedFiles)) {
      bool sent = false;
      for (const ProtocolLogEntry& e : entries) sent = sent || (e.name == name && !FailedStatus(e.status, layout, 1));
      if (!sent) still += name + "\r";
    }
    library.PendingMarkedFiles = still;
  }
  const bool ratiosFree = RatiosFree(node);
  if (x.TransferSucceeded) {
    PlayTune(node, 6);
    SendLine(node, t.HighlightColor[3] + "Download successful!" + t.NormalColor);
    MergeIntoMarkedList(node);
    if (ratiosFree) SendLine(node, t.HighlightColor[9] + "but not counted against ratios" + t.NormalColor);
  }
  library.RequestFiles = 0;
  library.RequestBytes = 0;
  std::string previous;
  for (const ProtocolLogEntry& e : entries) {
    std::string located = e.name;
    LocateDownloadFile(node, located, c.DownloadPaths, static_cast<int>(c.DownloadPaths.size()), false,
                       library.PersonalDirectory ? "P" : "D");
    node.cycle.ErrorCode = 0;
    if (node.cycle.CheckResult == 0) {
      WriteCallersLog(node, e.name + " Not Found!", LogKind::Untimed);
      continue;
    }
    const bool aborted = FailedStatus(e.status, layout, 1);
    Double length = FileLength(node, located);
    if (length < 0) length = 0;
    if (!aborted && e.name != previous) {
      library.RequestBytes += length;
      library.RequestFiles = static_cast<int16_t>(library.RequestFiles + 1);
    }
    previous = e.name;
    WriteCallersLog(node, e.name + (aborted ? " Aborted" : " Downloaded") + " at " + TimeNow(node) + " using " +
                              library.UsedProtocolCode + NumberText(static_cast<Single>(length)),
                    LogKind::Untimed);
  }
  AddDownloadCounters(node, ratiosFree);
  if (x.TransferSucceeded && !caller.ExpertMode && pauseAfter) {
    SendLineEnds(node, 1);
    PauseForMore(node, "", false, false, false);
  }
}

std::string BareName(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/");
  return UpperCase(cut == std::string::npos ? path : path.substr(cut + 1));
}

// The results of a bidirectional run: the files of the download list that the log reports
// go through the end of download, the announced uploads it reports received (and the files
// the caller sent unannounced) through the upload tail.
void BidirectionalResults(Node& node) {
  TransferState& x = Xfer(node);
  TerminalState& t = node.cycle.terminal;
  const ResultLayout layout = ParseResultLayout(x.ResultLayout);
  const std::string log = ReadTransferLog(node);
  const bool readable = log.size() >= 10;
  std::vector<std::string> offered;
  for (const std::string& full : ListFileNames(node, BatchDownloadListName(node))) offered.push_back(BareName(full));
  const std::vector<std::string> uploads = UploadListNames(node);
  std::vector<ProtocolLogEntry> sent;
  bool received = false;
  if (readable) {
    if (!x.StatisticsOff) ShowTransferStatistics(node);
    // Only the files the node offered are downloads; what came the other way is not.
    for (const ProtocolLogEntry& e : ParseProtocolLog(log, layout, 1))
      if (std::find(offered.begin(), offered.end(), e.name) != offered.end()) sent.push_back(e);
    if (!x.SkipUploadProcessing) {
      const std::vector<ProtocolLogEntry> in = ParseProtocolLog(log, layout, 2);
      for (const std::string& full : uploads) {
        const std::string name = NameAndExtension(full);
        for (const ProtocolLogEntry& e : in) {
          if (e.name == name && !FailedStatus(e.status, layout, 2)) {
            received = TakeReceivedUpload(node, name, full) || received;
            break;
          }
        }
      }
      FinishExternalUpload(node);
      received = received || UploadListNames(node).size() > uploads.size();
    }
  }
  DeleteFileIfExists(node, TransferControlFileName(node));
  node.cycle.ErrorCode = 0;
  const bool uploadHalf = !uploads.empty() || received;
  if (!offered.empty()) ExternalEndOfDownload(node, sent, layout, !uploadHalf);
  if (!uploadHalf) return;
  if (x.SkipUploadProcessing) {
    PortAfterTransfer(node);
    KeepUnprocessedUploads(node);
  } else if (received && !Stopped(node)) {
    SendLine(node, t.EmphasisColor + "UPLOAD successful!" + t.NormalColor);
    UploadTail(node);
  } else {
    PortAfterTransfer(node);
    SendLine(node, t.EmphasisColor + "Upload aborted" + t.NormalColor);
    for (const auto& h : x.HeldReceives) ::unlink(h.first.c_str());
    DeleteWorkFiles(node);
  }
}

// Entry 4: what an outside program's log says, for a download or an upload.
void TransferResults(Node& node) {
  TransferState& x = Xfer(node);
  LibraryState& library = node.cycle.library;
  CoreState& core = node.cycle.core;
  TerminalState& t = node.cycle.terminal;
  if (x.TransferDirection == 0) x.TransferDirection = core.TransferDirection;
  const int direction = x.TransferDirection;
  UploadTarget restoredTarget;
  if (core.ExternalTransferPending) {
    // Back after the exit: the protocol that ran, as it was.
    x.PresetProtocol = library.UsedProtocolCode;
    ChooseTransferProtocol(node, 2, false);
    x.PresetProtocol.clear();
    if (Ended(node)) return;
    if (direction == 2) restoredTarget = TakeRestoredUploadTarget(node);
  }
  const std::string control = TransferControlFileName(node);
  if (library.BidirectionalProtocol) {
    BidirectionalResults(node);
  } else if (direction == 2 && x.SkipUploadProcessing) {
    // Nothing is read: the files are the sysop's to describe, under their own names.
    library.BatchUploadActive = false;
    KeepUnprocessedUploads(node);
  } else {
    const ResultLayout layout = ParseResultLayout(x.ResultLayout);
    const std::string log = ReadTransferLog(node);
    const bool readable = log.size() >= 10;
    std::vector<ProtocolLogEntry> entries;
    if (readable) {
      if (!x.StatisticsOff) ShowTransferStatistics(node);
      entries = ParseProtocolLog(log, layout, direction);
      if (direction == 2) {
        for (const std::string& full : UploadListNames(node)) {
          const std::string name = NameAndExtension(full);
          for (const ProtocolLogEntry& e : entries) {
            if (e.name == name && !FailedStatus(e.status, layout, 2)) {
              TakeReceivedUpload(node, name, full);
              break;
            }
          }
        }
      }
      if (library.BatchUploadActive && direction == 2) FinishExternalUpload(node);
    }
    DeleteFileIfExists(node, control);
    node.cycle.ErrorCode = 0;
    if (direction == 2) {
      if (readable && !entries.empty() && !FailedStatus(entries.front().status, layout, 2) && !Stopped(node)) {
        SendLine(node, t.EmphasisColor + "UPLOAD successful!" + t.NormalColor);
        UploadTail(node);
      } else {
        PortAfterTransfer(node);
        SendLine(node, t.EmphasisColor + "Upload aborted" + t.NormalColor);
        for (const auto& h : x.HeldReceives) ::unlink(h.first.c_str());
        DeleteWorkFiles(node);
      }
    } else {
      ExternalEndOfDownload(node, readable ? entries : std::vector<ProtocolLogEntry>(), layout, true);
    }
  }
  DeleteFileIfExists(node, control);
  ClearReceivingDirectory(node);
  ReleaseReceivedUploads(node);
  const std::string batch = BatchDownloadListName(node);
  for (const std::string& name : {WorkName(node, "NFUP" + Id(node) + ".LST"), WorkName(node, "NODE" + Id(node) + "DIZ"),
                                  batch, batch + ".DET", WildcardMatchFileName(node)}) {
    DeleteFileIfExists(node, name);
  }
  PutBackUploadTarget(node, restoredTarget);
  node.cycle.ErrorCode = 0;
  library.BatchUploadActive = false;
  x.TransferDirection = 0;
  if (!node.gone() && !IsLocalLogon(node) && !CarrierNow(node)) node.cycle.core.FileSectionCode = FileResultCarrierLost;
}

// The outside program run for a request with uploads held, then its results; a caller gone
// or a section ended during the run leaves nothing received behind.
void RunProtocolWithUploads(Node& node, int16_t direction) {
  TransferState& x = Xfer(node);
  x.TransferDirection = direction;
  node.cycle.core.TransferDirection = direction;
  AnnounceTransfer(node);
  if (Stopped(node) || node.gone()) {
    for (const auto& h : x.HeldReceives) ::unlink(h.first.c_str());
    ClearReceivingDirectory(node);
    ReleaseReceivedUploads(node);
    DeleteWorkFiles(node);
  } else {
    TransferResults(node);
  }
}

// The external path of an upload: the receiving directory made, the receive files held,
// the protocol announced and run, and its results read at once.
void ExternalUpload(Node& node, std::vector<HeldUpload>& held) {
  TransferState& x = Xfer(node);
  LibraryState& library = node.cycle.library;
  if (!PrepareReceivingDirectory(node)) {
    PortAfterTransfer(node);
    SendLine(node, node.cycle.terminal.EmphasisColor + "No room for uploads. Try tomorrow" + node.cycle.terminal.NormalColor);
    for (HeldUpload& h : held) ReleaseUpload(node, h, false);
    DeleteWorkFiles(node);
    return;
  }
  if (!x.BatchProtocol) {
    // A program that takes one file at a time gets the first name; the others are dropped.
    for (std::size_t i = 1; i < held.size(); ++i) ReleaseUpload(node, held[i], false);
    held.resize(1);
  }
  library.BatchUploadActive = x.BatchProtocol;
  for (HeldUpload& h : held) x.HeldReceives.emplace_back(HostPath(node, h.receiveName, true), h.lock);
  // A program that takes one name receives into the receiving directory too.
  node.cycle.terminal.WorkFileName = ReceivingDirectory(node) + "\\" + NameAndExtension(held.front().finalName);
  if (x.NeedsEightBit) PrepareTransferLine(node);
  StartProtocolMacro(node, "U");
  if (library.BatchUploadActive) {
    WriteCallersLog(node, "Batch Upload started at " + TimeNow(node), LogKind::Untimed);
  }
  RunProtocolWithUploads(node, 2);
  held.clear();
}

// Steps 1 to 8 of the upload dialogue: the names asked for, each checked, held and
// described (or recorded). False when no name was typed or the section ended; otherwise
// `held` has the files to receive (none when every name was dropped).
bool GatherUploads(Node& node, std::vector<HeldUpload>& held) {
  TransferState& x = Xfer(node);
  CallerState& caller = node.cycle.caller;
  CoreState& core = node.cycle.core;
  node.cycle.library.BatchUploadActive = false;
  x.BypassUploadChecks = false;
  x.AddresseeAsked = false;
  x.DescribeAfterUpload = core.DescribeAfterUpload;
  if (!caller.SysopFlag) {
    const std::string help = node.config.HelpFilePrefix + "UPMSG.HLP";
    if (FileExists(node, help)) ShowDisplayFile(node, help, DisplayStyle::NoPauses);
    if (Ended(node)) return false;
  }
  if (core.LocalSession && caller.SysopFlag) {
    x.BypassUploadChecks = AskYesNo(node, node.cycle.terminal.HighlightColor[0] + "By-Pass Overwrite and Description Checks ([Y],N)", true, false);
    if (Ended(node)) return false;
  }
  std::string none;
  if (!AskRequestNames(node, "U", "file", none)) return false;
  DeleteWorkFiles(node);
  AccountExternalTime(node, 1);
  x.UploadStartSeconds = static_cast<Double>(node.platform.clock->MonotonicMillis()) / 1000.0;
  std::vector<std::string> words = RequestWords(node, node.cycle.terminal.WordIndex);
  TakePresetProtocol(node, words);
  x.MultiFileUpload = words.size() > 1;

  for (std::size_t i = 0; i < words.size(); ++i) {
    if (Stopped(node)) break;
    std::string name = words[i];
    if (!CheckUploadName(node, name)) {
      if (Stopped(node)) break;
      continue;
    }
    std::string overwriteName;
    x.AddEntryWithoutTransfer = false;
    const Presence presence = CheckPresence(node, name, overwriteName);
    if (Stopped(node)) break;
    if (presence == Presence::Dropped) continue;
    if (presence == Presence::EntryOnly) {
      x.AddEntryWithoutTransfer = true;
      node.cycle.library.UsedProtocolCode = "l";
      x.RequestedName = name;
      x.CurrentUploadName = overwriteName;
      if (x.DescribeAfterUpload) {
        RecordUploadListEntry(node, overwriteName);
      } else {
        if (!DescribeUpload(node, overwriteName, false)) continue;
        if (x.UploadAddressee.empty()) continue;
      }
      CompleteUploadList(node);
      x.AddEntryWithoutTransfer = false;
      continue;
    }
    // The upload drive is measured through the upload directory file.
    core.CommandWord = node.config.UploadDirFileName.empty() ? UploadDirectory(node) : node.config.UploadDirFileName;
    ReportUploadFreeSpace(node);
    if (Ended(node)) break;
    if (FreeSpaceBytes(x.FreeSpaceText) < 4096) {
      SendLine(node, node.cycle.terminal.EmphasisColor + "No room for uploads. Try tomorrow" + node.cycle.terminal.NormalColor);
      break;
    }
    if (!x.MultiFileUpload || i + 1 < words.size()) SendLine(node, "Upload disk has" + x.FreeSpaceText);
    else SendLineEnds(node, 1);
    HeldUpload h;
    h.finalName = overwriteName.empty() ? UploadDirectory(node) + name : overwriteName;
    if (!HoldUpload(node, h)) continue;
    x.RequestedName = name;
    x.CurrentUploadName = h.finalName;
    if (!x.DescribeAfterUpload) {
      if (!DescribeUpload(node, h.finalName, false)) {
        ReleaseUpload(node, h, false);
        if (Stopped(node)) break;
        if (x.UploadAddressee.empty()) break;
        continue;
      }
      h.finalName = x.CurrentUploadName;  // a personal upload moved to the personal path
      h.receiveName = UploadReceiveName(h.finalName);
    } else {
      RecordUploadListEntry(node, h.finalName);
    }
    held.push_back(std::move(h));
  }
  if (Stopped(node) || node.gone()) {
    for (HeldUpload& h : held) ReleaseUpload(node, h, false);
    held.clear();
    DeleteWorkFiles(node);
    return false;
  }
  if (!held.empty()) x.RequestedName = NameAndExtension(held.back().finalName);
  return true;
}

// Asked when the other half of a bidirectional run has nothing to move.
bool ContinueWithTransfer(Node& node) {
  const bool yes = AskYesNo(node, "Continue with transfer ([Y],N)", true, false);
  return yes && !Ended(node);
}

// One run of a bidirectional protocol for both lists: the download list (an empty one when
// the caller takes nothing) and the held uploads; `direction` is the half that began it.
void RunBidirectional(Node& node, std::vector<HeldUpload>& held, int direction, bool downloads) {
  TransferState& x = Xfer(node);
  LibraryState& library = node.cycle.library;
  const std::string list = BatchDownloadListName(node);
  if (!PrepareReceivingDirectory(node)) {
    PortAfterTransfer(node);
    SendLine(node, node.cycle.terminal.EmphasisColor + "No room for uploads. Try tomorrow" + node.cycle.terminal.NormalColor);
    for (HeldUpload& h : held) ReleaseUpload(node, h, false);
    held.clear();
    DeleteWorkFiles(node);
    return;
  }
  if (!downloads) {
    // A list an earlier request left is never handed to the protocol: this one is empty.
    FileTable& files = NodeFiles(node);
    if (files.Open(2, list, FileMode::Output) == 0) files.Close(2);
    node.cycle.ErrorCode = 0;
    library.BatchTransferActive = false;
  }
  library.BatchDownloadListFile = list;
  library.BatchUploadActive = !held.empty();
  for (HeldUpload& h : held) x.HeldReceives.emplace_back(HostPath(node, h.receiveName, true), h.lock);
  if (direction == 2 && !held.empty()) {
    node.cycle.terminal.WorkFileName = ReceivingDirectory(node) + "\\" + NameAndExtension(held.front().finalName);
  }
  if (x.NeedsEightBit) PrepareTransferLine(node);
  StartProtocolMacro(node, direction == 1 ? "D" : "U");
  RunProtocolWithUploads(node, static_cast<int16_t>(direction));
  held.clear();
  // Names the run did not send stay marked, whatever became of it.
  if (!library.PendingMarkedFiles.empty() && !Stopped(node)) MergeIntoMarkedList(node);
  library.BatchTransferActive = false;
}

Step DownloadBegunBidirectional(Node& node) {
  TransferState& x = Xfer(node);
  const std::string workFile = node.cycle.terminal.WorkFileName;
  const std::string requested = x.RequestedName;
  // A G)oodbye wish from the AutoLogOff menu is for after the run: set aside, the upload's
  // questions keep their usual deadline.
  TerminalState& t = node.cycle.terminal;
  const bool logoffAfter = t.AutoLogoffRequested;
  t.AutoLogoffRequested = false;
  std::vector<HeldUpload> held;
  const bool typed = GatherUploads(node, held);
  bool go = false;
  if (!Ended(node)) go = (typed && !held.empty()) || ContinueWithTransfer(node);
  if (go) t.AutoLogoffRequested = logoffAfter;
  if (!go) {
    for (HeldUpload& h : held) ReleaseUpload(node, h, false);
    DeleteWorkFiles(node);
    return Step::End;
  }
  node.cycle.terminal.WorkFileName = workFile;
  x.RequestedName = requested;
  RunBidirectional(node, held, 1, true);
  return Step::Go;
}

// A bidirectional protocol chosen in an upload: the download dialogue gathers the other half
// (the protocol kept), then the run moves both.
void UploadBegunBidirectional(Node& node, std::vector<HeldUpload>& held) {
  TransferState& x = Xfer(node);
  const std::string requested = x.RequestedName;
  x.BidirectionalFromUpload = true;
  x.BidirectionalReady = false;
  DownloadDialogue(node);
  const bool downloads = x.BidirectionalReady;
  bool go = downloads;
  if (!go && !Ended(node)) go = ContinueWithTransfer(node);
  x.BidirectionalFromUpload = false;
  x.BidirectionalReady = false;
  if (!go || Ended(node)) {
    PortAfterTransfer(node);
    for (HeldUpload& h : held) ReleaseUpload(node, h, false);
    DeleteWorkFiles(node);
    if (!node.cycle.library.PendingMarkedFiles.empty()) MergeIntoMarkedList(node);
    return;
  }
  x.RequestedName = requested;
  PortToTransferMode(node);
  RunBidirectional(node, held, 2, downloads);
}

void UploadDialogue(Node& node) {
  TransferState& x = Xfer(node);
  CoreState& core = node.cycle.core;
  std::vector<HeldUpload> held;
  if (!GatherUploads(node, held)) return;
  if (held.empty()) {
    DeleteWorkFiles(node);
    return;
  }
  if (!ChooseProtocol(node)) {
    for (HeldUpload& h : held) ReleaseUpload(node, h, false);
    return;
  }
  x.TransferDirection = 2;
  PortToTransferMode(node);
  const char letter = x.ProtocolLetter.empty() ? 'N' : x.ProtocolLetter[0];
  if (letter == 'N') {
    PortAfterTransfer(node);
    for (HeldUpload& h : held) ReleaseUpload(node, h, false);
    DeleteWorkFiles(node);
    return;
  }
  if (letter != 'A' && letter != 'X' && letter != 'C' && letter != 'Y') {
    if (node.cycle.library.BidirectionalProtocol) {
      UploadBegunBidirectional(node, held);
    } else {
      ExternalUpload(node, held);
    }
    return;
  }
  // The node's own engines move one file a request; further names wait for another.
  HeldUpload& h = held.front();
  for (std::size_t i = 1; i < held.size(); ++i) ReleaseUpload(node, held[i], false);
  bool ok = false;
  if (letter == 'A') {
    ok = AsciiReceive(node, h);
  } else {
    PrepareBinaryTransfer(node, "RECEIVE");
    if (Ended(node)) {
      ReleaseUpload(node, h, false);
      return;
    }
    if (core.LocalSession || IsLocalLogon(node)) {
      SendLine(node, "Protocol not available in local mode");
      ReleaseUpload(node, h, false);
      PortAfterTransfer(node);
      return;
    }
    node.cycle.terminal.WorkFileName = h.receiveName;
    ReceiveXmodem(node);
    ok = x.ReceiveSucceeded;
  }
  if (Stopped(node)) {
    // A caller lost during the transfer leaves no partial file.
    ReleaseUpload(node, h, false);
    DeleteWorkFiles(node);
    return;
  }
  if (!ok) {
    AbortedUpload(node, h);
    return;
  }
  x.HeldReceiveName = h.receiveName;
  UploadTail(node);
  x.HeldReceiveName.clear();
  // The completion renamed the file or deleted it; the name may be another node's now.
  ReleaseUpload(node, h, true);
}

}  // namespace

std::string UploadReceiveName(const std::string& finalName) { return finalName + ".UP~"; }

bool IsBinaryForAscii(Node& node, const std::string& name) {
  const FileSpec spec = SplitFileSpec(name, false);
  const std::string ext = spec.extension;
  if (!ext.empty()) {
    const std::size_t at = std::string(kAsciiBinaryExtensions).find("." + ext + ".");
    if (at != std::string::npos && at + 1 > 2) return true;
    if (ext.size() >= 2 && ext[1] == 'Q') return true;
    if (ext == "BAS" && node.config.AsciiBasicAsBinary != 0) return true;
  }
  return false;
}

void RunTransferEntry(Node& node, int16_t code) {
  switch (code) {
    case 3:
      DownloadDialogue(node);
      break;
    case 10:
      DownloadWords(node);
      break;
    case 5:
      UploadDialogue(node);
      break;
    case 4:
      TransferResults(node);
      break;
    default:
      break;
  }
}

}  // namespace morv
