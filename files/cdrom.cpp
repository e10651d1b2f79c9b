/*
 * Switches a node's library settings to one disk of its CD-ROM list and back, and copies files off
 * the shared drive one node at a time. A disk's line is split into fields that overwrite the live
 * configuration, and leaving restores the Saved values. For a copy, the node waits until the lock
 * file is gone, writes its own id into it, copies, and deletes it. When the work drive has no
 * room, the lock and CdCopyFailed both stay, so this node sends straight from the CD-ROM while
 * others wait, until ClearCdRomWorkFiles ends that state.
 */
#include "files/cdrom.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/time_accounting.h"
#include "files/file_index.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/real.h"
#include "platform/text.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"
#include "transfers/free_space.h"

namespace morv {

namespace {

// The list, the lock read and the lock write share this file number, so each must close it before
// the next opens it.
constexpr int WorkFile = 2;
// A wait gives up when the count of tries reaches this (after 29 one-second waits).
constexpr int GiveUpTries = 30;
// Room asked for beyond the file's own size: a file of 70000 bytes needs 74096 free.
constexpr int64_t SpareWorkBytes = 4096;
constexpr std::size_t CopyPiece = 64 * 1024;
constexpr int CdRomFields = 9;

// Field numbers count from 1, as in the list's lines. A field the line does not have reads as
// empty, so short lines need no check by the callers.
std::string Field(const std::vector<std::string>& fields, int n) {
  return n >= 1 && n <= static_cast<int>(fields.size()) ? fields[static_cast<std::size_t>(n - 1)]
                                                          : std::string();
}

// Empty fields keep their place, so "a,,b" gives three fields and the later ones do not shift.
// Splitting stops after the ninth field, and whatever follows its comma is dropped. An empty line
// still gives one empty field.
std::vector<std::string> SplitAtCommas(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (static_cast<int>(fields.size()) < CdRomFields) {
    const std::size_t comma = line.find(',', at);
    fields.push_back(TrimBlanks(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at)));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return fields;
}

// The lines of the CD-ROM list, at most MostCdRomDisks (the rest told and logged).
std::vector<std::string> ReadCdRomList(Node& node, const std::string& name) {
  std::vector<std::string> lines;
  OpenTextForInput(node, name, WorkFile);
  // A list that cannot be opened gives no lines, which ListCdRomDisks takes as nothing to do.
  if (node.cycle.CheckResult == FalseValue) return lines;
  FileTable& files = NodeFiles(node);
  std::string line;
  while (files.ReadLine(WorkFile, line) == 0) {
    // Tested after the read, so a list of exactly 9999 lines passes without a message and the
    // 10000th line sets it off. Blank lines are kept and count as disks.
    if (static_cast<int>(lines.size()) >= MostCdRomDisks) {
      WriteLocalLine(node, "Too many disks for available memory!", 1);
      WriteCallersLog(node, "Too many CD-Disks listed for avail. memory", LogKind::TimedIfAllEvents);
      break;
    }
    lines.push_back(line);
  }
  files.Close(WorkFile);
  node.cycle.ErrorCode = 0;
  return lines;
}

void ShowCdRomList(Node& node, const std::vector<std::string>& lines) {
  TerminalState& t = node.cycle.terminal;
  // Four columns go to the number, so a margin of 72 leaves 68 for the title. Without the floor of
  // 0, a margin under 4 would turn into a huge unsigned length in substr and the title would not
  // be cut at all.
  const int width = std::max(0, node.cycle.caller.RightMargin - 4);
  SendLineEnds(node, 1);
  for (std::size_t i = 0; i < lines.size() && !node.gone(); ++i) {
    std::string number = NumberText(static_cast<Single>(i + 1));
    if (number.size() < 4) number.resize(4, ' ');
    const std::string title = Field(SplitAtCommas(lines[i]), 1).substr(0, static_cast<std::size_t>(width));
    SendLine(node, t.HighlightColor[2] + number + t.TextColor[3] + title + t.NormalColor);
    if (node.gone()) return;
    PauseForMore(node, "", false, true, true);
  }
}

// The disk's settings from its line of the list.
void UseCdRomDisk(Node& node, const std::string& line) {
  NodeConfig& c = node.config;
  LibraryState& l = node.cycle.library;
  // The whole line is put in upper case before the split, so the "N" and "Y" tests below also
  // accept small letters.
  const std::vector<std::string> fields = SplitAtCommas(UpperCase(line));
  const std::string directory = Field(fields, 2);
  l.LibraryDirectoryName = directory;
  // Fields 4 to 6 are bare names that get this path in front: with "E:\DIRS\CD1.DIR" in field 2,
  // "FIDX.DEF" becomes "E:\DIRS\FIDX.DEF".
  const std::string path = SplitFileSpec(directory, true).path;
  c.LibraryDirectoryPrefix = path;
  node.cycle.core.DirectoryPath = path;
  const std::string master = Field(fields, 3);
  // Split at the first dot: "MAIN.CDR" gives "MAIN" and "CDR", and a name without a dot gives an
  // empty extension.
  const std::size_t dot = master.find('.');
  c.MasterDirectoryName = master.substr(0, dot);
  c.LibraryDirExtension = dot == std::string::npos ? std::string() : master.substr(dot + 1);
  c.DirectoryListName = path + Field(fields, 4);
  c.FileIndexName = path + Field(fields, 5);
  c.FileLocationListName = path + Field(fields, 6);
  c.LibraryDrive = Field(fields, 7).substr(0, 1);
  // Anything but "N" turns copying on, a missing field included.
  l.CdCopyEnabled = Field(fields, 8) != "N";
  // Must follow the assignment from field 7, which it overrides. With no drive letter the lock is
  // plain "CDWORK.WRK", shared by all disks marked this way.
  if (Field(fields, 9) == "Y") c.LibraryDrive.clear();
  // Comes last, once the index and location list names are those of the new disk.
  LoadFileIndex(node);
}

void LeaveCdRom(Node& node) {
  NodeConfig& c = node.config;
  LibraryState& l = node.cycle.library;
  l.LibraryDirectoryName = c.SavedLibraryDirectoryName;
  c.LibraryDirectoryPrefix = c.SavedLibraryDirectoryPrefix;
  c.MasterDirectoryName = c.SavedMasterDirectoryName;
  // The directory path goes back to FmsDirectoryName; it has no Saved copy of its own here.
  node.cycle.core.DirectoryPath = c.FmsDirectoryName;
  c.LibraryDirExtension = c.SavedLibraryDirExtension;
  c.DirectoryListName = c.SavedDirectoryListName;
  c.LibraryDrive = c.SavedLibraryDrive;
  l.CdCopyEnabled = false;
  // The index is loaded again only if a disk had changed its name, so leaving without having
  // chosen a disk costs no reload.
  if (c.FileIndexName != c.SavedFileIndexName) {
    c.FileIndexName = c.SavedFileIndexName;
    c.FileLocationListName = c.SavedFileLocationListName;
    LoadFileIndex(node);
  }
}

// A file that cannot be opened gives an empty string, and ErrorCode is cleared either way. The
// lock may be deleted by its owner between the caller's existence check and this read.
std::string FirstLine(Node& node, const std::string& name) {
  std::string line;
  OpenTextForInput(node, name, WorkFile);
  if (node.cycle.CheckResult != FalseValue) NodeFiles(node).ReadLine(WorkFile, line);
  NodeFiles(node).Close(WorkFile);
  node.cycle.ErrorCode = 0;
  return TrimBlanks(line);
}

// Returns an empty path on failure, with the reason in `error`. A name that resolves to a device
// is refused as ErrPathFileAccess, so a copy never reads from or writes to one.
std::string HostPathOf(Node& node, const std::string& dosName, DosNames::Purpose purpose, int& error) {
  const ResolvedName r = NodeNames(node).Resolve(dosName, purpose);
  error = r.ok() && r.isDevice() ? ErrPathFileAccess : r.error;
  return r.ok() && !r.isDevice() ? r.hostPath : std::string();
}

// Copies the whole file; false when a read or write failed.
bool CopyBytes(int from, int to) {
  std::vector<char> buffer(CopyPiece);
  for (;;) {
    const ssize_t got = read(from, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    ssize_t done = 0;
    // A write may take fewer bytes than asked, so the rest is offered again from `done`. A write
    // of 0 counts as failure, since retrying it could loop forever.
    while (done < got) {
      const ssize_t put = write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
    }
  }
}

}  // namespace

std::string CdRomListFileName(Node& node) {
  const CoreState& s = node.cycle.core;
  return s.NodeWorkPath + "CDR" + s.commandLine.NodeId + ".CFG";
}

std::string CdRomLockFileName(Node& node) {
  // A drive written "E:" gives the lock its letter alone: a name with a colon in it could
  // never be made.
  std::string drive = node.config.LibraryDrive;
  // "E" and "E:" both give "CDWORKE.WRK", so nodes that write the drive differently still meet at
  // the same lock.
  drive.erase(std::remove(drive.begin(), drive.end(), ':'), drive.end());
  return "CDWORK" + drive + ".WRK";
}

void ListCdRomDisks(Node& node, CdRomListMode mode) {
  if (mode == CdRomListMode::Leave) {
    LeaveCdRom(node);
    return;
  }
  LibraryState& l = node.cycle.library;
  TerminalState& t = node.cycle.terminal;
  const std::string listName = CdRomListFileName(node);
  if (!FileExists(node, listName)) {
    node.cycle.ErrorCode = 0;
    return;
  }
  l.UploadAbandoned = false;
  const std::vector<std::string> lines = ReadCdRomList(node, listName);
  if (lines.empty()) return;
  // FirstDisk mode skips the question and keeps this 1.
  std::size_t chosen = 1;
  if (mode == CdRomListMode::ChooseDisk) {
    for (;;) {
      ShowCdRomList(node, lines);
      if (node.gone()) return;
      SendLineEnds(node, 1);
      node.cycle.OutputLine = "List which CD-ROM [ENTER] = Quit";
      // The turbo key setting is on for this one answer and is cleared before any return below.
      t.PromptTurboKey = t.CallerTurboKey ? 1 : 0;
      GetNextAnswer(node);
      t.PromptTurboKey = 0;
      if (node.gone()) return;
      const std::string answer = TrimBlanks(t.TypedLine);
      if (answer.empty()) {
        l.UploadAbandoned = true;
        return;
      }
      const Double value = Val(answer);
      // With three disks, "0" and "4" both fall through to the message, and the loop shows the
      // whole list again.
      if (value >= 1 && value <= Double(static_cast<int64_t>(lines.size()))) {
        chosen = ToInteger<std::size_t>(value);
        break;
      }
      SendLine(node, t.EmphasisColor + "Ivalid choice.  Must be 1 - " + std::to_string(lines.size()) +
                         t.NormalColor);
      if (node.gone()) return;
    }
  }
  UseCdRomDisk(node, lines[chosen - 1]);
}

DriveWait WaitForCdRomDrive(Node& node, const std::string& busyColour) {
  const std::string lock = CdRomLockFileName(node);
  const std::string& id = node.cycle.core.commandLine.NodeId;
  TerminalState& t = node.cycle.terminal;
  int16_t spinner = 0;
  bool told = false;
  for (int tries = 1;;) {
    if (!FileExists(node, lock)) {
      node.cycle.ErrorCode = 0;
      return DriveWait::Free;
    }
    // Both conditions are needed: the lock must carry this node's id and CdCopyFailed must be set.
    // Waiting here would be pointless, because the node itself would have to release the lock.
    if (FirstLine(node, lock) == id && node.cycle.library.CdCopyFailed) return DriveWait::OwnFailedCopy;
    // Checked before each one-second wait, so a caller who hangs up does not hold the node for the
    // full 29 seconds.
    CheckCarrier(node);
    if (node.gone()) return DriveWait::CallerGone;
    if (!told) {
      SendLineWithEnds(node, busyColour + "CD ROM Drive is busy...please wait" + t.NormalColor, 0);
      told = true;
    }
    WaitSeconds(node, 1);
    ShowSpinner(node, spinner);
    if (++tries >= GiveUpTries) return DriveWait::GaveUp;
  }
}

bool WaitForCdRomBeforeLookup(Node& node, const std::string& name) {
  LibraryState& l = node.cycle.library;
  TerminalState& t = node.cycle.terminal;
  // Outside section 6, or with no CD-ROM in use or copying off, the lookup needs no turn on the
  // drive.
  if (node.cycle.core.SectionNumber != 6 || !l.CdRomActive || !l.CdCopyEnabled) return true;
  const DriveWait wait = WaitForCdRomDrive(node, t.TextColor[1]);
  if (wait == DriveWait::Free || wait == DriveWait::OwnFailedCopy) return true;
  if (wait == DriveWait::GaveUp) {
    SendLineEnds(node, 1);
    SendLine(node, t.EmphasisColor + "File " + name + " currently unavailable...please try again!" +
                       t.NormalColor);
  }
  // Reached both after giving up and when the caller is gone; only the first sends a message.
  l.CdFileUnavailable = true;
  return false;
}

CdCopy CopyMarkedFromCdRom(Node& node, std::string& workFileName, const std::string& requestedName) {
  LibraryState& l = node.cycle.library;
  TerminalState& t = node.cycle.terminal;
  if (!l.CdCopyEnabled || !l.CdRomActive) return CdCopy::Ready;
  SendLineEnds(node, 1);
  // After a copy that found no room no copy is tried, so the text announcing one is left out.
  if (!l.CdCopyFailed) {
    SendLineWithEnds(node, t.HighlightColor[1] + "Please be patient..Copying " + t.HighlightColor[2] +
                               requestedName + t.HighlightColor[1] +
                               " from CD-ROM to Download Directory..." + t.NormalColor,
                     0);
  }
  SendLineEnds(node, 1);
  if (node.gone()) return CdCopy::Gone;
  switch (WaitForCdRomDrive(node, t.TextColor[3])) {
    case DriveWait::Free:
      break;
    case DriveWait::OwnFailedCopy:
      return CdCopy::Ready;
    case DriveWait::CallerGone:
      return CdCopy::Gone;
    case DriveWait::GaveUp:
      SendLineEnds(node, 1);
      SendLine(node, t.EmphasisColor + "File " + requestedName + " currently unavailable..notify SysOp!" +
                         t.NormalColor);
      return node.gone() ? CdCopy::Gone : CdCopy::Refused;
  }
  // The result is not needed: `workFileName` is changed only by a finished copy and otherwise
  // still names the file on the CD-ROM, so Ready holds in both cases.
  CopyCdRomFileToWork(node, node.config.NodeWorkDir, workFileName);
  return node.gone() ? CdCopy::Gone : CdCopy::Ready;
}

bool CopyCdRomFileToWork(Node& node, const std::string& workDirectory, std::string& fileName) {
  LibraryState& l = node.cycle.library;
  TerminalState& t = node.cycle.terminal;
  const std::string lock = CdRomLockFileName(node);
  // The id on the first line is what WaitForCdRomDrive and ClearCdRomWorkFiles compare to tell
  // whose lock it is.
  if (!l.CdCopyFailed) {
    OpenTextFile(node, WorkFile, lock, 1);
    if (node.cycle.ErrorCode == 0) WriteTextLine(node, WorkFile, node.cycle.core.commandLine.NodeId, false);
    NodeFiles(node).Close(WorkFile);
    node.cycle.ErrorCode = 0;
  }
  auto release = [&] {
    DeleteFileIfExists(node, lock);
    node.cycle.ErrorCode = 0;
  };
  // The work drive, such as "C:", has to be in place before the free space report; FreeSpaceText
  // is read further down.
  node.cycle.core.CommandWord = workDirectory.substr(0, 2);
  ReportUploadFreeSpace(node);
  int error = 0;
  const std::string source = HostPathOf(node, fileName, DosNames::Purpose::Existing, error);
  struct stat st {};
  if (source.empty() || ::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    // Nothing to copy: the file goes (or fails) from the CD-ROM, and the drive is free again.
    release();
    return false;
  }
  const Double size = Double(static_cast<int64_t>(st.st_size));
  // This exit skips release(): the lock that stays and the flag together make the next wait return
  // OwnFailedCopy.
  if (FreeSpaceBytes(l.transfer.FreeSpaceText) < size + Double(SpareWorkBytes)) {
    l.CdCopyFailed = true;
    WriteLocalLine(node, t.EmphasisColor + "CD ROM work drive insufficient space to copy!" + t.NormalColor, 1);
    return false;
  }
  const FileSpec spec = SplitFileSpec(fileName, true);
  const std::string target = workDirectory + spec.name + spec.extension;
  std::string targetHost = HostPathOf(node, target, DosNames::Purpose::Create, error);
  if (targetHost.empty() && (error == ErrPathFileAccess || error == ErrPathNotFound)) {
    WriteLocalLine(node, "CD-ROM work directory missing...creating directory", 1);
    std::string directory = workDirectory;
    // "C:\UPLOAD\NODE1\" must lose its last backslash so that NODE1 itself is resolved as the name
    // to create. mkdir makes that one level; whether it worked shows when the target is resolved
    // again.
    if (!directory.empty() && directory.back() == '\\') directory.pop_back();
    const std::string parent = HostPathOf(node, directory, DosNames::Purpose::Create, error);
    if (!parent.empty()) ::mkdir(parent.c_str(), 0755);
    targetHost = HostPathOf(node, target, DosNames::Purpose::Create, error);
  }
  bool copied = false;
  const int from = targetHost.empty() ? -1 : open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (from >= 0) {
    const int to = open(targetHost.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (to >= 0) {
      copied = CopyBytes(from, to);
      // close() stands first so that it runs even after a failed copy, and a write error reported
      // only at closing also fails the copy.
      copied = close(to) == 0 && copied;
    }
    close(from);
  }
  // The name changes only once the copy is complete; a partial target is removed, so the caller
  // goes on with the CD-ROM's file.
  if (copied) {
    fileName = target;
  } else if (!targetHost.empty()) {
    ::unlink(targetHost.c_str());
  }
  release();
  return copied;
}

// The directory must end in a backslash, or the pattern would match names beginning with its last
// part in the parent directory.
void ClearCdWorkDirectory(Node& node) { DeleteMatchingFiles(node, node.config.NodeWorkDir + "*.*"); }

void ClearCdRomWorkFiles(Node& node) {
  LibraryState& l = node.cycle.library;
  if (l.CdRomActive) {
    ClearCdWorkDirectory(node);
    const std::string lock = CdRomLockFileName(node);
    // Another node may hold the same lock name, so the lock goes only if its first line is this
    // node's id.
    if (FileExists(node, lock) && FirstLine(node, lock) == node.cycle.core.commandLine.NodeId) {
      DeleteFileIfExists(node, lock);
    }
  }
  // The failure is logged here, not when it happened. Clearing the flag lets the next copy take
  // the lock and try again.
  if (l.CdCopyFailed) {
    WriteCallersLog(node, "CD-ROM work drive insufficient space", LogKind::Untimed);
    l.CdCopyFailed = false;
  }
  node.cycle.ErrorCode = 0;
}

}  // namespace morv
