/*
 * Keeps a table from file number to open file and carries out the numbered reads and writes on
 * Linux descriptors. An open resolves the DOS name, or takes a host path as given, and both ways
 * meet in OpenPath, which stores an entry only once the descriptor is open. Random files are read
 * and written at computed offsets, output goes through the descriptor's own position, and input
 * passes through a TextInput that asks for more bytes when it needs them. System errors are turned
 * into error numbers on the way out, and removing an entry closes its descriptor.
 */
#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace morv {

namespace {

// The most bytes one refill of an input file asks for.
constexpr std::size_t ReadPiece = 4096;

bool ValidNumber(int number) { return number >= 1 && number <= FileTable::MaxFileNumber; }

// Input leaves out O_CREAT, so a missing file fails instead of appearing empty. O_NOCTTY keeps a
// mapped terminal or serial device from becoming the process's controlling terminal.
int OpenFlags(FileMode mode, bool device) {
  const int common = O_CLOEXEC | O_NOCTTY;
  switch (mode) {
    case FileMode::Input: return common | O_RDONLY;
    case FileMode::Output:
      // Output to a device mapped to a file (a printer log) adds to what is there.
      return common | O_WRONLY | O_CREAT | (device ? O_APPEND : O_TRUNC);
    case FileMode::Append: return common | O_WRONLY | O_CREAT | O_APPEND;
    case FileMode::Random: return common | O_RDWR | O_CREAT;
  }
  return common | O_RDONLY;
}

// Writes everything or gives the error number (61 when the disk takes no more).
int WriteAll(int fd, std::string_view bytes, int64_t offset) {
  // A negative offset means writing at the descriptor's own position, or at the end under
  // O_APPEND; otherwise pwrite places the bytes without moving that position. Both may take only
  // part of the text, so the loop goes on from `done` until all of it is out, and a signal's
  // interruption is simply tried again.
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = offset < 0
                          ? ::write(fd, bytes.data() + done, bytes.size() - done)
                          : ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                     static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);
    }
    if (n == 0) return ErrDiskFull;
    done += static_cast<std::size_t>(n);
  }
  return ErrNone;
}

}  // namespace

// Owns the descriptor: destroying the entry closes it, which is how Close, CloseAll and a new open
// let go of a file. It stays at one heap address because the refill function of an input file
// keeps a raw pointer to it.
struct FileTable::OpenFile {
  OpenFileInfo info;
  std::unique_ptr<TextInput> input;  // input files
  int readError = ErrNone;           // a failed read of an input file, reported once
  int32_t nextRecord = 1;            // random files
  bool pastEnd = false;              // random files: the last GET was short

  ~OpenFile() {
    if (info.fd >= 0) ::close(info.fd);
  }
};

FileTable::FileTable() = default;
FileTable::FileTable(const DosNames* names) : names_(names) {}
FileTable::~FileTable() { CloseAll(); }

int FileTable::Open(int number, std::string_view dosName, FileMode mode, int recordLength,
                    int createPermissions) {
  if (!ValidNumber(number)) return ErrBadFileNumber;
  // Closed before the name is even looked at, so any later failure leaves the number closed rather
  // than still naming the old file.
  Close(number);
  if (names_ == nullptr) return ErrPathNotFound;
  const ResolvedName where = names_->Resolve(
      dosName, mode == FileMode::Input ? DosNames::Purpose::Existing : DosNames::Purpose::Create);
  if (!where.ok()) return where.error;
  if (where.isDevice()) {
    if (where.hostPath.empty()) return ErrDeviceIo;
    const int error =
        OpenPath(number, where.hostPath, mode, recordLength, createPermissions, true);
    // For a device, a missing mapped path means that the device does not answer, not that a file
    // is missing; other errors pass unchanged.
    return error == ErrFileNotFound || error == ErrPathNotFound ? ErrDeviceIo : error;
  }
  return OpenHost(number, where.hostPath, mode, recordLength, createPermissions);
}

int FileTable::OpenHost(int number, const std::string& hostPath, FileMode mode,
                        int recordLength, int createPermissions) {
  return OpenPath(number, hostPath, mode, recordLength, createPermissions, false);
}

