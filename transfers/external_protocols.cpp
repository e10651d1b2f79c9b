/*
 * Runs downloads and uploads through outside protocol programs and afterwards works out which
 * files arrived. AnnounceTransfer expands the command template and hands it to
 * RunExternalProtocol, which either runs the program as a child or leaves the node through a batch
 * file; after such an exit FinishPendingTransfer picks the session up again. A control file named
 * after the node can tell the program its work, and the log is read back under the same name by
 * the word positions of a ResultLayout. Uploaded files go from the receiving directory through
 * TakeReceivedUpload into locked receive files, whose locks stay in the transfer state until
 * ReleaseReceivedUploads.
 */
#include "transfers/external_protocols.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/time_accounting.h"
#include "doors/door_exit.h"
#include "doors/drop_files.h"
#include "doors/external_program.h"
#include "files/file_index.h"
#include "files/transfer_names.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/locks.h"
#include "platform/numbers.h"
#include "platform/real.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"
#include "transfers/protocols.h"
#include "transfers/transfer_flow.h"
#include "transfers/upload_completion.h"

namespace morv {

namespace {

TransferState& Xfer(Node& node) { return node.cycle.library.transfer; }
std::string Id(Node& node) { return node.cycle.core.commandLine.NodeId; }

// Word positions of a layout beyond this are no positions.
constexpr int kMaxWordPosition = 64;
// Files a receiving directory is looked through for, at most.
constexpr int kMaxReceivedFiles = 512;
// Descriptions of an additional file asked again after ABORT, at most.
constexpr int kMaxDescriptionRounds = 5;
// Recorded as the description when the caller is gone before giving one, so that the additional
// file still gets its list entry.
constexpr char kUnavailable[] = " >>> Description Unavailable <<< ";

// 1 is a download and other values are handled as an upload. A zero in the transfer state falls
// back to the core's copy, which RunExternalProtocol sets before it leaves through the batch file.
int Direction(Node& node) {
  const int d = Xfer(node).TransferDirection;
  return d != 0 ? d : node.cycle.core.TransferDirection;
}

// Splits at blanks only, so a tab stays inside its word and a run of blanks leaves no empty word:
// "z  500 a.zip" gives three words. It stops after 64, the highest position a layout can name.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t p = 0;
  while (p < line.size() && words.size() < static_cast<std::size_t>(kMaxWordPosition)) {
    const std::size_t start = line.find_first_not_of(' ', p);
    if (start == std::string_view::npos) break;
    std::size_t end = line.find(' ', start);
    if (end == std::string_view::npos) end = line.size();
    words.emplace_back(line.substr(start, end - start));
    p = end;
  }
  return words;
}

// CR and LF each end a line and empty lines are dropped, so a CR LF pair gives one line end, not
// two. Ctrl-Z ends the text, but what stands before it on its line is kept. The number of lines
// and their length are bounded, so an oversized log is cut rather than refused.
std::vector<std::string> TextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t p = 0;
  while (p < text.size() && lines.size() < kMaxLogEntries) {
    std::size_t end = text.find_first_of("\r\n\x1a", p);
    if (end == std::string_view::npos) end = text.size();
    if (end > p) lines.emplace_back(text.substr(p, std::min(end - p, kMaxLogLineLength)));
    if (end < text.size() && text[end] == '\x1a') break;
    p = end + 1;
  }
  return lines;
}

// An empty result means that the name did not resolve or is a device; callers must test for it
// before they use the path.
std::string HostPath(Node& node, const std::string& dosName, DosNames::Purpose purpose) {
  const ResolvedName r = NodeNames(node).Resolve(dosName, purpose);
  if (!r.ok() || r.isDevice()) return std::string();
  return r.hostPath;
}

// The whole text of a small file of the board; "" when it is missing.
std::string ReadSmallFile(Node& node, const std::string& dosName, std::size_t limit) {
  const std::string host = HostPath(node, dosName, DosNames::Purpose::Existing);
  if (host.empty()) return std::string();
  std::FILE* f = std::fopen(host.c_str(), "rb");
  if (!f) return std::string();
  // The buffer is the bound: of a longer file just the first `limit` bytes are returned, with no
  // sign that the rest is missing.
  std::string text(limit, '\0');
  const std::size_t n = std::fread(text.data(), 1, limit, f);
  std::fclose(f);
  text.resize(n);
  return text;
}

