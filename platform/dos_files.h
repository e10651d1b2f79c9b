// Numbered files with the random and sequential semantics of the original program.
//
// A file number (1-255) names an open file until it is closed; opening a number closes
// what it held. Every operation returns 0 or the error number (dos_names.h) and never
// throws. Host descriptors are opened O_CLOEXEC so that children never inherit them.
// Linux has no DOS sharing modes: every open lets other nodes read and write the same file
// (the shared form); keeping records consistent is the node locks' job.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_names.h"
#include "platform/text_input.h"

namespace morv {

enum class FileMode { Input, Output, Append, Random };

struct OpenFileInfo {
  std::string hostPath;  // what the lock unit locks byte ranges of
  int fd = -1;
  FileMode mode = FileMode::Input;
  int recordLength = 128;  // random files
  bool readOnly = false;   // a random file that could only be opened for reading
  bool isDevice = false;
};

class FileTable {
 public:
  static constexpr int MaxFileNumber = 255;
  static constexpr int MaxRecordLength = 32767;

  FileTable();
  explicit FileTable(const DosNames* names);
  ~FileTable();
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  // The DOS names that Open resolves through (kept, not owned).
  void SetNames(const DosNames* names) { names_ = names; }
  const DosNames* names() const { return names_; }

  // OPEN name FOR mode AS #number [LEN = recordLength]. Closes the number first.
  //   Input: the file must exist (53); a read-only file opens.
  //   Output: created, or emptied when it exists. Append: created when missing.
  //   Random: created when missing; opened for reading only when the host refuses writing
  //   (PUT then gives 75). A device name opens its mapped host path (output to a device
  //   appends); an unmapped device gives 57 (NUL is /dev/null).
  // Without DosNames nothing opens (76): a DOS name is never taken for a host path by
  // accident; OpenHost is for host paths. `createPermissions` is the mode a
  // new file gets (before the umask): 0600 for files that hold passwords.
  int Open(int number, std::string_view dosName, FileMode mode, int recordLength = 128,
           int createPermissions = 0666);
  // The same for a host path the caller already has.
  int OpenHost(int number, const std::string& hostPath, FileMode mode,
               int recordLength = 128, int createPermissions = 0666);
  // CLOSE #number; closing a number that is not open is no error (52 only outside 1-255).
  int Close(int number);
  void CloseAll();

  bool IsOpen(int number) const;
  // Host path, descriptor and mode of an open file; nullptr when the number is not open.
  const OpenFileInfo* Info(int number) const;

  // Random files. Record numbers are 1-based; 0 means the record after the last one read
  // or written (1 after the open). GET past the end gives a record of zero bytes (byte 0)
  // beyond what the file holds and makes EOF true; a partial last record reads its bytes
  // and zero bytes after them. PUT takes the text left-aligned: padded with blanks, cut
  // at the record length. 63 for a record number below 0.
  int Get(int number, int32_t recordNumber, std::string& record);
  int Put(int number, int32_t recordNumber, std::string_view record);
  // The record number the next GET or PUT without a number uses.
  int32_t NextRecord(int number) const;

  // LOF: the file's size in bytes (0 when not open).
  int64_t Lof(int number) const;
  // EOF: input files: nothing left before the end or a Ctrl-Z; random files: the last GET
  // went past the end; output files: always true.
  bool Eof(int number);

  // LINE INPUT #: one line without its line end; 62 past the end.
  int ReadLine(int number, std::string& line);
  // INPUT # of a string item (text_input.h rules); 62 past the end.
  int ReadItem(int number, std::string& item);
  // INPUT # of a numeric item (its BASIC value); 62 past the end.
  int ReadNumber(int number, Double& value);
  // PRINT #: the bytes exactly as given (the caller adds CR LF). 61 when the disk is full.
  int Write(int number, std::string_view bytes);

 private:
  struct OpenFile;
  OpenFile* Find(int number, int& error) const;
  int OpenPath(int number, const std::string& hostPath, FileMode mode, int recordLength,
               int createPermissions, bool device);

  const DosNames* names_ = nullptr;
  std::map<int, std::unique_ptr<OpenFile>> files_;
};

}  // namespace morv
