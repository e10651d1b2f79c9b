/*
 * Estimates how long a download takes, checks that the caller has the minutes for it, lists the
 * files to send and runs the menu that can still change the request. Durations come from the
 * node's speed index through TransferCharsPerSecond and TransferSeconds. OpenFileForSending
 * measures each file and passes it to AddToDownloadList, whose detail file EditBatchRequest later
 * shows, so the files must be opened before the details can appear. The time check and the menu
 * both change the marked lists in LibraryState. After a prompt, gone() has to be tested before the
 * answer is trusted.
 */
#include "files/download_request.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/shared_steps.h"
#include "files/marking.h"
#include "core/time_accounting.h"
#include "files/directory_listing.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "transfers/xmodem.h"

namespace morv {

namespace {

// The detail file is read as the listings read their text files.
constexpr int TextFileNumber = 14;
// The batch list and its detail file are written on a number no open step holds.
constexpr int ListFileNumber = 15;

// Four characters of characters per second for each speed index, from index 1 at column 5.
constexpr std::string_view SpeedTable =
    "00000300045012002400480072009601200144016801920216024002640288038405760";

}  // namespace

// The node id in the name keeps the lists of nodes that share a work path apart. The detail file
// is this name with ".DET" added.
std::string BatchDownloadListName(Node& node) {
  return node.cycle.core.NodeWorkPath + "NFDN" + node.cycle.core.commandLine.NodeId;
}

// The sign of the index is ignored, and an index outside 1 to 17 gives 0, which TransferSeconds
// takes as an unknown speed.
int TransferCharsPerSecond(int speedIndex) {
  const int k = speedIndex < 0 ? -speedIndex : speedIndex;
  if (k < 1 || k > 17) return 0;
  int cps = 0;
  // Entry k starts at offset 4k-1: index 1 reads "0030" at offset 3 and gives 30, index 4 reads
  // "0240" at offset 15 and gives 240, and index 17 ends exactly at the table's end.
  for (char ch : SpeedTable.substr(static_cast<std::size_t>(4 * k - 1), 4)) cps = cps * 10 + (ch - '0');
  return cps;
}

// Efficiency is a divisor, so a lower value lengthens the estimate: 100 blocks of 128 bytes at 240
// characters per second take about 53 seconds at 1.0 and about 107 at 0.5. A zero or negative
// input gives 0, never a division by zero.
Double TransferSeconds(Node& node, Double blocks, int blockSize, Double efficiency) {
  const int cps = TransferCharsPerSecond(node.cycle.terminal.TransferSpeedIndex);
  if (cps <= 0 || efficiency <= 0 || blockSize <= 0 || blocks <= 0) return 0;
  return blocks / cps * blockSize / efficiency;
}

// `hasBlocks` only decides whether the block count is shown; the estimate uses `blocks` either
// way. With `quiet` nothing is sent and only the seconds are returned.
Double EstimateTransferTime(Node& node, Double blocks, Double bytes, int blockSize, Double efficiency,
                            bool hasBlocks, bool quiet) {
  const TerminalState& t = node.cycle.terminal;
  if (!quiet) {
    SendLine(node, t.TextColor[4] + "File Size    :" + t.HighlightColor[10] +
                       (hasBlocks ? NumberText(blocks) + " blocks " : std::string()) + NumberText(bytes) +
                       " bytes" + t.NormalColor);
  }
  // An empty file still gets its size line but no time line.
  if (bytes < 1) return 0;
  const Double seconds = TransferSeconds(node, blocks, blockSize, efficiency);
  if (!quiet) {
    const long whole = ToInteger<long>(seconds);
    SendLine(node, t.TextColor[4] + "Transfer Time:" + t.HighlightColor[10] + IntegerText(whole / 60) +
                       t.TextColor[4] + " min," + t.HighlightColor[10] + IntegerText(whole % 60) +
                       t.TextColor[4] + " sec (approx)" + t.NormalColor);
  }
  return seconds;
}

namespace {

// The time check of a request of one file or of a batch; the refusal names each file.
bool CheckTime(Node& node, const std::vector<std::string>& names, Double seconds, bool batch) {
  CoreState& core = node.cycle.core;
  LibraryState& library = node.cycle.library;
  const TerminalState& t = node.cycle.terminal;
  // A withdrawal runs the check again; the bank is offered once.
  for (int round = 0; round < 2; ++round) {
    // A caller gone at this point is reported as time up, while one lost at the bank question or
    // inside the bank is reported as input ended.
    HandleTimeUp(node);
    if (node.gone()) {
      core.FileSectionCode = FileResultTimeUp;
      return false;
    }
    const int extra = LimitExternalTime(node, library.DirectoryTimeExtra);
    const int available = extra + ComputeMinutesLeft(node);
    // The added minute is a margin and also the minimum: exactly 120 seconds needs 3 minutes, and
    // an estimate of 0 still needs 1.
    const int needed = ToInteger<int>(seconds / 60) + 1;
    if (needed <= available) return true;
    if (batch) {
      for (const std::string& name : names)
        WriteCallersLog(node, name + " Not enough minutes left!  Need" + IntegerText(needed) + "  have" +
                                  IntegerText(available),
                        LogKind::Untimed);
      SendLine(node, t.HighlightColor[1] + "Not enough time left!  Need" + IntegerText(needed) + " mins. & have" +
                         IntegerText(available) + t.NormalColor);
    } else {
      const std::string refusal = (names.empty() ? std::string() : names.front()) + " Not enough time left!  Need" +
                                  IntegerText(needed) + "  have" + IntegerText(available) + " mins.";
      SendLine(node, t.HighlightColor[1] + refusal + t.NormalColor);
      WriteCallersLog(node, refusal, LogKind::Untimed);
    }
    bool withdrawn = false;
    if (round == 0 && core.TimeBankDisabled) {
      // The bank is offered only when its balance covers the whole shortage: needing 30 minutes
      // with 20 available takes a balance of at least 10. With less, the request is refused
      // without a question.
      SendLine(node, "Time Bank NOT available now!");
    } else if (round == 0 && core.TimeBankBalance >= needed - available) {
      node.cycle.OutputLine = " -*- Access the Time Bank ([Y],N) ";
      GetNextAnswer(node);
      if (node.gone()) {
        core.FileSectionCode = FileResultInputEnded;
        return false;
      }
      // OutputStopped after the question counts as a no and skips the bank.
      if (!node.cycle.terminal.OutputStopped) {
        const int16_t before = core.TimeBankBalance;
        TimeBank(node);
        if (node.gone()) {
          core.FileSectionCode = FileResultInputEnded;
          return false;
        }
        // Only a lower balance proves that minutes were taken out. A visit without a withdrawal,
        // or with a deposit, ends in the refusal instead of a second check.
        withdrawn = core.TimeBankBalance < before;
      }
    }
    if (!withdrawn) break;
  }
  // A refusal for lack of time drops every marked and pending name, so the same request is not met
  // again from the lists. The earlier returns for a lost caller leave the lists alone.
  library.MarkedFiles.clear();
  library.PendingMarkedFiles.clear();
  return false;
}

}  // namespace

bool CheckRequestTime(Node& node, const std::string& name, Double seconds) {
  return CheckTime(node, {name}, seconds, false);
}

// `seconds` is the total for the whole batch, so the names pass or fail together.
bool CheckBatchRequestTime(Node& node, const std::vector<std::string>& names, Double seconds) {
  return CheckTime(node, names, seconds, true);
}

void LogRatioRefusal(Node& node, const std::vector<std::string>& names) {
  for (const std::string& name : names) WriteCallersLog(node, name + " Exceeds Users Ratio", LogKind::Untimed);
}

// On success `out` is filled and the file is added to the lists. On failure `out` is left
// unchanged, the caller and the log are told, and the other files of a batch can go on.
// `freshList` belongs with the first file written, since it starts the lists anew.
bool OpenFileForSending(Node& node, const std::string& shown, const std::string& fullName, bool freshList,
                        SendingFile& out) {
  const TransferState& x = node.cycle.library.transfer;
  const char letter = x.ProtocolLetter.empty() ? 'N' : x.ProtocolLetter[0];
  // Letters other than X, C and Y use the engine for C. `x` is a reference, so the block size and
  // efficiency read further down are those in force after this call.
  SetEngineForLetter(node, letter == 'X' || letter == 'C' || letter == 'Y' ? letter : 'C');
  // The file may have gone or changed since it was found (another node, a CD-ROM swap):
  // it is opened now, and only a plain file is sent.
  const ResolvedName r = NodeNames(node).Resolve(fullName, DosNames::Purpose::Existing);
  struct stat st {};
  bool opened = false;
  if (r.ok() && !r.isDevice()) {
    // O_NONBLOCK keeps the open from hanging on a named pipe without a writer; the regular file
    // test then rejects the pipe. The descriptor serves only to test and measure the file, and the
    // path is what is handed on.
    const int fd = ::open(r.hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      opened = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
      ::close(fd);
    }
  }
  if (!opened) {
    const std::string omitted = "Unable to access " + shown + " - File Omitted";
    SendLine(node, omitted);
    WriteCallersLog(node, omitted, LogKind::Untimed);
    return false;
  }
  const int block = x.EstimateBlockSize < 1 ? 128 : x.EstimateBlockSize;
  out.hostPath = r.hostPath;
  out.bytes = static_cast<Double>(st.st_size);
  // A partial last block counts as a whole one: 1000 bytes in blocks of 128 make 8. An empty file
  // has 0 blocks and therefore 0 seconds.
  out.blocks = static_cast<Double>((static_cast<int64_t>(st.st_size) + block - 1) / block);
  out.seconds = TransferSeconds(node, out.blocks, block, x.TransferEfficiency);
  AddToDownloadList(node, shown, out, freshList);
  return true;
}

// The list holds host paths for sending, while the detail file holds the shown name, size and time
// for the caller. Each is opened separately, so a failure of one does not stop the other.
void AddToDownloadList(Node& node, const std::string& shown, const SendingFile& file, bool fresh) {
  const std::string list = BatchDownloadListName(node);
  node.cycle.library.BatchDownloadListFile = list;
  FileTable& table = NodeFiles(node);
  const FileMode mode = fresh ? FileMode::Output : FileMode::Append;
  if (table.Open(ListFileNumber, list, mode) == 0) table.Write(ListFileNumber, file.hostPath + "\r\n");
  table.Close(ListFileNumber);
  if (table.Open(ListFileNumber, list + ".DET", mode) == 0) {
    std::string name = shown;
    // Padding only widens: a name longer than 14 characters is kept whole and shifts the columns
    // after it.
    name.resize(std::max<std::size_t>(name.size(), 14), ' ');
    std::string size = NumberText(static_cast<Single>(file.bytes));
    size.resize(std::max<std::size_t>(size.size(), 12), ' ');
    const long whole = static_cast<long>(std::max<int64_t>(0, LRound(file.seconds)));
    // Seconds below ten get a leading zero, so 125 seconds end as 2:05.
    table.Write(ListFileNumber, name + size + IntegerText(whole / 60) + ":" + (whole % 60 < 10 ? "0" : "") +
                                    std::to_string(whole % 60) + "\r\n");
  }
  table.Close(ListFileNumber);
  // A failed open is not reported to the caller of this function, and no error code is left behind
  // for later steps.
  node.cycle.ErrorCode = 0;
}

}  // namespace morv

