/*
 * Turns DOS-style names into host paths by walking the host tree one component at a time, and
 * reports failures as BASIC error numbers. The constructor reads the drive map once; afterwards
 * only SetCurrentDrive and ChangeDirectory change the object, and every lookup asks the host
 * afresh. Resolve and ChangeDirectory share Locate, which picks the drive, starts from that
 * drive's current directory unless the name begins with a separator, steps through the
 * directories, then treats the last component as the Purpose demands. ResolveOutside puts a
 * bare-name test in front of the same path.
 */
#include "platform/dos_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/network_line.h"

namespace morv {

namespace {

// Folds ASCII letters only and ignores the locale: 'a' (97) becomes 'A' (65), and bytes of 128 or
// more pass unchanged.
char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperChar(a[i]) != UpperChar(b[i])) return false;
  }
  return true;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Characters DOS refuses inside a name component (the separators are handled apart).
bool BadNameChar(unsigned char c) {
  // strchr also matches the terminator of its list, but a zero byte is already caught by the test
  // below 32. The list holds "*" and "?", so a wildcard pattern is refused as a name and never
  // expanded.
  return c < 32 || std::strchr("\"*+,:;<=>?[]|", c) != nullptr;
}

bool BadComponent(std::string_view part) {
  for (unsigned char c : part) {
    if (BadNameChar(c)) return true;
  }
  return false;
}

// stat follows symbolic links, so a link to a directory counts as one. A failed call counts as "no
// directory", whatever the reason.
bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An empty directory gives "/name", an absolute path, so callers that mean the working directory
// must pass ".".
std::string Join(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out.push_back('/');
  out.append(name);
  return out;
}

// The host entry of a directory that carries the name: the exact name first, then any
// entry equal to it without regard to case (the smallest, so the answer never depends on
// the order the host lists a directory in).
bool FindEntry(const std::string& dir, std::string_view name, std::string& found) {
  struct stat st;
  // lstat looks at the entry itself, so a dangling symbolic link still counts as found. An exact
  // match also spares reading the whole directory.
  if (::lstat(Join(dir, name).c_str(), &st) == 0) {
    found.assign(name);
    return true;
  }
  DIR* d = ::opendir(dir.c_str());
  // A directory that cannot be opened looks the same as one without the entry; errno is not passed
  // on.
  if (d == nullptr) return false;
  bool any = false;
  while (struct dirent* e = ::readdir(d)) {
    std::string_view entry(e->d_name);
    // Comparison is by byte, so upper case wins: asked for "List.Txt", "LIST.TXT" is chosen over
    // "list.txt".
    if (EqualNoCase(entry, name) && (!any || entry < found)) {
      found.assign(entry);
      any = true;
    }
  }
  ::closedir(d);
  return any;
}

// Dropping "\r" lets a map file with DOS line ends be read on the host, where getline removes only
// the "\n".
std::string Trim(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t' || text[b] == '\r')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\r')) --e;
  return std::string(text.substr(b, e - b));
}

// "COM1", "LPT12", "PRN" ... as the map file and DevicePath name them.
std::string DeviceKey(DeviceName device) {
  switch (device.kind) {
    case DosDevice::Con: return "CON";
    case DosDevice::Aux: return "AUX";
    case DosDevice::Prn: return "PRN";
    case DosDevice::Nul: return "NUL";
    case DosDevice::Com: return "COM" + std::to_string(device.number);
    case DosDevice::Lpt: return "LPT" + std::to_string(device.number);
    case DosDevice::None: break;
  }
  return {};
}

// A device word of the map file: the DOS devices, and COMn / LPTn with any number so that
// boards with more ports than DOS named can map them.
bool ParseMapDevice(const std::string& word, DeviceName& device) {
  if (word == "CON") device = {DosDevice::Con, 0};
  else if (word == "AUX") device = {DosDevice::Aux, 0};
  else if (word == "PRN") device = {DosDevice::Prn, 0};
  else if (word == "NUL") device = {DosDevice::Nul, 0};
  else if ((word.rfind("COM", 0) == 0 || word.rfind("LPT", 0) == 0) && word.size() > 3 &&
           word.size() <= 5 &&
           word.find_first_not_of("0123456789", 3) == std::string::npos && word[3] != '0') {
    // The length limit leaves one or two digits, so stoi cannot throw or overflow: "COM12" gives
    // 12, while "COM0", "COM01" and "COM123" are refused.
    device = {word[0] == 'C' ? DosDevice::Com : DosDevice::Lpt, std::stoi(word.substr(3))};
  } else {
    return false;
  }
  return true;
}

}  // namespace

