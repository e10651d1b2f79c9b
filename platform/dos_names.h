// DOS names on a Linux host: drive letters, devices, case-insensitive lookup and the
// per-drive current directories, plus the error numbers every file operation reports.
//
// The board's files and configuration name things the DOS way ("C:\BOARD\MORV1.DEF",
// "COM2", "PRN"). A small map file in the node's start directory says where each drive and
// device lives on this host; without it every drive is the start directory and COMn is
// /dev/ttyS(n-1). The process never changes its own working directory: the current drive
// and each drive's current directory live in this object.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

// Error numbers as the board's procedures test them (the numbers BASIC gave for the same
// failures). 0 means no error.
enum DosError : int {
  ErrNone = 0,
  ErrDeviceTimeout = 24,
  ErrFieldOverflow = 50,    // a record buffer longer than the file's records
  ErrBadFileNumber = 52,    // bad file name or number
  ErrFileNotFound = 53,
  ErrBadFileMode = 54,      // the operation does not fit the mode the file is open in
  ErrFileAlreadyOpen = 55,
  ErrDeviceIo = 57,
  ErrFileExists = 58,
  ErrDiskFull = 61,
  ErrInputPastEnd = 62,
  ErrBadRecordNumber = 63,
  ErrBadFileName = 64,
  ErrTooManyFiles = 67,
  ErrPermissionDenied = 70,  // locked by another process
  ErrPathFileAccess = 75,
  ErrPathNotFound = 76,
};

// The error number for a failed host call (errno). `missingIsPath` chooses between 53 and
// 76 for ENOENT.
int DosErrorFromErrno(int err, bool missingIsPath = false);

// True when the name passes the board's file-name character check: no ":" from the third
// character on, none of "/[]|<>+=;, ?*", no byte of 128 or more.
bool CheckFileNameCharacters(std::string_view name);

// The drive and directory part of a DOS name, up to its last "\", "/" or ":"
// ("C:\BBS\LOG.DEF" -> "C:\BBS\"), and the file name after it ("LOG.DEF").
std::string DosDirectoryPart(std::string_view name);
std::string DosFileNamePart(std::string_view name);

enum class DosDevice { None, Con, Aux, Prn, Nul, Com, Lpt };

struct DeviceName {
  DosDevice kind = DosDevice::None;
  int number = 0;  // 1-4 for COM, 1-3 for LPT; PRN is LPT1's alias but keeps its own kind
};

// What a DOS name turned out to be on this host.
struct ResolvedName {
  int error = ErrNone;       // 0, or 53 / 76 / 64 / 75 ...
  std::string hostPath;      // host path of the file or directory; for a device its mapped
                             // path (empty when the device is not mapped)
  DeviceName device;         // kind None unless the name is a device
  bool exists = false;       // the last component was found on the host

  bool ok() const { return error == ErrNone; }
  bool isDevice() const { return device.kind != DosDevice::None; }
};

class DosNames {
 public:
  static constexpr const char* MapFileName = "DRIVES.MAP";

  // What the caller means to do with the name.
  enum class Purpose {
    Existing,   // the file must exist (53 when it does not)
    Create,     // a missing last component is fine; it gets the upper-case DOS name
    Directory,  // the whole name is a directory that must exist
  };

  // Reads DRIVES.MAP from the start directory when it is there.
  explicit DosNames(std::string startDirectory);
  virtual ~DosNames() = default;

  const std::string& startDirectory() const { return startDirectory_; }
  // Map lines that could not be understood, as "line N: text", for the sysop's screen.
  const std::vector<std::string>& mapProblems() const { return mapProblems_; }
  // Why the drive map keeps a name from being found, for the sysop: each line of the map
  // that was not understood, the name's drive missing from the map, or mapped to a host
  // directory that is not there. Empty when the map is not to blame.
  std::vector<std::string> MapTroubleFor(std::string_view dosName) const;
  bool hasMapFile() const { return hasMapFile_; }
  // The speech program of the voice announcements and its arguments: the map's "SPEECH:"
  // line split at blanks ("SPEECH: espeak-ng -s 150"), else espeak-ng alone.
  const std::vector<std::string>& speechCommand() const { return speechCommand_; }

  // Resolves a name as the board itself writes it: drive, "\" or "/" separators, "." and
  // "..", relative to the drive's current directory. Device names are recognised in any
  // existing directory, with any extension (and "COM1:" style on a bare device name).
  ResolvedName Resolve(std::string_view dosName, Purpose purpose = Purpose::Existing) const;

  // Resolves a name that came from outside (typed by a caller, taken from a caller's file)
  // inside a directory the board chose (a DOS path; empty means the current directory of
  // the current drive). The name must be bare: no drive, no "\" or "/", no "..", no device
  // name, no wildcard; otherwise the result carries 64 (bad file name).
  ResolvedName ResolveOutside(std::string_view directory, std::string_view bareName,
                              Purpose purpose = Purpose::Existing) const;
  // The bare-name test of ResolveOutside alone.
  static bool IsBareName(std::string_view name);

  // DOS device recognition on the last component of a name: CON, AUX, PRN, NUL, COM1-4,
  // LPT1-3 in any case, with any extension, with or without a trailing ":".
  static DeviceName DeviceOf(std::string_view dosName);
  // Host path of a device ("" when it goes nowhere: an unmapped printer or console).
  std::string DevicePath(DeviceName device) const;

  // Drives. A drive is mapped when the map file names it, or always without a map file.
  bool DriveMapped(char letter) const;
  char CurrentDrive() const { return currentDrive_; }
  // 0, or 76 for a drive that is not mapped.
  int SetCurrentDrive(char letter);
  // The drive's current directory in DOS form, without the drive: "\" or "\BOARD\FILES"
  // (upper case). Drive 0 means the current drive.
  std::string CurrentDirectory(char drive = 0) const;
  // Host path of the drive's current directory (for children that need a working
  // directory). Drive 0 means the current drive; "" for an unmapped drive.
  std::string CurrentHostDirectory(char drive = 0) const;
  // DOS CHDIR: makes the path the current directory of its drive (the current drive does
  // not change). 0, or 76 when the directory is missing (nothing changes then).
  int ChangeDirectory(std::string_view dosPath);
  // Host path of a drive's root ("" when not mapped).
  std::string DriveRoot(char letter) const;

 private:
  // A resolved name with the drive and the host names of its components below the root.
  struct Located {
    ResolvedName name;
    char drive = 0;
    std::vector<std::string> components;
  };
  void LoadMap();
  Located Locate(std::string_view dosName, Purpose purpose) const;

  std::string startDirectory_;
  bool hasMapFile_ = false;
  std::vector<std::string> mapProblems_;
  std::vector<std::string> speechCommand_{"espeak-ng"};
  std::map<char, std::string> driveRoots_;          // 'A'..'Z' -> host root
  std::map<std::string, std::string> devicePaths_;  // "COM1", "PRN", "LPT2" ... -> host path
  char currentDrive_ = 'C';
  // Each drive's current directory as the host names of its components below the root.
  std::map<char, std::vector<std::string>> currentDirs_;
};

}  // namespace morv
