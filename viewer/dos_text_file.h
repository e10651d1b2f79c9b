// A file read the way the viewer's DOS runtime read it: in text mode CR LF comes out as one
// line feed and a Ctrl-Z ends the file; in binary mode every byte comes out as it is.
// Positions are always offsets in the file itself, so a position taken in one mode can be
// sought in the same file later.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace morv {

class DosTextFile {
 public:
  DosTextFile() = default;
  ~DosTextFile();
  DosTextFile(const DosTextFile&) = delete;
  DosTextFile& operator=(const DosTextFile&) = delete;

  // Opens a host path for reading. `noFollow`: a symbolic link as the last component does
  // not open. False when it cannot be opened or is no regular file.
  bool Open(const std::string& hostPath, bool textMode, bool noFollow = false);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  bool textMode() const { return text_; }

  // Reads up to maxChars - 1 characters, through a line feed (kept). False when nothing
  // was left to read.
  bool Gets(std::string& out, std::size_t maxChars);
  // Reads up to `count` characters; fewer at the end.
  std::size_t Read(std::string& out, std::size_t count);
  // A read reached the end (of the bytes, or a Ctrl-Z in text mode).
  bool Eof() const { return eof_; }

  int64_t Tell() const { return bufferStart_ + static_cast<int64_t>(pos_); }
  // Goes to a file offset and clears the end flag.
  bool Seek(int64_t offset);
  int64_t Size() const;

 private:
  // The byte `ahead` places after the current one, -1 past the end of the file.
  int Raw(std::size_t ahead);
  // The next character in the mode of the file, -1 at the end.
  int Next();

  int fd_ = -1;
  bool text_ = true;
  bool eof_ = false;
  std::string buffer_;
  int64_t bufferStart_ = 0;
  std::size_t pos_ = 0;
};

}  // namespace morv