// The flag matters for ENOENT alone. An errno without a case of its own ends as ErrDeviceIo, so a
// failure is never reported as 0.
int DosErrorFromErrno(int err, bool missingIsPath) {
  switch (err) {
    case 0: return ErrNone;
    case ENOENT: return missingIsPath ? ErrPathNotFound : ErrFileNotFound;
    case ENOTDIR:
    case ELOOP: return ErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ErrPathFileAccess;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return ErrDiskFull;
    // On Linux a lock request that will not wait reports EAGAIN when another process holds the
    // lock, hence the "locked" number.
    case EAGAIN:
    case EBUSY:
    case ETXTBSY:
    case EDEADLK: return ErrPermissionDenied;
    case EEXIST:
    case ENOTEMPTY: return ErrFileExists;
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return ErrBadFileName;
    case EMFILE:
    case ENFILE: return ErrTooManyFiles;
    case EBADF: return ErrBadFileNumber;
    default: return ErrDeviceIo;
  }
}

std::string DosDirectoryPart(std::string_view name) {
  // The cut character stays with the directory part, so this and DosFileNamePart together give
  // back the original name: "D:CALLERS" splits into "D:" and "CALLERS".
  std::size_t cut = name.find_last_of("\\/:");
  return cut == std::string_view::npos ? std::string() : std::string(name.substr(0, cut + 1));
}

std::string DosFileNamePart(std::string_view name) {
  std::size_t cut = name.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

// Looks at the text alone, without touching the host. A backslash passes, a forward slash does
// not, although Locate takes both as separators.
bool CheckFileNameCharacters(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // Index 1 is the place of a drive colon: "C:" passes, "AB:" has its colon at index 2 and
    // fails.
    if (c == ':' && i >= 2) return false;
    if (c >= 128) return false;
    // strchr would find a zero byte as the terminator of the list, so zero is tested apart.
    if (c != 0 && std::strchr("/[]|<>+=;, ?*", c) != nullptr) return false;
  }
  return true;
}

DosNames::DosNames(std::string startDirectory) : startDirectory_(std::move(startDirectory)) {
  // Left empty, the start directory would make Join produce paths below the host's root.
  if (startDirectory_.empty()) startDirectory_ = ".";
  LoadMap();
  // Must follow LoadMap. When the map leaves out C:, the lowest mapped letter becomes current; a
  // map with D: and F: starts on D:. A map without any drive line keeps C:, which then counts as
  // unmapped.
  if (!DriveMapped(currentDrive_) && !driveRoots_.empty()) {
    currentDrive_ = driveRoots_.begin()->first;
  }
}