// A name can be appended to the result directly: "C:\UP" becomes "C:\UP\", while "C:" and an empty
// path stay as they are.
std::string UploadDirectoryPrefix(Node& node) {
  std::string p = node.config.UploadPath;
  if (!p.empty() && p.back() != '\\' && p.back() != ':') p += "\\";
  return p;
}

// Drops drive and path. The extension carries its own dot, so the two parts join without one.
std::string NameAndExtension(const std::string& fullName) {
  const FileSpec spec = SplitFileSpec(fullName, true);
  return spec.name + spec.extension;
}

// The full names of a plain list file (the upload list, the download list), at most 512.
std::vector<std::string> ListedNames(Node& node, const std::string& dosName) {
  std::vector<std::string> names;
  for (const std::string& line : TextLines(ReadSmallFile(node, dosName, 65536))) {
    // Upper case, because these names are compared byte for byte with the upper-cased names from
    // the log.
    const std::string name = UpperCase(TrimBlanks(line));
    if (!name.empty()) names.push_back(name);
  }
  return names;
}

// Gives the host path of a file in the receiving directory, or "" when no regular file of that
// name is there. This is the test that a file named in the log really arrived.
std::string HostReceived(Node& node, const std::string& name) {
  const ResolvedName r = NodeNames(node).ResolveOutside(ReceivingDirectory(node), name);
  if (!r.ok() || !r.exists) return std::string();
  struct stat st {};
  if (::stat(r.hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::string();
  return r.hostPath;
}

// Copies a file's bytes over another's, keeping the target's inode (and the lock on it).
bool CopyInto(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // Opened without O_CREAT, so the target must exist already. O_TRUNC empties it at once: a copy
  // that fails later leaves a partial target, which the caller has to deal with.
  const int out = ::open(to.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool ok = true;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    // A write may take fewer bytes than asked, so the loop goes on from `done` until the whole
    // block is out; an interrupted call is simply repeated.
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      done += w;
    }
    if (!ok) break;
  }
  ::close(in);
  // A write error can show up as late as the close, so a failing close makes the copy a failed
  // one.
  if (::close(out) != 0) ok = false;
  return ok;
}

// The line the local screen shows while a protocol runs, and the exit batch echoes.
std::string CallerLine(Node& node) {
  const CallerState& caller = node.cycle.caller;
  return IntegerText(caller.CallerSecurity) + " " + caller.CallerName + " " + TrimBlanks(caller.CityText);
}

// The escape sequence goes straight to the console, so the node's own record of row and column is
// set here to match it.
void LocalCursorTo(Node& node, int row) {
  node.platform.console->Write("\x1b[" + std::to_string(row) + ";1H");
  node.cycle.terminal.LocalCursorRow = static_cast<int16_t>(row);
  node.cycle.terminal.LocalCursorColumn = 1;
}

// The end of every run: two line ends, the local cursor on row 24.
void AfterRun(Node& node) {
  SendLineEnds(node, 2);
  LocalCursorTo(node, 24);
}

std::string Pad(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Changes A to Z alone, whatever the locale, so bytes above 127 in a name stay as they are.
std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// The plain files of a host directory, at most kMaxReceivedFiles.
std::vector<std::string> HostFiles(const std::string& directory) {
  std::vector<std::string> names;
  DIR* d = ::opendir(directory.c_str());
  if (d == nullptr) return names;
  while (struct dirent* e = ::readdir(d)) {
    if (names.size() >= static_cast<std::size_t>(kMaxReceivedFiles)) break;
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // lstat looks at a link itself: a link to a directory is listed too, and
    // ClearReceivingDirectory then removes the link and not what it points to.
    if (::lstat((directory + "/" + name).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) names.push_back(name);
  }
  ::closedir(d);
  return names;
}

std::string FirstWord(const std::string& text) {
  const std::string t = TrimBlanks(text);
  return t.substr(0, t.find(' '));
}

}  // namespace

// ---- the log ------------------------------------------------------------------------------------

ResultLayout ParseResultLayout(std::string_view field) {
  // Reads a field of the form status=failure-name. "2=F-5" means: the status is word 2, "F" marks
  // a failure, the file name is word 5. In "4=E=A-11" the failure text ends at the second "=", and
  // the "=A" asks for the one-line control file. Without a usable "=" the positions keep the
  // defaults of ResultLayout.
  ResultLayout layout;
  const std::string text = TrimBlanks(std::string(field));
  layout.oneLineControl = text.find("=A") != std::string::npos;
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0 || eq + 1 >= text.size()) return layout;
  const Double status = Val(text.substr(0, eq));
  const std::string rest = text.substr(eq + 1);
  const std::size_t end = rest.find_first_of("=-");
  // A position outside 1 to 64 falls back to word 4, as the name's position below falls back to
  // word 11; a 70 before the "=" therefore reads word 4.
  layout.statusWord = status >= 1 && status <= kMaxWordPosition ? ToInteger<int>(status) : 4;
  layout.failureStatus = rest.substr(0, end);
  const std::size_t dash = rest.find('-');
  if (dash != std::string::npos) {
    const Double name = Val(rest.substr(dash + 1));
    layout.nameWord = name >= 1 && name <= kMaxWordPosition ? ToInteger<int>(name) : 11;
  }
  return layout;
}

// Picks status and name out of each log line by the layout's positions. With status word 1 and
// name word 3, "z 500 games.zip" gives status "z" and name "GAMES.ZIP".
std::vector<ProtocolLogEntry> ParseProtocolLog(std::string_view text, const ResultLayout& layout, int direction) {
  std::vector<ProtocolLogEntry> entries;
  for (const std::string& line : TextLines(text)) {
    const std::vector<std::string> words = Words(line);
    // Positions count from 1, and one beyond the end of the line yields "" instead of reading past
    // the words.
    const auto word = [&](int position) {
      return position >= 1 && position <= static_cast<int>(words.size()) ? words[static_cast<std::size_t>(position - 1)]
                                                                          : std::string();
    };
    ProtocolLogEntry entry;
    entry.status = word(layout.statusWord);
    // Lines with status "B" give no entry in either direction, those with "H" none for a download;
    // the comparison is case-sensitive, so "b" and "h" go on to the checks below.
    if (entry.status == "B" || (direction == 1 && entry.status == "H")) continue;
    entry.name = UpperCase(word(layout.nameWord));
    // A line too short to reach its status word, or whose name fails either name check, is dropped
    // without a message.
    if (entry.status.empty() || !DosNames::IsBareName(entry.name) ||
        TransferNameShape(entry.name, false, true) != TransferNameKind::Good) {
      continue;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Finds a name by its dot instead of by word position. The first dot of the line counts, with up
// to 8 characters before it and 3 after. In "z 12345 GAMES.ZIP 0" the dot is at 13, the window
// from 5 is "45 GAMES.ZIP", and cutting after the last blank before the dot leaves "GAMES.ZIP".
std::string LogLineFileName(std::string_view line) {
  const std::size_t dot = line.find('.');
  if (dot == std::string_view::npos) return std::string();
  const std::size_t from = dot >= 8 ? dot - 8 : 0;
  std::string window(line.substr(from, 12));
  const std::size_t at = dot - from;
  // The search runs backwards from the dot, so separators after it are not seen here; the two
  // steps below handle those.
  const std::size_t cut = window.find_last_of(" \\/:", at);
  if (cut != std::string::npos) window = window.substr(cut + 1);
  window = window.substr(0, window.find(' '));
  // A path part after the "." is no name at all.
  return window.find_first_of("\\/:") == std::string::npos ? window : std::string();
}

// The layout's failure text matches in either case, and "L" or "l" is a failure in both
// directions. A lower-case "s" counts as one for downloads only; "S" does so just when the layout
// says it.
bool FailedStatus(const std::string& status, const ResultLayout& layout, int direction) {
  return status == layout.failureStatus || UpperCase(status) == UpperCase(layout.failureStatus) ||
         status == "L" || status == "l" || (direction == 1 && status == "s");
}

// ---- files ----------------------------------------------------------------------------------------

std::string TransferControlFileName(Node& node) { return "XFER" + Id(node) + ".DEF"; }

std::string ReceivingDirectory(Node& node) {
  // Nine characters: no caller's 8.3 name can be this directory.
  return UploadDirectoryPrefix(node) + "NODE" + Id(node) + "RECV";
}

bool PrepareReceivingDirectory(Node& node) {
  const std::string host = HostPath(node, ReceivingDirectory(node), DosNames::Purpose::Create);
  if (host.empty()) return false;
  // The directory stays from one upload to the next, so EEXIST is the usual outcome. A plain file
  // of that name gives EEXIST too, which is why the stat below decides the result.
  if (::mkdir(host.c_str(), 0777) != 0 && errno != EEXIST) return false;
  ClearReceivingDirectory(node);
  struct stat st {};
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void ClearReceivingDirectory(Node& node) {
  const std::string host = HostPath(node, ReceivingDirectory(node), DosNames::Purpose::Create);
  if (host.empty()) return;
  // Subdirectories are left alone, and one call removes at most 512 files.
  for (const std::string& name : HostFiles(host)) ::unlink((host + "/" + name).c_str());
}

void WriteTransferControlFile(Node& node, const std::string& code) {
  TransferState& x = Xfer(node);
  const ResultLayout layout = ParseResultLayout(x.ResultLayout);
  // Nothing is written for a protocol that has statistics on and did not ask for the one-line
  // form. StatisticsOff takes precedence when both hold: four lines with the name, an empty line,
  // the code and "S". The other form is a single line, name,,code.
  if (!x.StatisticsOff && !layout.oneLineControl) return;
  // The outside program is a program of this host: it gets the file's host path.
  std::string name = node.cycle.terminal.WorkFileName;
  const std::string host = HostPath(node, name, DosNames::Purpose::Create);
  if (!host.empty()) name = host;
  FileTable& files = NodeFiles(node);
  if (files.Open(2, TransferControlFileName(node), FileMode::Output) != 0) {
    // A control file that cannot be opened does not stop the transfer; the error is cleared so
    // that later code does not take it for its own.
    node.cycle.ErrorCode = 0;
    return;
  }
  if (x.StatisticsOff) {
    files.Write(2, name + "\r\n\r\n" + code + "\r\nS\r\n");
  } else {
    files.Write(2, name + ",," + code + "\r\n");
  }
  files.Close(2);
  node.cycle.ErrorCode = 0;
}

// Reads the very file WriteTransferControlFile writes. If the program left it untouched, the
// control lines come back as the text, and a missing file gives "".
std::string ReadTransferLog(Node& node) { return ReadSmallFile(node, TransferControlFileName(node), 65536); }

// ---- the run --------------------------------------------------------------------------------------

void AnnounceTransfer(Node& node) {
  TransferState& x = Xfer(node);
  LibraryState& library = node.cycle.library;
  TerminalState& t = node.cycle.terminal;
  const int direction = Direction(node);
  const bool download = direction == 1;
  const std::string& command = download ? x.DownloadCommandTemplate : x.UploadCommandTemplate;
  // Expanded once: every value is quoted as it goes in and never looked at again.
  const std::string prepared = ShellCommandLine(node, command, CommandCodes::Templates);
  SendLine(node, t.HighlightColor[4] + "Protocol     : " + t.HighlightColor[10] + x.ProtocolName + t.NormalColor);
  SendLineWithEnds(node, t.HighlightColor[4] + "Ready to " + (download ? "send: " : "receive: ") + t.NormalColor, 0);
  // A two-way run is not labelled as a batch upload, even when the batch flag is set.
  const bool batchUpload = library.BatchUploadActive && !library.BidirectionalProtocol;
  if (batchUpload || (download && library.BatchTransferActive)) {
    SendLineWithEnds(node, t.HighlightColor[10] + "(BATCH)" + t.NormalColor, 0);
  }
  SendLineEnds(node, 1);
  // Uploads take their names from the node's upload list, batch and two-way downloads from the
  // download list. A single download reads no list, so `names` stays empty and RequestedName is
  // shown instead.
  std::vector<std::string> names;
  if (!download) {
    names = ListedNames(node, node.cycle.core.NodeWorkPath + "NFUP" + Id(node));
  } else if (library.BidirectionalProtocol || library.BatchTransferActive) {
    names = ListedNames(node, library.BatchDownloadListFile);
  }
  if (!names.empty()) {
    for (const std::string& name : names) {
      const std::size_t cut = name.find_last_of("\\/");
      SendLine(node, t.HighlightColor[9] + "   " + UpperCase(cut == std::string::npos ? name : name.substr(cut + 1)) +
                         t.NormalColor);
    }
  } else {
    SendLine(node, t.HighlightColor[2] + "   " + x.RequestedName + t.NormalColor);
  }
  if (t.AutoLogoffRequested) {
    SendLine(node, t.HighlightColor[4] + "Automatic LogOff if " + t.HighlightColor[6] + "TRANSFER " +
                       t.HighlightColor[4] + "Successful" + t.NormalColor);
  }
  // A caller who hung up during the announcement gets no protocol run, and no control file is
  // written either.
  if (node.gone()) return;
  RunExternalProtocol(node, prepared);
}

void RunExternalProtocol(Node& node, const std::string& preparedCommand) {
  TransferState& x = Xfer(node);
  CoreState& core = node.cycle.core;
  TerminalState& t = node.cycle.terminal;
  const int direction = Direction(node);
  WriteTransferControlFile(node, node.cycle.library.UsedProtocolCode);
  const std::string& form = x.RunForm;
  // The first character of RunForm decides for downloads, the last for uploads. With "SX" a
  // download runs as a child while an upload exits to the batch file; an empty form exits for
  // both.
  const bool child = !form.empty() && ((direction == 1 && form.front() == 'S') || (direction != 1 && form.back() == 'S'));
  if (child) {
    WriteLocalLine(node, t.HighlightColor[10] + CallerLine(node) + t.NormalColor, 1);
    // The command was expanded in AnnounceTransfer already. Marking it as prepared keeps text that
    // came from a value, such as a file name, from being expanded as a code.
    RunExternalProgram(node, preparedCommand, CommandCodes::Prepared);
    AfterRun(node);
    return;
  }
  const std::string& command = direction == 1 ? x.DownloadCommandTemplate : x.UploadCommandTemplate;
  const std::string program = FirstWord(command);
  if (program.empty()) return;
  // Checked before the node leaves: once it has exited to the batch file, it could no longer tell
  // anyone that the program is missing.
  if (!ProtocolProgramExists(node, command)) {
    t.LocalDisplayOn = true;
    WriteLocalLine(node, "Missing door program", 1);
    WriteCallersLog(node, "Missing door program " + program, LogKind::TimedIfAllEvents);
    return;
  }
  // The pending mark and the direction must be set before the exit, because a successful exit does
  // not return to this function.
  core.ExternalTransferPending = true;
  core.TransferDirection = static_cast<int16_t>(direction);
  SendLine(node, "Exiting to External Pgm for Transfer");
  LocalCursorTo(node, 25);
  WriteLocalText(node, "\n");
  WriteDoorInfoFile(node);
  // The batch's writer quotes the echoed text: a caller's city must not become a command.
  ExitToBatchFile(node, {"CLS", "ECHO " + CallerLine(node), node.config.BatchPrefix + "COMMAND /C " + preparedCommand,
                         node.config.ExitBatchReturnLine});
  // Still here: the node could not leave, and nothing ran.
  core.ExternalTransferPending = false;
}

void FinishPendingTransfer(Node& node) {
  TerminalState& t = node.cycle.terminal;
  if (!IsLocalLogon(node)) {
    // The port has to be open again before the first line is sent. An eight-bit line gets no
    // parity and 8 data bits, others even parity and 7.
    OpenCallerPort(node, node.config.PortSpeedText, t.EightBitLine ? ",N,8,1" : ",E,7,1");
    // The caller's modem settles after its program ended; slower lines take longer.
    WaitSeconds(node, 7 + t.SpeedCode);
    SendLine(node, "Reloading MORV-PC.  Please be patient.");
  }
  AfterRun(node);
}

// Swaps the upload directory restored after an exit into the configuration and returns the
// configured values, which the caller must hand to PutBackUploadTarget. When nothing was restored,
// `taken` stays false and the configuration is untouched.
UploadTarget TakeRestoredUploadTarget(Node& node) {
  const DoorState& doors = node.cycle.doors;
  UploadTarget saved;
  if (doors.RestoredUploadDirFileName.empty()) return saved;
  saved.taken = true;
  saved.dirFileName = node.config.UploadDirFileName;
  saved.fmsDirectoryInUse = node.config.FmsDirectoryInUse;
  node.config.UploadDirFileName = doors.RestoredUploadDirFileName;
  // Line 8 is the FMS setting as it was, unless the upload directory was the default
  // directory file, which makes it true on its own and says nothing of the setting.
  const bool defaultDirectory = UpperCase(doors.RestoredUploadDirFileName) == UpperCase(DefaultDirectoryFile(node));
  // A restored "no" always turns the FMS setting off. A restored "yes" turns it on, as -1, just
  // when the directory is not the default one and the setting is 0; a nonzero value is kept, since
  // it may hold more than a yes.
  if (!doors.RestoredFmsUpload) {
    node.config.FmsDirectoryInUse = 0;
  } else if (!defaultDirectory && node.config.FmsDirectoryInUse == 0) {
    node.config.FmsDirectoryInUse = -1;
  }
  return saved;
}

void PutBackUploadTarget(Node& node, const UploadTarget& saved) {
  if (!saved.taken) return;
  node.config.UploadDirFileName = saved.dirFileName;
  node.config.FmsDirectoryInUse = saved.fmsDirectoryInUse;
}

// ---- after the run --------------------------------------------------------------------------------

void ShowTransferStatistics(Node& node) {
  TerminalState& t = node.cycle.terminal;
  const std::string text = ReadTransferLog(node);
  SendLineEnds(node, 2);
  SendLine(node, t.HighlightColor[4] + " Stats on this Transfer ..." + t.NormalColor);
  SendLine(node, t.HighlightColor[9] + "FileName         Bytes  Dtr Rate   CPS      Errors " + t.NormalColor);
  SendLine(node, t.HighlightColor[9] + std::string(54, '~') + t.NormalColor);
  for (const std::string& line : TextLines(text)) {
    // Lines without "rs " are skipped, and the same match marks where the figures end. From "z
    // 1024 0 errors 5" the match is at 13, so the text shown is " 1024 0 errors", without the
    // status letter and what follows the errors.
    const std::size_t rs = line.find("rs ");
    if (rs == std::string::npos) continue;
    const std::string stats = rs + 2 > 1 ? line.substr(1, rs + 1) : std::string();
    SendLine(node, t.TextColor[1] + Pad(LogLineFileName(line), 15) + stats + t.NormalColor);
    if (node.gone()) return;
  }
  SendLineEnds(node, 1);
}

// Moves one file from the receiving directory to the receive name of its final name. False means
// that nothing usable is there: the file did not arrive, another node holds the name, or the copy
// failed.
bool TakeReceivedUpload(Node& node, const std::string& name, const std::string& finalName) {
  TransferState& x = Xfer(node);
  const std::string received = HostReceived(node, name);
  if (received.empty()) return false;
  const std::string receive = HostPath(node, UploadReceiveName(finalName), DosNames::Purpose::Create);
  if (receive.empty()) return false;
  bool held = false;
  // A name this node holds already is not locked a second time; the lock from before covers this
  // copy too.
  for (const auto& h : x.HeldReceives) held = held || h.first == receive;
  if (!held) {
    std::shared_ptr<RangeLockFile> lock = RangeLockFile::Open(receive, true);
    // The lock decides between two nodes that receive the same name. The loser's file is deleted
    // from its receiving directory, and the winner's receive file is not touched.
    if (!lock || !lock->TryLock(0, 0)) {
      SendLine(node, NameAndExtension(finalName) + " is being uploaded on another node");
      ::unlink(received.c_str());
      return false;
    }
    // The lock is kept beyond this function, so no other node can take the name between the copy
    // and the completion of the upload.
    x.HeldReceives.emplace_back(receive, std::move(lock));
  }
  const bool ok = CopyInto(received, receive);
  ::unlink(received.c_str());
  // Emptied, not deleted, while the lock is held: ReleaseReceivedUploads removes receive files of
  // size zero.
  if (!ok) ::truncate(receive.c_str(), 0);
  return ok;
}

void ReleaseReceivedUploads(Node& node) {
  TransferState& x = Xfer(node);
  for (auto& h : x.HeldReceives) {
    // A receive file the completion did not take is the partial one of a failed upload.
    struct stat st {};
    if (::stat(h.first.c_str(), &st) == 0 && st.st_size == 0) ::unlink(h.first.c_str());
  }
  // The locks go last. Were they released before the unlink, another node could take the name and
  // lose the receive file it had just begun.
  x.HeldReceives.clear();
}

// Returns true when the board has the file already, after deleting the received copy and telling
// the caller. An additional file arrives unannounced, so this check can come only after the
// transfer.
bool RemoveDuplicateBatchFiles(Node& node, const std::string& name) {
  const NodeConfig& c = node.config;
  TerminalState& t = node.cycle.terminal;
  const FileSpec spec = SplitFileSpec(name, true);
  std::vector<std::string> tries = {name};
  const std::string ext = c.DefaultArchiveExtension;
  // The same base name with the default archive extension counts as a duplicate too: with ZIP as
  // the default, GAMES.TXT is also looked up as GAMES.ZIP, while GAMES.ZIP is tried once.
  if (!ext.empty() && "." + ext != spec.extension) tries.push_back(spec.name + "." + ext);
  bool found = false;
  for (const std::string& n : tries) {
    std::string located = n;
    LocateDownloadFile(node, located, c.DownloadPaths, static_cast<int>(c.DownloadPaths.size()), false, "U");
    node.cycle.ErrorCode = 0;
    // The lookup reports through CheckResult, nonzero for a file found. It is reset after the loop
    // so that later code does not read it as its own result.
    if (node.cycle.CheckResult != 0) {
      found = true;
      break;
    }
    // The upload path itself, whether or not the download paths list it.
    if (FileExists(node, UploadDirectoryPrefix(node) + n)) {
      found = true;
      break;
    }
  }
  node.cycle.CheckResult = 0;
  if (!found) return false;
  const std::string received = HostReceived(node, name);
  if (!received.empty()) ::unlink(received.c_str());
  WriteCallersLog(node, "Duplicate additional file " + name + " deleted!", LogKind::Untimed);
  SendLine(node, t.EmphasisColor + "Additional File " + name + " already exists here!" + t.NormalColor);
  SendLine(node, t.EmphasisColor + "Deleting file & removing credits!" + t.NormalColor);
  return true;
}

void FinishExternalUpload(Node& node) {
  TransferState& x = Xfer(node);
  LibraryState& library = node.cycle.library;
  TerminalState& t = node.cycle.terminal;
  const ResultLayout layout = ParseResultLayout(x.ResultLayout);
  std::vector<std::string> announced;
  for (const std::string& full : ListedNames(node, node.cycle.core.NodeWorkPath + "NFUP" + Id(node))) {
    announced.push_back(NameAndExtension(full));
  }
  // Files on the download list count as announced as well, so one sent to the caller in the same
  // run is not taken for an additional upload.
  if (!library.BatchDownloadListFile.empty()) {
    for (const std::string& full : ListedNames(node, library.BatchDownloadListFile)) {
      const std::size_t cut = full.find_last_of("\\/");
      announced.push_back(cut == std::string::npos ? full : full.substr(cut + 1));
    }
  }
  const bool autoLogoff = t.AutoLogoffRequested;
  bool extraFound = false;
  const bool wasBatch = library.BatchUploadActive;
  const std::vector<std::string> lines = TextLines(ReadTransferLog(node));
  for (const std::string& line : lines) {
    const std::string name = UpperCase(LogLineFileName(line));
    if (name.empty() || !DosNames::IsBareName(name) || TransferNameShape(name, false, true) != TransferNameKind::Good) {
      continue;
    }
    if (std::find(announced.begin(), announced.end(), name) != announced.end()) continue;
    // A failed file is not kept.
    const std::vector<std::string> words = Words(line);
    const std::size_t s = static_cast<std::size_t>(layout.statusWord);
    // A line too short to have a status word is not treated as failed; whether its file was
    // received decides below.
    if (s <= words.size() && FailedStatus(words[s - 1], layout, 2)) continue;
    if (HostReceived(node, name).empty()) continue;
    // Noted before the duplicate check and the move, so a second log line with the same name is
    // passed over, however this one ends.
    announced.push_back(name);
    SendLine(node, t.EmphasisColor + "Additional File " + name + " Detected!" + t.NormalColor);
    if (RemoveDuplicateBatchFiles(node, name)) continue;
    const std::string finalName = UploadDirectoryPrefix(node) + name;
    if (!TakeReceivedUpload(node, name, finalName)) continue;
    extraFound = true;
    x.RequestedName = name;
    x.CurrentUploadName = finalName;
    // With the caller gone nobody can be asked, so the entry is recorded with fixed values and
    // addressed to SYSOP.
    if (node.gone()) {
      x.UploadDescription = kUnavailable;
      x.UploadCategory = "***";
      x.UploadAddressee = "SYSOP";
      RecordUploadListEntry(node, finalName);
      continue;
    }
    // Each additional file is described as a single upload, so the batch flag is off meanwhile;
    // the saved value returns after the loop.
    library.BatchUploadActive = false;
    x.MultiFileUpload = true;
    if (x.DescribeAfterUpload) {
      RecordUploadListEntry(node, finalName);
    } else {
      for (int round = 0; round < kMaxDescriptionRounds; ++round) {
        // A false result asks for the description again, for at most five rounds; a lost caller
        // ends the rounds early.
        if (DescribeUpload(node, finalName, true) || node.gone()) break;
      }
      if (node.gone() && x.UploadAddressee.empty()) {
        x.UploadDescription = kUnavailable;
        x.UploadCategory = "***";
        x.UploadAddressee = "SYSOP";
        RecordUploadListEntry(node, finalName);
      }
    }
  }
  library.BatchUploadActive = wasBatch;
  // An additional file cancels the automatic logoff. Without one the request is put back as it was
  // before the loop.
  t.AutoLogoffRequested = extraFound ? false : autoLogoff;
}

// ---- the download time lock -----------------------------------------------------------------------

bool CheckDownloadTimeLock(Node& node) {
  CallerState& caller = node.cycle.caller;
  TerminalState& t = node.cycle.terminal;
  ComputeMinutesLeft(node);
  const Double lasted = node.cycle.core.SessionElapsedSeconds;
  const Double lock = caller.Limits.TimeLockSeconds;
  // True lets the download go ahead: there is no lock, or the session has lasted longer than it.
  // At exactly the lock's length the function is still refused, with 0 minutes and 0 seconds to
  // go.
  if (lock <= 0 || lasted > lock) return true;
  // The rest is split into minutes and seconds: a lock of 600 with 475 seconds elapsed leaves 125,
  // shown as 2 minutes and 5 seconds.
  const long remaining = ToInteger<long>(lock - lasted);
  std::string first = caller.CallerFirstName;
  if (!first.empty()) first = UpperCase(first.substr(0, 1)) + LowerAscii(first.substr(1));
  SendLine(node, "Sorry, " + first + ", function locked" + NumberText(static_cast<Single>(remaining / 60)) +
                     " more minutes" + NumberText(static_cast<Single>(remaining % 60)) + " seconds");
  const std::string help = node.config.HelpFilePrefix + "TIMELOCK" + node.config.HelpFileExtension;
  if (FileExists(node, help)) ShowDisplayFile(node, help, DisplayStyle::Stoppable);
  node.cycle.CheckResult = 0;
  t.WordLimit = 0;
  t.InputWordCount = 0;
  return false;
}

}  // namespace morv