int FileTable::OpenPath(int number, const std::string& hostPath, FileMode mode,
                        int recordLength, int createPermissions, bool device) {
  if (!ValidNumber(number)) return ErrBadFileNumber;
  // OpenHost arrives here without having closed anything. After Open this second close finds
  // nothing and does no harm.
  Close(number);
  if (mode == FileMode::Random && (recordLength < 1 || recordLength > MaxRecordLength)) {
    return ErrBadFileNumber;
  }
  if (hostPath.empty()) return ErrBadFileName;

  struct stat st;
  const bool existed = ::stat(hostPath.c_str(), &st) == 0;
  // A host path that is already there and is neither a regular file nor a directory, such as
  // /dev/null, counts as a device too, so Output opens it with O_APPEND instead of O_TRUNC.
  device = device || (existed && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode));
  // Refused here because Linux lets a directory be opened for reading, and the failure would then
  // show only at the first read.
  if (existed && S_ISDIR(st.st_mode)) return ErrPathFileAccess;

  bool readOnly = false;
  int fd = ::open(hostPath.c_str(), OpenFlags(mode, device),
                  static_cast<mode_t>(createPermissions));
  if (fd < 0 && mode == FileMode::Random && existed &&
      (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // A file the host will not let us write (a CD-ROM, a read-only copy) still reads.
    fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    // Put looks at this flag later, so the refusal comes when a record is written and not at the
    // open.
    readOnly = fd >= 0;
  }
  if (fd < 0) {
    const int err = errno;
    // A missing file is 53; with creation asked for, it is the directory that is missing.
    return DosErrorFromErrno(err, mode != FileMode::Input);
  }

  auto file = std::make_unique<OpenFile>();
  file->info.hostPath = hostPath;
  file->info.fd = fd;
  file->info.mode = mode;
  file->info.recordLength = recordLength;
  file->info.readOnly = readOnly;
  file->info.isDevice = device;
  if (mode == FileMode::Input) {
    OpenFile* self = file.get();
    // Called by TextInput when it wants more bytes. It returns false both at the end of the file
    // and on a failed read; the error number left in readError is what tells the two apart
    // afterwards.
    file->input = std::make_unique<TextInput>([self](std::string& more) {
      char piece[ReadPiece];
      for (;;) {
        const ssize_t n = ::read(self->info.fd, piece, sizeof piece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          self->readError = DosErrorFromErrno(errno);
          return false;
        }
        if (n == 0) return false;
        more.append(piece, static_cast<std::size_t>(n));
        return true;
      }
    });
  }
  // Stored last, so every earlier return leaves the number closed.
  files_[number] = std::move(file);
  return ErrNone;
}

int FileTable::Close(int number) {
  if (!ValidNumber(number)) return ErrBadFileNumber;
  files_.erase(number);
  return ErrNone;
}

void FileTable::CloseAll() { files_.clear(); }

bool FileTable::IsOpen(int number) const { return files_.count(number) != 0; }

const OpenFileInfo* FileTable::Info(int number) const {
  auto it = files_.find(number);
  return it == files_.end() ? nullptr : &it->second->info;
}

// The common first step of the record, read and write calls: a closed number and one outside the
// valid range both end as ErrBadFileNumber, since neither has an entry.
FileTable::OpenFile* FileTable::Find(int number, int& error) const {
  auto it = files_.find(number);
  if (it == files_.end()) {
    error = ErrBadFileNumber;
    return nullptr;
  }
  error = ErrNone;
  return it->second.get();
}