void DosNames::LoadMap() {
  std::string mapName;
  // Goes through FindEntry, so "drives.map" is found as well.
  if (!FindEntry(startDirectory_, MapFileName, mapName)) return;
  std::ifstream in(Join(startDirectory_, mapName), std::ios::binary);
  if (!in) return;
  // From here on only listed drives exist, even if the map turns out to be empty. A map that
  // cannot be opened has returned above and counts as absent.
  hasMapFile_ = true;
  std::string raw;
  int lineNumber = 0;
  while (std::getline(in, raw)) {
    ++lineNumber;
    const std::string line = Trim(raw);
    // Skipped lines have already been counted, so reported numbers match what an editor shows.
    if (line.empty() || line[0] == '|' || line[0] == '#') continue;
    const std::size_t gap = line.find_first_of(" \t");
    const std::string key = UpperAscii(line.substr(0, gap));
    // Only the first run of blanks separates key from value; later ones belong to the path, so "C:
    // /srv/my board" maps to "/srv/my board".
    const std::string value = gap == std::string::npos ? "" : Trim(line.substr(gap));
    if (key == "SPEECH:" && !value.empty()) {
      // Replaces the default command, and a later SPEECH: line replaces an earlier one. Words
      // split at blanks with no quoting, so an argument cannot contain a blank. A SPEECH: line
      // without a value falls through and is recorded as a problem.
      speechCommand_.clear();
      std::istringstream words(value);
      for (std::string word; words >> word;) speechCommand_.push_back(word);
      continue;
    }
    std::string path = value;
    // A network line ("telnet:2323", "tcp:host:port") is an address, not a path.
    if (!path.empty() && path[0] != '/' && !IsNetworkLineValue(path)) {
      // The parts are joined as written, so "../srv/files" keeps its ".." and the host resolves it
      // on each access.
      path = Join(startDirectory_, path);
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    DeviceName device;
    if (value.empty() || key.size() < 2 || key.back() != ':') {
      mapProblems_.push_back("line " + std::to_string(lineNumber) + ": " + line);
    } else if (key.size() == 2 && key[0] >= 'A' && key[0] <= 'Z') {
      // A later line for the same drive replaces the earlier one; the same holds for devices
      // below.
      driveRoots_[key[0]] = path;
    } else if (ParseMapDevice(key.substr(0, key.size() - 1), device)) {
      devicePaths_[DeviceKey(device)] = path;
    } else {
      mapProblems_.push_back("line " + std::to_string(lineNumber) + ": " + line);
    }
  }
}

// Lines not understood are listed whatever name is asked about, since any of them may be the one
// meant to map its drive.
std::vector<std::string> DosNames::MapTroubleFor(std::string_view dosName) const {
  std::vector<std::string> trouble;
  if (!hasMapFile_) return trouble;
  for (const std::string& problem : mapProblems_) {
    trouble.push_back(std::string(MapFileName) + " " + problem + " (not understood)");
  }
  const char drive = dosName.size() >= 2 && dosName[1] == ':' ? UpperChar(dosName[0]) : currentDrive_;
  if (!DriveMapped(drive)) {
    trouble.push_back(std::string(MapFileName) + " maps no drive " + std::string(1, drive) + ":");
  } else {
    struct stat info {};
    const std::string root = DriveRoot(drive);
    if (stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      trouble.push_back(std::string(MapFileName) + " maps drive " + std::string(1, drive) +
                        ": to " + root + ", which is no directory");
    }
  }
  return trouble;
}

bool DosNames::DriveMapped(char letter) const {
  letter = UpperChar(letter);
  if (letter < 'A' || letter > 'Z') return false;
  return !hasMapFile_ || driveRoots_.count(letter) != 0;
}

std::string DosNames::DriveRoot(char letter) const {
  letter = UpperChar(letter);
  // Has to come before at(), which throws for a letter without an entry.
  if (!DriveMapped(letter)) return {};
  if (!hasMapFile_) return startDirectory_;
  return driveRoots_.at(letter);
}

DeviceName DosNames::DeviceOf(std::string_view dosName) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < dosName.size(); ++i) {
    if (IsSeparator(dosName[i])) start = i + 1;
  }
  // A drive prefix counts only when no separator was seen: "C:COM1.TXT" starts at 2 and leaves
  // "COM1.TXT", whose base "COM1" is the device.
  if (start == 0 && dosName.size() >= 2 && dosName[1] == ':' &&
      std::isalpha(static_cast<unsigned char>(dosName[0]))) {
    start = 2;
  }
  std::string_view last = dosName.substr(start);
  if (!last.empty() && last.back() == ':') last.remove_suffix(1);
  // Cuts at the first dot, so the extension plays no part: "nul.txt" and "NUL.A.B" both give
  // "NUL".
  const std::string base = UpperAscii(last.substr(0, last.find('.')));
  if (base == "CON") return {DosDevice::Con, 0};
  if (base == "AUX") return {DosDevice::Aux, 0};
  if (base == "PRN") return {DosDevice::Prn, 0};
  if (base == "NUL") return {DosDevice::Nul, 0};
  // The exact length keeps "COM10" from passing as COM1. Ports above 4 may stand in the map, but
  // are reached by giving DevicePath their number, not by name.
  if (base.size() == 4 && (base.rfind("COM", 0) == 0) && base[3] >= '1' && base[3] <= '4') {
    return {DosDevice::Com, base[3] - '0'};
  }
  if (base.size() == 4 && (base.rfind("LPT", 0) == 0) && base[3] >= '1' && base[3] <= '3') {
    return {DosDevice::Lpt, base[3] - '0'};
  }
  return {};
}

// A map entry for the device itself wins over the defaults below. AUX falls back to COM1, mapped
// or not, and PRN and LPT1 stand in for each other; other unmapped printers and CON give an empty
// path.
std::string DosNames::DevicePath(DeviceName device) const {
  auto mapped = [this](const std::string& key) -> const std::string* {
    auto it = devicePaths_.find(key);
    return it == devicePaths_.end() ? nullptr : &it->second;
  };
  const std::string key = DeviceKey(device);
  if (key.empty()) return {};
  if (const std::string* path = mapped(key)) return *path;
  switch (device.kind) {
    case DosDevice::Nul: return "/dev/null";
    case DosDevice::Aux: return DevicePath({DosDevice::Com, 1});
    case DosDevice::Com:
      // DOS counts ports from 1 and the host from 0, so COM4 is /dev/ttyS3.
      return device.number >= 1 ? "/dev/ttyS" + std::to_string(device.number - 1) : "";
    case DosDevice::Prn:
      if (const std::string* path = mapped("LPT1")) return *path;
      return {};
    case DosDevice::Lpt:
      if (device.number == 1) {
        if (const std::string* path = mapped("PRN")) return *path;
      }
      return {};
    default: return {};
  }
}

