/*
 * Lets a node work on DOS-named files by number: a name is resolved through the node's name table,
 * the open file sits in its file table, and the outcome goes to shared fields of the call cycle,
 * where the next helper overwrites it. The two accessors below create the file table on first use
 * and wire the names into it. Reading and writing helpers work on a number that an earlier open
 * has set up. Existence tests, deletion and the list lookup share one directory search, so they
 * agree on what counts as a file.
 */
#include "core/file_helpers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "core/node.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "platform/wildcard.h"

namespace morv {

namespace {

// Helpers that take no file number work on this one, so opening an output file or deleting a file
// closes whatever it held before.
constexpr int WorkFile = 2;
// The list lookup has a number of its own, so it can run while the work file stays open.
constexpr int ListFile = 7;
// A list file of words is short; a file this long is not one.
constexpr int MaxListFileLines = 100000;
// An open that fails with 52 is made again; the failure cannot mend itself on this host,
// so a few tries are enough to keep the old behaviour without looping for ever.
constexpr int BadNumberRetries = 3;

DosNames& Names(Node& node) { return NodeNames(node); }
FileTable& Files(Node& node) { return NodeFiles(node); }

}  // namespace

// The node must already have its names object, because the pointer is dereferenced without a test.
DosNames& NodeNames(Node& node) { return *node.platform.names; }

FileTable& NodeFiles(Node& node) {
  if (!node.files) node.files = std::make_unique<FileTable>();
  // Wired again on every call, not just at creation, because the names object can be replaced
  // after the table exists, as the test fixture does.
  node.files->SetNames(&NodeNames(node));
  return *node.files;
}

void OpenRandomFile(Node& node, std::string_view name, int recordLength, int fileNumber) {
  FileTable& files = Files(node);
  files.Close(fileNumber);
  node.cycle.ErrorCode = 0;
  node.cycle.ErrorCode = files.Open(fileNumber, name, FileMode::Random, recordLength);
}

void OpenRandomAndCount(Node& node, std::string_view name, int32_t& recordCount,
                        int& lastRecordBytes, int recordLength, int fileNumber) {
  OpenRandomFile(node, name, recordLength, fileNumber);
  // On a failed open both counts keep the caller's values.
  if (node.cycle.ErrorCode > 0) return;
  const int64_t size = node.files->Lof(fileNumber);
  // With 64-byte records, 130 bytes give count 2 and remainder 2, which becomes 3 records with 2
  // bytes in the last. 128 bytes give 2 and 0, so the last record is reported as a full 64.
  int64_t count = size / recordLength;
  int64_t remainder = size - count * recordLength;
  if (remainder > 0) {
    ++count;
  } else {
    remainder = recordLength;
  }
  // The count is worked out in 64 bits and cut at the largest int32_t, so a huge file cannot wrap
  // to a negative number.
  recordCount = count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
  lastRecordBytes = static_cast<int>(remainder);
}

void OpenTextFile(Node& node, int fileNumber, std::string_view name, int appendFlag) {
  FileTable& files = Files(node);
  files.Close(fileNumber);
  const FileMode mode = appendFlag != 0 ? FileMode::Append : FileMode::Input;
  for (int attempt = 0;; ++attempt) {
    node.cycle.ErrorCode = 0;
    node.cycle.ErrorCode = files.Open(fileNumber, name, mode);
    // The counter starts at 0, so a number that keeps failing with 52 is opened four times in all:
    // once and then three retries. Another error, or success, leaves the loop at once.
    if (node.cycle.ErrorCode != ErrBadFileNumber || attempt >= BadNumberRetries) break;
  }
}

void OpenTextForInput(Node& node, std::string_view name, int fileNumber) {
  node.cycle.ErrorCode = 0;
  node.cycle.CheckResult = FalseValue;
  if (name.empty()) return;
  // The setting picks the existence test. The directory search finds only normal files, while the
  // plain name lookup also lets a directory through, and then the open below has to fail for it.
  if (node.config.UseDosFileCalls != 0) {
    if (!FileExists(node, name)) return;
  } else {
    if (!CheckFileNameCharacters(name)) return;
    // Only "not found" means missing: a file that cannot be written (read-only, on a
    // CD-ROM) is there all the same.
    if (Names(node).Resolve(name).error == ErrFileNotFound) {
      // A missing file is an ordinary answer here: CheckResult stays FALSE and no error number is
      // left.
      node.cycle.ErrorCode = 0;
      return;
    }
  }
  Files(node).Close(fileNumber);
  OpenTextFile(node, fileNumber, name, 0);
  // TRUE only when the file really is open: an open that failed for another reason
  // (a locked or unreadable file) is no success, whatever the error number.
  node.cycle.CheckResult = node.files->IsOpen(fileNumber) ? TrueValue : FalseValue;
}

void OpenFileForOutput(Node& node, std::string_view name) {
  FileTable& files = Files(node);
  files.Close(WorkFile);
  node.cycle.ErrorCode = 0;
  node.cycle.ErrorCode = files.Open(WorkFile, name, FileMode::Output);
}

bool FileExists(Node& node, std::string_view name) {
  // Wildcards have to be refused before the search, which would otherwise take them as a pattern
  // and report some other file's presence.
  if (!CheckFileNameCharacters(name)) return false;
  int error = 0;
  int years = 0;
  int month = 0;
  int day = 0;
  GetFileDate(node, name, error, years, month, day);
  return error == 0;
}

void DeleteFileIfExists(Node& node, std::string_view name) {
  // The work file is closed before the existence test, so it ends up closed even when there is
  // nothing to delete.
  Files(node).Close(WorkFile);
  node.cycle.ErrorCode = 0;
  if (!FileExists(node, name)) return;
  const ResolvedName where = Names(node).Resolve(name);
  // The search only answers yes or no, so the name is resolved again for the host path that unlink
  // needs. A device name has no file to remove and is reported as an access error.
  if (!where.ok() || where.isDevice()) {
    node.cycle.ErrorCode = where.ok() ? ErrPathFileAccess : where.error;
    return;
  }
  if (::unlink(where.hostPath.c_str()) != 0) {
    node.cycle.ErrorCode = DosErrorFromErrno(errno);
  }
}

void ChangeDirectory(Node& node, std::string_view path) {
  node.cycle.ErrorCode = 0;
  const int error = Names(node).ChangeDirectory(path);
  node.cycle.ErrorCode = error;
  node.cycle.CheckResult = error == 0 ? TrueValue : FalseValue;
}

void ReadTextLines(Node& node, int fileNumber, int count) {
  FileTable& files = Files(node);
  node.cycle.ErrorCode = 0;
  std::string line;
  // Only the last line of the loop advances the counter, so comments cost no count. With a count
  // below 1 nothing is read and OutputLine keeps its old text.
  for (int i = 1; i <= count;) {
    const int error = files.ReadLine(fileNumber, line);
    if (error != 0) {
      // The end of the file ends the search. A comment read last is not handed back.
      node.cycle.ErrorCode = error;
      if (!node.cycle.OutputLine.empty() && node.cycle.OutputLine[0] == '|') {
        node.cycle.OutputLine.clear();
      }
      return;
    }
    // Stored before the line is examined, so a file that runs short leaves its last line behind.
    // That can be a comment, which is why the error branch above clears one.
    node.cycle.OutputLine = line;
    const std::size_t bar = line.find('|');
    if (bar == 0) continue;  // a comment does not count
    // Only a line with a bar is trimmed: "second   | trailing remark" becomes "second", while a
    // line without one keeps its outer blanks.
    if (bar != std::string::npos) node.cycle.OutputLine = TrimBlanks(line.substr(0, bar));
    ++i;
  }
}

void ReadStringTable(Node& node, int fileNumber, std::vector<std::string>& table,
                     int itemCount, int recordCount) {
  FileTable& files = Files(node);
  node.cycle.ErrorCode = 0;
  if (itemCount < 1) return;
  // Items are numbered from 1, so the table needs one element more than the item count, and
  // element 0 is left alone. A longer table is not shortened.
  if (table.size() < static_cast<std::size_t>(itemCount) + 1) table.resize(itemCount + 1);
  for (int record = 1; record <= recordCount; ++record) {
    for (int item = 1; item <= itemCount; ++item) {
      const int error = files.ReadItem(fileNumber, table[item]);
      if (error != 0) {
        // Items already read stay in the table, so after an error it can mix a partial record with
        // the one before.
        node.cycle.ErrorCode = error;
        return;
      }
    }
  }
}

void ReadStringField(Node& node) {
  node.cycle.ErrorCode = 0;
  std::string item;
  const int error = Files(node).ReadItem(WorkFile, item);
  if (error != 0) {
    node.cycle.ErrorCode = error;
    return;
  }
  // Reached only after a good read; on an error OutputLine keeps its previous text.
  node.cycle.OutputLine = std::move(item);
}

void WriteTextLine(Node& node, int fileNumber, std::string_view text, bool noLineEnd) {
  node.cycle.ErrorCode = 0;
  std::string bytes(text);
  if (!noLineEnd) bytes += "\r\n";
  node.cycle.ErrorCode = Files(node).Write(fileNumber, bytes);
}

// A record length outside the open random file's record is a field overflow.
static bool RecordLengthFits(Node& node, int recordLength) {
  const OpenFileInfo* info = Files(node).Info(WorkFile);
  // Only an open random file is checked. For a closed number or another mode the test passes, and
  // Get or Put reports the outcome.
  if (info != nullptr && info->mode == FileMode::Random &&
      (recordLength < 1 || recordLength > info->recordLength)) {
    node.cycle.ErrorCode = ErrFieldOverflow;
    return false;
  }
  return true;
}

void ReadNextRecord(Node& node, int recordLength) {
  FileTable& files = Files(node);
  node.cycle.ErrorCode = 0;
  if (!RecordLengthFits(node, recordLength)) return;
  std::string record;
  // Record number 0 asks for the record after the last one used, so reading goes on from there.
  const int error = files.Get(WorkFile, 0, record);
  if (error != 0) {
    node.cycle.ErrorCode = error;
    return;
  }
  // Cuts the record to the requested field: 3 bytes of "bravo-" give "bra".
  record.resize(static_cast<std::size_t>(recordLength));
  node.cycle.OutputLine = std::move(record);
}

void WriteNextRecord(Node& node, std::string_view text, int32_t& recordCounter,
                     int recordLength) {
  FileTable& files = Files(node);
  node.cycle.ErrorCode = 0;
  if (!RecordLengthFits(node, recordLength)) return;
  // The text is set left-aligned into a field of the given length; the record's bytes
  // beyond the field are blanks.
  std::string field(text.substr(0, static_cast<std::size_t>(std::max(recordLength, 0))));
  // With length 6, "alpha" is padded to "alpha " and "bravo-long" was already cut to "bravo-".
  field.resize(static_cast<std::size_t>(std::max(recordLength, 0)), ' ');
  // Raised before the write, so a counter of 0 writes record 1, and it stays raised if Put fails.
  // At the top of int32_t it stops rising instead of overflowing.
  if (recordCounter < INT32_MAX) ++recordCounter;
  node.cycle.ErrorCode = files.Put(WorkFile, recordCounter, field);
}

void ParseLeadingNumber(Node& node, std::string_view text) {
  node.cycle.ErrorCode = 0;
  const std::string trimmed = TrimBlanks(std::string(text));
  // Without a blank, find returns npos and substr takes the whole text. "3.5 x" gives "3.5", which
  // rounds to 4, while "2.5" rounds to 2.
  const std::string word = trimmed.substr(0, trimmed.find(' '));
  node.cycle.ParsedNumber = static_cast<Double>(RoundHalfEven(Val(word)));
}

bool FindWordInListFile(Node& node, std::string_view name, std::string& word) {
  // Done before the early returns, so the caller gets the word in upper case even when the file is
  // missing. Only a to z are changed, and lines of the file are compared as they stand.
  for (char& c : word) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (word.empty() || !FileExists(node, name)) return false;
  FileTable& files = Files(node);
  node.cycle.ErrorCode = files.Open(ListFile, name, FileMode::Input);
  if (node.cycle.ErrorCode != 0) return false;
  bool found = false;
  std::string line;
  for (int read = 0; !found && read < MaxListFileLines && files.ReadLine(ListFile, line) == 0; ++read) {
    // A hit inside a longer word does not end the line's search. In "ZIPS ZIP" the hit at 0 is
    // followed by "S", and the next one at 5 ends the line and counts.
    for (std::size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
      const std::size_t end = at + word.size();
      if ((at == 0 || line[at - 1] == ' ') && (end == line.size() || line[end] == ' ')) {
        found = true;
        break;
      }
    }
  }
  files.Close(ListFile);
  node.cycle.ErrorCode = 0;
  return found;
}

void PlayMusicString(Node& node, std::string_view) {
  // This host has no PC speaker to play the tune on; the call only has its side effect.
  node.cycle.ErrorCode = 0;
}

void GetFileDate(Node& node, std::string_view name, int& error, int& yearsSince1980,
                 int& month, int& day) {
  node.cycle.ErrorCode = 0;
  DirectorySearch search;  // a search of its own, so a search in progress elsewhere stays
  error = search.First(Names(node), name, 0);
  if (error == ErrDeviceIo) {
    node.cycle.ErrorCode = ErrDeviceIo;
    return;
  }
  // The date arguments are written only on success, so callers must test error before using them.
  if (error != 0) return;
  const uint16_t date = search.Current().date;
  // A DOS date packs years since 1980 in the top 7 bits, then 4 bits of month and 5 of day. 23615
  // gives 46, 1 and 31, which is 31 January 2026.
  yearsSince1980 = date >> 9;
  month = (date >> 5) & 0x0F;
  day = date & 0x1F;
}

// The drive argument works both ways: it brings in the drive number and takes back the sectors per
// cluster, so a caller must set it again before a second call.
void GetDiskFree(Node& node, int& drive, int& freeClusters, int& bytesPerSector,
                 int& totalClusters) {
  DosNames& names = Names(node);
  const char letter = drive == 0 ? names.CurrentDrive()
                                 : (drive >= 1 && drive <= 26 ? static_cast<char>('A' + drive - 1) : 0);
  struct statvfs fs;
  // The tests run in this order so that only a valid, mapped letter is turned into a host
  // directory. On failure the other three figures are left untouched.
  if (letter == 0 || !names.DriveMapped(letter) ||
      ::statvfs(names.CurrentHostDirectory(letter).c_str(), &fs) != 0) {
    drive = 65535;
    return;
  }
  // DOS gave 16-bit cluster counts: 512-byte sectors, the smallest cluster (at most 64
  // sectors) that keeps the disk's clusters countable, and counts cut at 65535.
  constexpr uint64_t SectorBytes = 512;
  // statvfs counts blocks in units of f_frsize; the block size stands in where that is 0.
  const uint64_t unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  const uint64_t totalBytes = static_cast<uint64_t>(fs.f_blocks) * unit;
  // f_bavail leaves out the blocks reserved for privileged processes, so the figure is what an
  // ordinary process can use.
  const uint64_t freeBytes = static_cast<uint64_t>(fs.f_bavail) * unit;
  uint64_t sectorsPerCluster = 1;
  // A 100 MB disk (104857600 bytes) has 204800 sectors, so the size doubles to 4 sectors, where
  // 51200 clusters fit. At 64 sectors the doubling stops and the cut at 65535 takes over.
  while (sectorsPerCluster < 64 && totalBytes / (SectorBytes * sectorsPerCluster) > 65535) {
    sectorsPerCluster *= 2;
  }
  const uint64_t clusterBytes = SectorBytes * sectorsPerCluster;
  drive = static_cast<int>(sectorsPerCluster);
  bytesPerSector = static_cast<int>(SectorBytes);
  totalClusters = static_cast<int>(std::min<uint64_t>(totalBytes / clusterBytes, 65535));
  freeClusters = static_cast<int>(std::min<uint64_t>(freeBytes / clusterBytes, 65535));
}

void GetDosVersion(Node& node, int& major, int& minor) {
  major = 6;
  minor = 22;
}

bool OpenedReadOnly(Node& node, int number) {
  const OpenFileInfo* info = NodeFiles(node).Info(number);
  // A number that is not open has no info and gives false, so false does not prove that the file
  // can be written.
  return info != nullptr && info->readOnly;
}

std::string LastingFileTrouble(Node& node, std::string_view name) {
  const ResolvedName where = NodeNames(node).Resolve(name, DosNames::Purpose::Existing);
  if (!where.ok() || where.isDevice() || where.hostPath.empty()) return "";
  struct stat info {};
  if (::stat(where.hostPath.c_str(), &info) != 0) return "";
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  // AT_EACCESS tests the effective user and group, the ones open goes by, where plain access would
  // use the real ones. errno is examined straight after the call, before anything else can change
  // it.
  if (::faccessat(AT_FDCWD, where.hostPath.c_str(), R_OK | W_OK, AT_EACCESS) != 0 &&
      (errno == EACCES || errno == EPERM || errno == EROFS)) {
    return std::strerror(errno);
  }
  return "";
}

std::string FileTroubleText(Node& node, std::string_view name, int error) {
  std::string text = LastingFileTrouble(node, name);
  // With error 0 and no host reason the text is the host's permission message, since the caller
  // has a read-only file. Otherwise a bare "error" gets the number added, as in "error (error
  // 70)".
  if (text.empty()) text = error == 0 ? std::strerror(EACCES) : "error";
  if (error != 0) text += " (error " + std::to_string(error) + ")";
  return text;
}

}  // namespace morv