namespace morv {

namespace {

// "Y" or "N" to a question; `yesDefault` when the answer is empty.
bool AskYes(Node& node, const std::string& question, bool yesDefault) {
  // Any answer that does not start with Y is a no, even when the default is yes. A lost caller
  // also yields false, so gone() must be asked to tell the two apart.
  node.cycle.OutputLine = question;
  AskLine(node);
  if (node.gone()) return false;
  const std::string answer = UpperCase(TrimBlanks(node.cycle.terminal.TypedLine));
  return answer.empty() ? yesDefault : answer[0] == 'Y';
}

void ShowAutoLogoffHelp(Node& node) {
  const NodeConfig& c = node.config;
  ShowDisplayFile(node, c.TextFilePath + "AUTOOFF." + c.TextFileExtension, DisplayStyle::Stoppable);
  node.cycle.ErrorCode = 0;
}

}  // namespace

// False means the caller is gone or declined to edit, and declining also empties both marked
// lists. True can still come with an empty request, which the menu tests for.
bool EditBatchRequest(Node& node, std::vector<std::string>& request) {
  LibraryState& library = node.cycle.library;
  node.cycle.OutputLine = "Edit files to download ([Y],N)";
  GetNextAnswer(node);
  if (node.gone()) return false;
  if (node.cycle.terminal.OutputStopped) {
    // The flag carried the no and is cleared so that it does not stay set for later output.
    node.cycle.terminal.OutputStopped = false;
    library.MarkedFiles.clear();
    library.PendingMarkedFiles.clear();
    return false;
  }
  SendLine(node, "Files marked for DL are ...");
  SendLine(node, "FileName       Bytes        DL Time");
  SendLine(node, std::string(39, '~'));
  // The detail lines of the request, when its detail file was written.
  const std::string details = BatchDownloadListName(node) + ".DET";
  FileTable& files = NodeFiles(node);
  if (files.Open(TextFileNumber, details, FileMode::Input) == 0) {
    std::string line;
    for (int n = 0; n < 1000 && files.ReadLine(TextFileNumber, line) == 0; ++n) SendLine(node, line);
  }
  files.Close(TextFileNumber);
  node.cycle.ErrorCode = 0;
  std::vector<std::string> kept;
  for (const std::string& name : request) {
    if (AskYes(node, "Download " + name + " (Y,[N])", false)) kept.push_back(name);
    if (node.gone()) return false;
  }
  // The request is replaced only after every name has been answered; a caller lost halfway leaves
  // it as it was.
  request = kept;
  return true;
}

// `marked` tells whether a request of one file came from marking, since only then can E remove it.
// An unknown letter repeats the prompt, and a hundred rounds without a decision end as an abort.
AutoLogoffChoice RunAutoLogoffMenu(Node& node, std::vector<std::string>& request, bool marked) {
  LibraryState& library = node.cycle.library;
  TerminalState& t = node.cycle.terminal;
  const bool expert = node.cycle.caller.ExpertMode;
  if (!expert) ShowAutoLogoffHelp(node);
  const std::string prompt = expert ? "AutoLogOff command: A,[C],E,G,M,?,H"
                                    : "AutoLogOff command: A)bort,[C]ontinue,E)dit,G)oodbye,M)ark,?,H)elp";
  for (int tries = 0; tries < 100; ++tries) {
    if (node.gone()) return AutoLogoffChoice::Abort;
    node.cycle.OutputLine = prompt;
    ReadCommandWords(node);
    if (node.gone()) return AutoLogoffChoice::Abort;
    const std::string answer =
        t.InputWordCount < 1 ? "C" : UpperCase(TrimBlanks(t.InputWords[t.WordIndex])).substr(0, 1);
    if (answer.empty() || answer == "C") return AutoLogoffChoice::Continue;
    if (answer == "G") {
      t.AutoLogoffRequested = true;
      return AutoLogoffChoice::Continue;
    }
    if (answer == "A") {
      MergeIntoMarkedList(node);
      ClearFileWorkFiles(node);
      return AutoLogoffChoice::Abort;
    }
    if (answer == "H" || answer == "?") {
      ShowAutoLogoffHelp(node);
    } else if (answer == "E") {
      // A single unmarked file is not edited; the caller is pointed to A and the menu returns.
      if (request.size() == 1 && !marked) {
        SendLine(node, "You have 1 File to Download... " + request[0]);
        SendLine(node, "Pick A)bort to remove File from Queue");
        WaitSeconds(node, 2);
      } else if (request.size() == 1) {
        if (AskYes(node, "Remove the Marked File ([Y],N)", true)) {
          UnmarkName(node, request[0]);
          request.clear();
          return AutoLogoffChoice::RequestEmptied;
        }
      } else if (request.size() > 1) {
        // The earlier names are kept because EditBatchRequest overwrites the request, and the
        // difference shows which marks to remove. If names remain, the menu comes back with the
        // shorter request.
        const std::vector<std::string> before = request;
        if (!EditBatchRequest(node, request)) return AutoLogoffChoice::RequestEmptied;
        // The names left out are no longer marked; the kept ones stay as they were.
        for (const std::string& name : before)
          if (std::find(request.begin(), request.end(), name) == request.end()) UnmarkName(node, name);
        if (request.empty()) return AutoLogoffChoice::RequestEmptied;
      }
    } else if (answer == "M") {
      std::string fresh;
      std::string mark = "M";
      t.WordLimit = t.WordIndex;  // the prompt asks for the names
      AskFileCommand(node, "M", mark, true, "#'s or file", fresh, library.PersonalDirectory);
      if (node.gone()) return AutoLogoffChoice::Abort;
      // The whole list: the new marks in front of the earlier ones, the pending names too.
      MergeIntoMarkedList(node);
      std::string rest;
      for (const std::string& name : MarkedNames(library.MarkedFiles))
        if (!ListHasName(fresh, name)) rest += name + "\r";
      // A name marked again moves to the front and is not listed twice: new marks A and B before
      // an earlier B and C give A, B, C.
      library.MarkedFiles = fresh + rest;
      return AutoLogoffChoice::MarkMore;
    }
  }
  return AutoLogoffChoice::Abort;
}

}  // namespace morv