DosNames::Located DosNames::Locate(std::string_view dosName, Purpose purpose) const {
  Located out;
  // Returns a copy of what has been filled in so far, so drive and components may be set on
  // failure; callers must check the error before using them.
  auto fail = [&out](int error) {
    out.name.error = error;
    return out;
  };
  if (dosName.empty()) return fail(ErrBadFileName);

  std::string_view rest = dosName;
  char drive = currentDrive_;
  if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    drive = UpperChar(rest[0]);
    rest.remove_prefix(2);
  }
  out.drive = drive;
  if (!DriveMapped(drive)) return fail(ErrPathNotFound);
  const std::string root = DriveRoot(drive);

  // A bare device word may carry DOS's colon: "COM1:", "PRN:".
  bool hasSeparator = false;
  for (char c : rest) hasSeparator = hasSeparator || IsSeparator(c);
  // Runs after the drive is stripped, so "C:COM1:" is accepted too. It returns before the root is
  // checked, so this form works even when the drive's host directory is missing.
  if (!hasSeparator && rest.size() > 1 && rest.back() == ':') {
    const DeviceName device = DeviceOf(rest);
    if (device.kind == DosDevice::None) return fail(ErrBadFileName);
    if (purpose == Purpose::Directory) return fail(ErrPathNotFound);
    out.name.device = device;
    out.name.hostPath = DevicePath(device);
    out.name.exists = true;
    return out;
  }

  const bool absolute = !rest.empty() && IsSeparator(rest[0]);
  if (!absolute) {
    // No entry means the drive is still at its root.
    auto it = currentDirs_.find(drive);
    if (it != currentDirs_.end()) out.components = it->second;
  }

  std::vector<std::string_view> parts;
  {
    std::size_t b = absolute ? 1 : 0;
    // Runs one past the end so that the final piece is stored too. "\MSGS\X" gives "MSGS" and "X";
    // a doubled separator gives an empty piece, which step refuses.
    for (std::size_t i = b; i <= rest.size(); ++i) {
      if (i == rest.size() || IsSeparator(rest[i])) {
        parts.push_back(rest.substr(b, i - b));
        b = i + 1;
      }
    }
  }
  // "C:\" or "C:" alone, or a name that ends in a separator, names a directory.
  std::string_view last;
  if (!parts.empty() && !parts.back().empty()) {
    last = parts.back();
  }
  if (!parts.empty()) parts.pop_back();

  // Rebuilds the path from the components at each call, so it follows what step has pushed or
  // popped.
  auto hostDir = [&root, &out]() {
    std::string path = root;
    for (const std::string& c : out.components) path = Join(path, c);
    return path;
  };
  auto step = [&](std::string_view part) -> int {
    if (part == ".") return ErrNone;
    if (part == "..") {
      // Refusing ".." at the root keeps a name inside its drive. Elsewhere it drops the last
      // component by text, so leaving a linked directory returns to where it was entered.
      if (out.components.empty()) return ErrPathNotFound;
      out.components.pop_back();
      return ErrNone;
    }
    if (part.empty()) return ErrPathNotFound;
    if (BadComponent(part)) return ErrBadFileName;
    std::string found;
    const std::string dir = hostDir();
    if (!FindEntry(dir, part, found) || !IsDirectory(Join(dir, found))) return ErrPathNotFound;
    // Stores the host's spelling, not the caller's, so later joins name the real entry on a
    // case-sensitive host.
    out.components.push_back(found);
    return ErrNone;
  };

  if (!IsDirectory(root)) return fail(ErrPathNotFound);
  for (std::string_view part : parts) {
    if (int error = step(part)) return fail(error);
  }

  if (last.empty() || last == "." || last == "..") {
    if (int error = last.empty() ? 0 : step(last)) return fail(error);
    if (purpose != Purpose::Directory) {
      // A directory where a file was meant.
      if (last.empty()) return fail(ErrBadFileName);
      // The path is filled in although the result is an error, because "DIR\." does name something
      // that exists.
      out.name.hostPath = hostDir();
      out.name.exists = true;
      return fail(ErrPathFileAccess);
    }
    out.name.hostPath = hostDir();
    out.name.exists = true;
    return out;
  }

  // DOS finds a device name in every directory that exists ("IF EXIST DIR\NUL").
  const DeviceName device = DeviceOf(last);
  if (device.kind != DosDevice::None) {
    if (purpose == Purpose::Directory) return fail(ErrPathNotFound);
    out.name.device = device;
    out.name.hostPath = DevicePath(device);
    out.name.exists = true;
    return out;
  }
  if (BadComponent(last)) return fail(ErrBadFileName);

  const std::string dir = hostDir();
  std::string found;
  // Create takes this way as well: an existing file is reused under its host spelling instead of
  // gaining a twin in upper case.
  if (FindEntry(dir, last, found)) {
    const std::string path = Join(dir, found);
    if (purpose == Purpose::Directory) {
      if (!IsDirectory(path)) return fail(ErrPathNotFound);
      // Only a directory joins the components, since ChangeDirectory keeps them as the new current
      // directory.
      out.components.push_back(found);
    }
    out.name.hostPath = path;
    out.name.exists = true;
    return out;
  }
  switch (purpose) {
    case Purpose::Existing: return fail(ErrFileNotFound);
    case Purpose::Directory: return fail(ErrPathNotFound);
    case Purpose::Create: break;
  }
  // Nothing is created here; the caller gets a path to create, with exists still false.
  out.name.hostPath = Join(dir, UpperAscii(last));
  return out;
}

