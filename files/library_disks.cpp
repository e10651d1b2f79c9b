/*
 * Lets a caller pick a numbered disk kept as a directory, packs it and its subdirectories into
 * archives, and tracks which archives are still to be fetched. Requests enter through
 * RunLibraryDiskCommand, which hands on to one step. The steps share the node's LibraryState:
 * choosing sets the disk number, its path and the library drive's current directory; archiving
 * reads these and fills the list of archive names; showing and dropping work on that list. The
 * archiver and the directory search use the drive's current directory, so a disk must be entered
 * before it is archived.
 */
#include "files/library_disks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "files/file_index.h"
#include "platform/child_process.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/wildcard.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"

namespace morv {

namespace {

constexpr int WorkFile = 2;
// Records of the disk list read at most: a list longer than any library is a broken file.
constexpr int MostDiskRecords = 100000;
// Files handed to the archiver in one run, and the lines of DKDIR.LST read back.
constexpr std::size_t MostArchivedFiles = 4096;
constexpr int MostDirectoryLines = 1000;
// The longest an archiver may run, and the most of its output shown on the local screen.
constexpr int64_t ArchiverBoundMillis = 30 * 60 * 1000;
constexpr std::size_t ShownOutputBytes = 4096;
constexpr int ShownOutputLines = 20;
// The most digits a typed disk number may have (the value must fit the range test).
constexpr std::size_t MostDiskDigits = 9;

LibraryState& Library(Node& node) { return node.cycle.library; }

// Runs before std::stol, which throws on an empty or non-numeric word. Nine digits give at most
// 999999999, which fits even a 32-bit long, so the conversion cannot overflow either.
bool DigitsOnly(const std::string& word) {
  return !word.empty() && word.size() <= MostDiskDigits &&
         std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string TrimRightBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Splits at blanks only, and runs of blanks give no empty words: " zip  -q" becomes "zip" and
// "-q". Quotes have no special meaning, so an argument cannot contain a blank.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t start = text.find_first_not_of(' ', at);
    if (start == std::string::npos) break;
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    at = end;
  }
  return words;
}

char DriveLetter(const std::string& drive) {
  if (drive.size() >= 2 && drive[1] == ':') return UpperCase(drive.substr(0, 1))[0];
  return 0;
}

bool RemoteCaller(Node& node) { return !IsLocalLogon(node); }

// Cursor back to the bottom row of the sysop's screen, where the node writes next.
void LocalCursorToBottom(Node& node) {
  WriteLocalText(node, "\x1b[24;1H");
  node.cycle.terminal.LocalCursorRow = 24;
  node.cycle.terminal.LocalCursorColumn = 1;
}

// An unnamed file that takes a child's output.
class OutputCapture {
 public:
  // O_TMPFILE makes a file without a directory entry, so it disappears with its last descriptor.
  // When the open fails, fd() hands out the null option instead and ShowLocally shows nothing.
  OutputCapture() : fd_(open(P_tmpdir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600)) {}
  ~OutputCapture() {
    if (fd_ >= 0) close(fd_);
  }
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;
  int fd() const { return fd_ >= 0 ? fd_ : ChildOptions::Null; }
  void ShowLocally(Node& node) const {
    if (fd_ < 0) return;
    std::string text(ShownOutputBytes, '\0');
    // Reads from offset 0 whatever the file offset is: the child's writes share that offset and
    // have moved it to the end, where a plain read would return nothing.
    const ssize_t n = pread(fd_, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    int shown = 0;
    std::size_t start = 0;
    while (start < text.size() && shown < ShownOutputLines) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::string line = StripOutsideRange(text.substr(start, end - start), 31, 127);
      if (!line.empty()) {
        WriteLocalText(node, line.substr(0, 79) + "\r\n");
        ++shown;
      }
      start = end + 1;
    }
  }