int FileTable::Get(int number, int32_t recordNumber, std::string& record) {
  int error;
  OpenFile* file = Find(number, error);
  if (file == nullptr) return error;
  if (file->info.mode != FileMode::Random) return ErrBadFileMode;
  if (recordNumber < 0) return ErrBadRecordNumber;
  if (recordNumber == 0) recordNumber = file->nextRecord;
  const std::size_t length = static_cast<std::size_t>(file->info.recordLength);
  // Records count from 1, so record 3 of length 8 starts at byte (3 - 1) * 8 = 16. The cast comes
  // before the multiplication because a high record number times its length does not fit in 32
  // bits.
  const int64_t offset = static_cast<int64_t>(recordNumber - 1) * file->info.recordLength;
  // Filled with zero bytes first, so whatever a short read does not reach is already right.
  std::string bytes(length, '\0');
  std::size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pread(file->info.fd, bytes.data() + done, length - done,
                              static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return DosErrorFromErrno(errno);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  file->pastEnd = done < length;
  // Stays at the largest record number instead of overflowing.
  file->nextRecord = recordNumber == INT32_MAX ? recordNumber : recordNumber + 1;
  // The caller's string is replaced only here; after an error it still holds what it held before,
  // and the next record number has not moved.
  record = std::move(bytes);
  return ErrNone;
}

int FileTable::Put(int number, int32_t recordNumber, std::string_view record) {
  int error;
  OpenFile* file = Find(number, error);
  if (file == nullptr) return error;
  if (file->info.mode != FileMode::Random) return ErrBadFileMode;
  if (recordNumber < 0) return ErrBadRecordNumber;
  if (file->info.readOnly) return ErrPathFileAccess;
  if (recordNumber == 0) recordNumber = file->nextRecord;
  const std::size_t length = static_cast<std::size_t>(file->info.recordLength);
  // At length 8, "second" gains two blanks and "first record" becomes "first re", so each write
  // fills exactly one record and never touches its neighbour.
  std::string bytes(record.substr(0, length));
  bytes.resize(length, ' ');
  const int64_t offset = static_cast<int64_t>(recordNumber - 1) * file->info.recordLength;
  // Writing past the end is allowed and leaves zero bytes in the gap. The past-the-end mark is
  // left alone, as it belongs to the last Get.
  error = WriteAll(file->info.fd, bytes, offset);
  if (error != ErrNone) return error;
  file->nextRecord = recordNumber == INT32_MAX ? recordNumber : recordNumber + 1;
  return ErrNone;
}

int32_t FileTable::NextRecord(int number) const {
  auto it = files_.find(number);
  return it == files_.end() ? 1 : it->second->nextRecord;
}

int64_t FileTable::Lof(int number) const {
  auto it = files_.find(number);
  if (it == files_.end()) return 0;
  struct stat st;
  // Asks the system each time, so growth caused by another process is seen as well.
  if (::fstat(it->second->info.fd, &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}

bool FileTable::Eof(int number) {
  auto it = files_.find(number);
  // A closed number counts as being at its end, so a loop that reads until Eof stops.
  if (it == files_.end()) return true;
  OpenFile& file = *it->second;
  switch (file.info.mode) {
    case FileMode::Input: return file.input->AtEnd();
    case FileMode::Random: return file.pastEnd;
    default: return true;
  }
}

namespace {

// Shared by the three input reads. When a read gives nothing, a stored error explains it and is
// cleared so that it is reported once; without one, the input had simply run out.
template <typename Read>
int ReadInput(TextInput& input, int& readError, Read read) {
  if (read(input)) return ErrNone;
  if (readError != ErrNone) {
    const int error = readError;
    readError = ErrNone;
    return error;
  }
  return ErrInputPastEnd;
}

}  // namespace

int FileTable::ReadLine(int number, std::string& line) {
  int error;
  OpenFile* file = Find(number, error);
  if (file == nullptr) return error;
  if (file->info.mode != FileMode::Input) return ErrBadFileMode;
  return ReadInput(*file->input, file->readError,
                   [&line](TextInput& in) { return in.ReadLine(line); });
}

int FileTable::ReadItem(int number, std::string& item) {
  int error;
  OpenFile* file = Find(number, error);
  if (file == nullptr) return error;
  if (file->info.mode != FileMode::Input) return ErrBadFileMode;
  return ReadInput(*file->input, file->readError,
                   [&item](TextInput& in) { return in.ReadItem(item); });
}

int FileTable::ReadNumber(int number, Double& value) {
  int error;
  OpenFile* file = Find(number, error);
  if (file == nullptr) return error;
  if (file->info.mode != FileMode::Input) return ErrBadFileMode;
  return ReadInput(*file->input, file->readError,
                   [&value](TextInput& in) { return in.ReadNumber(value); });
}

int FileTable::Write(int number, std::string_view bytes) {
  int error;
  OpenFile* file = Find(number, error);
  if (file == nullptr) return error;
  // Random files are refused here too; their bytes go through Put, which keeps to record
  // boundaries.
  if (file->info.mode != FileMode::Output && file->info.mode != FileMode::Append) {
    return ErrBadFileMode;
  }
  return WriteAll(file->info.fd, bytes, -1);
}

}  // namespace morv
