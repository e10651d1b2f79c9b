// CD-ROM disks: the node's CD-ROM list (choosing a disk switches the directory files, the
// file index and the drive to it), and the drive lock by which nodes take turns copying a
// file from a CD-ROM drive into their own work directory before sending it.
#pragma once

#include <string>
#include <string_view>

namespace morv {

struct Node;

enum class CdRomListMode {
  FirstDisk = 1,   // entering the library section: disk 1
  ChooseDisk = 2,  // the change-disk command: the list and a question
  Leave = 3,       // another section: the configured settings back
};
// Modes 1 and 2 do nothing without the node's CD-ROM list. Mode 2 sets UploadAbandoned when
// the caller quits the choice.
void ListCdRomDisks(Node& node, CdRomListMode mode);
// NodeWorkPath + "CDR" + NodeId + ".CFG".
std::string CdRomListFileName(Node& node);
// "CDWORK" + the CD-ROM drive's letter + ".WRK", in the current directory.
std::string CdRomLockFileName(Node& node);

// What the drive-lock wait came to.
enum class DriveWait {
  Free,           // no other node holds the drive
  OwnFailedCopy,  // this node holds it after a copy that found no room: no wait, no copy
  GaveUp,         // another node held it through 29 waits
  CallerGone,
};
// Waits while another node holds the drive's lock file: the busy text (in `busyColour`)
// once, then one-second waits with the spinner.
DriveWait WaitForCdRomDrive(Node& node, const std::string& busyColour);

// The file lookup of a download in the library section on a CD-ROM: false (the caller told,
// CdFileUnavailable set) when the drive stayed busy or the caller left.
bool WaitForCdRomBeforeLookup(Node& node, const std::string& name);

enum class CdCopy {
  Ready,    // `workFileName` names the file to send: the copy, or the CD-ROM's own file
  Refused,  // the drive stayed busy: the caller was told
  Gone,     // the caller left while waiting
};
// Before a file is sent: with CD-ROM copying on, waits for the drive and copies the file
// into the node's CD-ROM work directory.
CdCopy CopyMarkedFromCdRom(Node& node, std::string& workFileName, const std::string& requestedName);

// Copies the file into the work directory (a DOS path ending in "\") under its own name,
// holding the drive's lock file while it copies; `fileName` then names the copy. With too
// little room on the work drive (less than the size + 4096 bytes) CdCopyFailed is set and the
// name and the lock file stay. False when nothing was copied.
bool CopyCdRomFileToWork(Node& node, const std::string& workDirectory, std::string& fileName);

// Deletes every file of the node's CD-ROM work directory.
void ClearCdWorkDirectory(Node& node);
// The CD-ROM part of clearing the transfer work files: the work directory emptied, this
// node's lock file deleted, and a copy that found no room logged.
void ClearCdRomWorkFiles(Node& node);

// Most disks a CD-ROM list offers.
constexpr int MostCdRomDisks = 9999;

}  // namespace morv