ResolvedName DosNames::Resolve(std::string_view dosName, Purpose purpose) const {
  return Locate(dosName, purpose).name;
}

// The colon is among the refused characters, which rules out a drive prefix, and a leading dot
// rules out "." and hidden host files.
bool DosNames::IsBareName(std::string_view name) {
  if (name.empty() || name[0] == '.' || name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    if (IsSeparator(c) || BadNameChar(static_cast<unsigned char>(c))) return false;
  }
  return DeviceOf(name).kind == DosDevice::None;
}

ResolvedName DosNames::ResolveOutside(std::string_view directory, std::string_view bareName,
                                      Purpose purpose) const {
  // Tested before joining, because afterwards a separator or ".." of the name could not be told
  // from those of the directory.
  if (!IsBareName(bareName)) {
    ResolvedName refused;
    refused.error = ErrBadFileName;
    return refused;
  }
  std::string full(directory);
  // Only a drive alone ("C:") takes the name straight after its colon: any other directory
  // text gets its "\\", so the name never becomes part of a longer word ("AUX.X:" + "1"
  // would be the device AUX).
  const bool driveAlone =
      full.size() == 2 && full[1] == ':' && std::isalpha(static_cast<unsigned char>(full[0]));
  // An empty directory stays empty, so the name is looked up in the current directory.
  if (!full.empty() && !IsSeparator(full.back()) && !driveAlone) full.push_back('\\');
  full.append(bareName);
  return Resolve(full, purpose);
}

int DosNames::SetCurrentDrive(char letter) {
  letter = UpperChar(letter);
  if (!DriveMapped(letter)) return ErrPathNotFound;
  currentDrive_ = letter;
  return ErrNone;
}

// A drive without a stored directory, mapped or not, gives "\".
std::string DosNames::CurrentDirectory(char drive) const {
  drive = drive == 0 ? currentDrive_ : UpperChar(drive);
  std::string out;
  auto it = currentDirs_.find(drive);
  if (it != currentDirs_.end()) {
    for (const std::string& c : it->second) out += "\\" + UpperAscii(c);
  }
  return out.empty() ? "\\" : out;
}

std::string DosNames::CurrentHostDirectory(char drive) const {
  drive = drive == 0 ? currentDrive_ : UpperChar(drive);
  std::string path = DriveRoot(drive);
  if (path.empty()) return path;
  auto it = currentDirs_.find(drive);
  if (it != currentDirs_.end()) {
    for (const std::string& c : it->second) path = Join(path, c);
  }
  return path;
}

// The components are stored only after success and carry host spelling, which CurrentDirectory
// turns into upper case for display.
int DosNames::ChangeDirectory(std::string_view dosPath) {
  Located where = Locate(dosPath, Purpose::Directory);
  if (!where.name.ok()) return where.name.error;
  currentDirs_[where.drive] = std::move(where.components);
  return ErrNone;
}

}  // namespace morv