 private:
  int fd_;
};

// The device or file that position 276 names, open for the archiver's output; -1 when it
// cannot be opened.
int OpenRemoteConsole(Node& node) {
  DosNames& names = NodeNames(node);
  const ResolvedName r = names.Resolve(node.config.RemoteConsoleDevice, DosNames::Purpose::Create);
  std::string host = r.isDevice() ? names.DevicePath(r.device) : r.hostPath;
  if (host.empty()) return -1;
  return open(host.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
}

// The archiver on every file of the library drive's current directory, into the archive
// named by `base` in the library work directory. Run with an argument vector: nothing of
// the disk list or of a file name reaches a shell.
void RunArchiver(Node& node, const std::string& base, const std::string& extension) {
  const NodeConfig& c = node.config;
  DosNames& names = NodeNames(node);
  // The argument vector is built in the order program, options, archive, files: "zip -q" on disk
  // 0005 gives zip, -q, the archive's host path, then the file names.
  const std::vector<std::string> words = Words(c.LibraryArchiverCommand);
  if (words.empty()) {
    WriteCallersLog(node, "No library archiver command", LogKind::Untimed);
    return;
  }
  ChildOptions options;
  if (c.LibraryArchiverPath.empty()) {
    options.argv.push_back(words[0]);
  } else {
    const ResolvedName program = names.Resolve(c.LibraryArchiverPath + words[0]);
    if (!program.ok() || program.isDevice()) {
      WriteCallersLog(node, "Cannot find " + c.LibraryArchiverPath + words[0], LogKind::Untimed);
      return;
    }
    options.argv.push_back(program.hostPath);
  }
  options.argv.insert(options.argv.end(), words.begin() + 1, words.end());
  const ResolvedName archive =
      names.Resolve(c.LibraryWorkPath + base + "." + extension, DosNames::Purpose::Create);
  if (!archive.ok() || archive.isDevice()) {
    WriteCallersLog(node, "Library work path missing: " + c.LibraryWorkPath, LogKind::Untimed);
    return;
  }
  options.argv.push_back(archive.hostPath);
  DirectorySearch search;
  std::size_t files = 0;
  // The drive without a backslash, as in "L:*.*", means its current directory, so the caller must
  // already have changed to the directory to be packed.
  for (int found = search.First(names, c.LibraryDrive + "*.*"); found == 0; found = search.Next()) {
    // The file past the limit stops the search, but those collected are still archived: of 4097
    // files the first 4096 go in.
    if (++files > MostArchivedFiles) {
      WriteCallersLog(node, "Library disk holds more than " + std::to_string(MostArchivedFiles) +
                                " files: the rest not archived", LogKind::Untimed);
      break;
    }
    const std::string& host = search.Current().hostPath;
    // Passes only the last path component, which the child finds because it starts in that
    // directory. Without a slash, npos + 1 wraps to 0 and keeps the whole name.
    options.argv.push_back(host.substr(host.rfind('/') + 1));
  }
  options.workingDirectory = names.CurrentHostDirectory(DriveLetter(c.LibraryDrive));

  OutputCapture capture;
  int console = -1;
  // Output goes to the remote console only when one is configured, FossilInUse is nonzero and the
  // logon is not local. Otherwise, or when the console cannot be opened, it is captured and its
  // beginning shown on the local screen after the run.
  if (!c.RemoteConsoleDevice.empty() && c.FossilInUse != 0 && RemoteCaller(node)) {
    console = OpenRemoteConsole(node);
  }
  options.stdoutFd = options.stderrFd = console >= 0 ? console : capture.fd();
  const ChildEnd end = RunChild(options, *node.platform.clock, ArchiverBoundMillis);
  if (console >= 0) {
    close(console);
  } else {
    capture.ShowLocally(node);
  }
  if (end == ChildEnd::NotStarted) {
    WriteCallersLog(node, "Cannot run " + options.argv[0], LogKind::Untimed);
  }
}

// DKDIR.LST: the subdirectories of the library drive's current directory as DOS "DIR" lists
// them ("." and ".." first below the root).
void WriteDirectoryList(Node& node, const std::string& listName) {
  DosNames& names = NodeNames(node);
  const char drive = DriveLetter(node.config.LibraryDrive);
  OpenFileForOutput(node, listName);
  if (node.cycle.ErrorCode != 0) return;
  // Fixed columns: eight for the name, a blank, three for the extension, then the mark and the
  // date. ReadDirectoryList takes the name from the first eight columns, so a change of width here
  // must be made there too.
  auto line = [](const std::string& name, const std::string& ext, uint16_t date, uint16_t time) {
    // DOS packs a date as seven bits of years since 1980, four of month and five of day: 0x21 is
    // month 1, day 1, year 0, printed as 01-01-80. The time holds the hour in its top five bits
    // and the minute in the next six.
    const int month = (date >> 5) & 15, day = date & 31, year = (1980 + (date >> 9)) % 100;
    int hour = time >> 11;
    const int minute = (time >> 5) & 63;
    const char half = hour >= 12 ? 'p' : 'a';
    hour = hour % 12 == 0 ? 12 : hour % 12;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d-%02d-%02d  %2d:%02d%c", month, day, year, hour, minute, half);
    std::string text = name;
    text.resize(8, ' ');
    text += " ";
    std::string e = ext;
    e.resize(3, ' ');
    return text + e + " <DIR>         " + stamp;
  };
  if (names.CurrentDirectory(drive) != "\\") {
    WriteTextLine(node, WorkFile, line(".", "", 0x21, 0), false);
    WriteTextLine(node, WorkFile, line("..", "", 0x21, 0), false);
  }
  DirectorySearch search;
  for (int found = search.First(names, node.config.LibraryDrive + "*.*", AttrDirectory); found == 0;
       found = search.Next()) {
    const DosDirEntry& e = search.Current();
    // The attribute given to the search lets directories in but does not keep ordinary files out.
    if ((e.attributes & AttrDirectory) == 0) continue;
    const std::size_t dot = e.name.find('.');
    WriteTextLine(node, WorkFile,
                  line(e.name.substr(0, dot), dot == std::string::npos ? "" : e.name.substr(dot + 1),
                       e.date, e.time),
                  false);
  }
  NodeFiles(node).Close(WorkFile);
}

// The subdirectory names DKDIR.LST holds, at most nine (the rest are logged).
std::vector<std::string> ReadDirectoryList(Node& node, const std::string& listName) {
  std::vector<std::string> found;
  OpenTextForInput(node, listName, WorkFile);
  if (node.cycle.CheckResult == FalseValue) return found;
  FileTable& files = NodeFiles(node);
  std::string text;
  // The limit is the number of archive letters, since each subdirectory needs its own. Reading
  // goes on past it so that the names left out reach the log.
  const int most = static_cast<int>(std::string(SubdirectoryLetters).size());
  for (int i = 0; i < MostDirectoryLines && files.ReadLine(WorkFile, text) == 0; ++i) {
    if (text.empty() || text[0] == '.') continue;
    const std::string name = TrimRightBlanks(text.substr(0, 8));
    if (static_cast<int>(found.size()) >= most) {
      WriteCallersLog(node, "Library disk " + Library(node).CurrentLibraryDisk +
                                ": subdirectory " + name + " not archived (nine at most)",
                      LogKind::Untimed);
      continue;
    }
    found.push_back(name);
  }
  files.Close(WorkFile);
  node.cycle.ErrorCode = 0;
  return found;
}

void ShowDisk(Node& node) {
  LibraryState& l = Library(node);
  if (l.CurrentLibraryDisk == "0000") {
    SendLine(node, "No Library disk currently selected");
  } else {
    SendLine(node, "Library disk " + l.CurrentLibraryDisk + " selected - " + l.LibraryDiskDescription);
  }
  if (node.gone() || l.ArchivedLibraryDisk.empty()) return;
  const std::string ext =
      LibraryArchiveExtension(node.config.LibraryArchiverCommand, node.config.DefaultArchiveExtension);
  // Bounds the count to the slots before it serves as an index. Slots inside the count may be
  // empty, after a download or when a subdirectory could not be entered, and are passed over.
  const int count = std::clamp<int>(l.LibraryArchiveCount, 0, LibraryArchiveSlots);
  for (int slot = 0; slot < count; ++slot) {
    const std::string& name = l.LibraryArchiveNames[static_cast<std::size_t>(slot)];
    if (name.empty()) continue;
    SendLine(node, name + "." + ext + " ready for transmission!");
    if (node.gone()) return;
  }
}

// Makes the chosen disk's directory current; when that fails, no disk and the drive's root.
void EnterDiskDirectory(Node& node) {
  // LibraryDiskPath must be set before the call. If that directory cannot be entered, the number
  // goes back to "0000" along with the path, so the state agrees with the root that becomes
  // current. Only when the root fails too is the drive logged.
  LibraryState& l = Library(node);
  ChangeDirectory(node, l.LibraryDiskPath);
  if (node.cycle.CheckResult != FalseValue) return;
  l.CurrentLibraryDisk = "0000";
  l.LibraryDiskPath = node.config.LibraryDrive + "\\";
  ChangeDirectory(node, l.LibraryDiskPath);
  if (node.cycle.CheckResult != FalseValue) return;
  WriteCallersLog(node, "Library drive " + node.config.LibraryDrive + " not usable", LogKind::Untimed);
  node.cycle.ErrorCode = 0;
}

void ChooseDisk(Node& node) {
  LibraryState& l = Library(node);
  TerminalState& t = node.cycle.terminal;
  const NodeConfig& c = node.config;
  std::string word;
  bool ask = t.InputWordCount <= 1;
  // Words count from 1, so the last one sits at index InputWordCount: "C 12" gives a count of 2
  // and the word "12". The minimum keeps the index inside the array.
  if (!ask) word = t.InputWords[std::min<std::size_t>(t.InputWordCount, t.InputWords.size() - 1)];
  for (;;) {
    if (ask) {
      node.cycle.OutputLine = "Change Library disk from " + l.CurrentLibraryDisk + " to (1 -" +
                              NumberText(c.LibraryDiskCount) + ")";
      node.cycle.ModeWord = 1;
      ReadCallerLine(node);
      if (node.gone()) return;
      if (t.InputWordCount < 1 || TrimBlanks(t.TypedLine).empty()) {
        l.CurrentLibraryDisk = "0000";
        l.LibraryDiskPath = c.LibraryDrive + "\\";
        EnterDiskDirectory(node);
        return;
      }
      word = t.InputWords[std::min<std::size_t>(t.InputWordCount, t.InputWords.size() - 1)];
    }
    // From here on a rejected word leads to the prompt; without this, a bad number on the command
    // line would be tested again forever.
    ask = true;
    word = TrimBlanks(word);
    // Digits alone: the word becomes part of the archive names and the archiver's arguments.
    if (!DigitsOnly(word)) continue;
    const long value = std::stol(word);
    if (value >= 1 && value <= c.LibraryDiskCount) break;
  }
  // Brings the number to four digits: "12" becomes "000012" and loses its first two characters,
  // giving "0012". The disk list and the archive names use this form.
  l.CurrentLibraryDisk = ("0000" + word).substr(word.size());
  LibraryDiskEntry entry;
  bool missing = false;
  const bool found = FindLibraryDisk(node, l.CurrentLibraryDisk, entry, missing);
  // The two failures differ. With no disk list the number stays chosen, while path and description
  // keep their earlier values. With a list that lacks the number, the number is emptied and the
  // next command turns it into "0000". Neither changes the current directory.
  if (missing) return;
  if (!found) {
    l.CurrentLibraryDisk.clear();
    return;
  }
  l.LibraryDiskPath = c.LibraryDrive + entry.path;
  l.LibraryDiskDescription = entry.description;
  EnterDiskDirectory(node);
}

void OrderingNotice(Node& node) {
  const NodeConfig& c = node.config;
  std::string ext = c.TextFileExtension;
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  const std::string name = c.TextFilePath + "LIBORDER." + ext;
  if (!FileExists(node, name)) {
    node.cycle.ErrorCode = 0;
    return;
  }
  OpenTextForInput(node, name, WorkFile);
  std::string library;
  std::string address;
  FileTable& files = NodeFiles(node);
  files.ReadLine(WorkFile, library);
  files.ReadLine(WorkFile, address);
  files.Close(WorkFile);
  node.cycle.ErrorCode = 0;
  library = TrimBlanks(library.substr(0, 60));
  address = TrimBlanks(address.substr(0, 79));
  const std::string& disk = Library(node).CurrentLibraryDisk;
  SendLineEnds(node, 1);
  SendLine(node, "The " + library + " Library file that you are about to");
  SendLine(node, "download can also be ordered as DISK " + disk);
  SendLineWithEnds(node, "from " + library + ", " + address, 2);
}

void ArchiveDisk(Node& node) {
  LibraryState& l = Library(node);
  const NodeConfig& c = node.config;
  const std::string& suffix = node.cycle.core.commandLine.NodeSuffix;
  const std::string disk = l.CurrentLibraryDisk;
  if (disk == "0000") {
    SendLine(node, "First select a Library disk!");
    return;
  }
  node.cycle.OutputLine = "Archive files in Library disk - " + disk + " for download (Y,[N])";
  node.cycle.ModeWord = 1;
  ReadCallerLine(node);
  if (node.gone()) return;
  const std::string answer = UpperCase(TrimBlanks(node.cycle.terminal.TypedLine));
  // Anything not starting with Y, an empty line included, means no; "yes" counts as yes. No
  // archive has been deleted up to here.
  if (answer.empty() || answer[0] != 'Y') return;
  const std::string ext = LibraryArchiveExtension(c.LibraryArchiverCommand, c.DefaultArchiveExtension);
  // The pattern starts with this node's suffix, so "DK*.ZIP" leaves "2DK0099.ZIP" alone. It covers
  // every disk number, so archives of a disk packed earlier go too, and the slots below are
  // cleared because ShowDisk would otherwise offer deleted files.
  DeleteMatchingFiles(node, c.LibraryWorkPath + suffix + "DK*." + ext);
  SendLine(node, "Work/RAM disk purged");
  SendLine(node, "Archiving with " + c.LibraryArchiverCommand + " Please be patient!");
  for (std::string& slot : l.LibraryArchiveNames) slot.clear();
  l.LibraryArchiveCount = 0;

  RunArchiver(node, LibraryArchiveBaseName(node, disk, ""), ext);
  SendLineEnds(node, 2);
  LocalCursorToBottom(node);
  SendLine(node, "Contents of Library disk - " + disk + " now archived for download");
  l.LibraryArchiveNames[0] = LibraryArchiveBaseName(node, disk, "");
  SendLine(node, "Searching for Sub-directories");
  l.ArchivedLibraryDisk = disk;
  const std::string listName = LibraryDirListName(node);
  // Must run before the loop below changes the directory, because the listing covers whatever
  // directory is current.
  WriteDirectoryList(node, listName);
  SendLineEnds(node, 2);
  LocalCursorToBottom(node);
  const std::vector<std::string> subdirectories = ReadDirectoryList(node, listName);
  const int n = static_cast<int>(subdirectories.size());
  // The slots hold directory names for now; the loop replaces each with an archive name, or
  // empties it when the directory cannot be entered. The count restarts at 1, so names not yet
  // replaced lie beyond it.
  for (int i = 0; i < n; ++i) l.LibraryArchiveNames[static_cast<std::size_t>(i + 1)] = subdirectories[i];
  l.LibraryArchiveCount = 1;
  if (n > 0 && !node.gone()) {
    SendLine(node, NumberText(n) + " Subdirectories on Library disk - " + disk);
    for (int i = 1; i <= n; ++i) {
      if (RemoteCaller(node) && node.gone()) break;
      const std::string letter(1, SubdirectoryLetters[i - 1]);
      const std::string base = LibraryArchiveBaseName(node, disk, letter);
      std::string& slot = l.LibraryArchiveNames[static_cast<std::size_t>(i)];
      // Takes in the slot now being worked on: at i = 2 the count is 3, for the disk itself, A and
      // B. If the caller leaves before the next round, later slots still hold directory names, but
      // ShowDisk does not reach them.
      l.LibraryArchiveCount = static_cast<int16_t>(i + 1);
      SendLine(node, "Creating " + base + "." + ext + " using " + c.LibraryArchiverCommand);
      // A full path from the disk's directory, since the previous round may have left the drive
      // inside another subdirectory.
      ChangeDirectory(node, l.LibraryDiskPath + "\\" + slot);
      if (node.cycle.CheckResult == FalseValue) {
        // Not the directory "DIR" showed: archiving the one still current would pack the
        // wrong files under this name.
        WriteCallersLog(node, "Library disk " + disk + ": cannot enter " + slot, LogKind::Untimed);
        node.cycle.ErrorCode = 0;
        slot.clear();
        continue;
      }
      RunArchiver(node, base, ext);
      SendLineEnds(node, 2);
      LocalCursorToBottom(node);
      SendLine(node, "Disk - " + disk + "; Subdirectory" + " -" + NumberText(i) + " archived for download");
      slot = base;
    }
  }
  // The disk's own directory is current again: the next archive command and the look-ups on
  // the library drive work on the disk, not on its last subdirectory.
  ChangeDirectory(node, l.LibraryDiskPath);
  node.cycle.ErrorCode = 0;
  CheckCarrier(node);
  node.cycle.OutputLine.clear();
}

void DropDownloaded(Node& node, std::string_view name) {
  LibraryState& l = Library(node);
  const int count = std::clamp<int>(l.LibraryArchiveCount, 0, LibraryArchiveSlots);
  for (int slot = 0; slot < count; ++slot) {
    std::string& held = l.LibraryArchiveNames[static_cast<std::size_t>(slot)];
    // The slot is emptied, not removed, so the others keep their places. The comparison is exact:
    // "DK0012" does not drop "DK0012A".
    if (!held.empty() && held == name) held.clear();
  }
}

}  // namespace

std::string LibraryArchiveExtension(std::string_view archiverCommand, std::string_view defaultExtension) {
  const std::string command = UpperCase(std::string(archiverCommand));
  // Looks anywhere in the command, options included, so the order decides: "pkzip -arc" contains
  // both ZIP and ARC and gives ARC.
  if (command.find("ARC") != std::string::npos) return "ARC";
  if (command.find("ZIP") != std::string::npos) return "ZIP";
  if (command.find("LHA") != std::string::npos) return "LZH";
  if (command.find("ARJ") != std::string::npos) return "ARJ";
  return std::string(defaultExtension);
}

std::string LibraryDirListName(Node& node) {
  return node.config.LibraryWorkPath + node.cycle.core.commandLine.NodeSuffix + "DKDIR.LST";
}

std::string LibraryArchiveBaseName(Node& node, std::string_view disk, std::string_view letter) {
  // Suffix "2", disk "0012" and letter "A" give 2DK0012A, eight characters, the most a DOS base
  // name may have. An empty letter names the archive of the disk's own directory.
  return node.cycle.core.commandLine.NodeSuffix + "DK" + std::string(disk) + std::string(letter);
}

bool FindLibraryDisk(Node& node, const std::string& disk, LibraryDiskEntry& entry, bool& listMissing) {
  listMissing = false;
  OpenTextForInput(node, LibraryDiskListFile, WorkFile);
  if (node.cycle.CheckResult == FalseValue) {
    listMissing = true;
    node.cycle.ErrorCode = 0;
    return false;
  }
  FileTable& files = NodeFiles(node);
  bool found = false;
  std::string number;
  std::string path;
  std::string description;
  for (int i = 0; i < MostDiskRecords && !found; ++i) {
    if (files.ReadItem(WorkFile, number) != 0 || files.ReadItem(WorkFile, path) != 0) break;
    // After a path that ended at a comma the rest of its line; otherwise the next line.
    description.clear();
    files.ReadLine(WorkFile, description);
    // Compared as text, so the list must write four digits: a record numbered "12" is not found
    // for "0012".
    if (TrimBlanks(number) == disk) {
      entry.path = TrimBlanks(path);
      entry.description = description;
      found = true;
    }
  }
  files.Close(WorkFile);
  node.cycle.ErrorCode = 0;
  return found;
}

bool LocateLibraryDiskFile(Node& node, const std::string& bareName, std::string& tried) {
  // The work directory comes first, so an archive there hides a file of the same name on the disk.
  // The drive is prefixed without a backslash, which makes the second look-up use its current
  // directory.
  for (const std::string* where : {&node.config.LibraryWorkPath, &node.config.LibraryDrive}) {
    tried = *where + bareName;
    if (FileExists(node, tried)) return true;
  }
  node.cycle.ErrorCode = 0;
  return false;
}

void AfterLibraryDownload(Node& node, const std::string& fileName) {
  if (node.cycle.core.SectionNumber != 6 || node.cycle.library.CdRomActive) return;
  const FileSpec spec = SplitFileSpec(fileName, true);
  RunLibraryDiskCommand(node, LibraryStep::DropDownloaded, spec.name);
}

void RunLibraryDiskCommand(Node& node, LibraryStep step, std::string_view downloadedName) {
  LibraryState& l = Library(node);
  if (!l.LibraryAvailable) return;
  node.cycle.ErrorCode = 0;
  // ChooseDisk leaves the number empty when the list does not hold it; the steps below need to
  // test only "0000" for no disk.
  if (l.CurrentLibraryDisk.empty()) l.CurrentLibraryDisk = "0000";
  switch (step) {
    case LibraryStep::ShowDisk:
      ShowDisk(node);
      break;
    case LibraryStep::ChooseDisk:
      ChooseDisk(node);
      break;
    case LibraryStep::OrderingNotice:
      OrderingNotice(node);
      break;
    case LibraryStep::Archive:
      ArchiveDisk(node);
      break;
    case LibraryStep::DropDownloaded:
      DropDownloaded(node, downloadedName);
      break;
  }
}

}  // namespace morv
