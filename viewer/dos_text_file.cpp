/*
 * Reads a regular file through a sliding buffer, optionally with DOS text rules. Raw fills the
 * buffer, Next consumes from it and translates, and Gets and Read collect what Next returns,
 * setting eof_ when it gives -1.
 */
#include "viewer/dos_text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace morv {

namespace {
constexpr std::size_t kChunk = 64 * 1024;
}

DosTextFile::~DosTextFile() { Close(); }

bool DosTextFile::Open(const std::string& hostPath, bool textMode, bool noFollow) {
  Close();
  // O_NONBLOCK keeps the open from waiting on a pipe without a writer; the fstat check then
  // rejects whatever is not a regular file.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0);
  fd_ = open(hostPath.c_str(), flags);
  if (fd_ < 0) return false;
  struct stat st {};
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    Close();
    return false;
  }
  text_ = textMode;
  return true;
}

void DosTextFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  eof_ = false;
  buffer_.clear();
  bufferStart_ = 0;
  pos_ = 0;
}

// Peeks without consuming. Bytes come back as 0 to 255, so 0xFF differs from the -1 for end or
// error.
int DosTextFile::Raw(std::size_t ahead) {
  while (pos_ + ahead >= buffer_.size()) {
    if (fd_ < 0) return -1;
    // Keep only what is not read yet, then append the next chunk.
    if (pos_ > 0) {
      buffer_.erase(0, pos_);
      bufferStart_ += static_cast<int64_t>(pos_);
      pos_ = 0;
    }
    std::size_t had = buffer_.size();
    buffer_.resize(had + kChunk);
    ssize_t n;
    do {
      n = read(fd_, buffer_.data() + had, kChunk);
    } while (n < 0 && errno == EINTR);
    buffer_.resize(had + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n <= 0) return -1;
  }
  return static_cast<unsigned char>(buffer_[pos_ + ahead]);
}

int DosTextFile::Next() {
  int c = Raw(0);
  if (c < 0) return -1;
  if (text_) {
    if (c == 26) return -1;  // Ctrl-Z: the end of the text; the position stays on it
    // Raw(1) may refill and shift the buffer, but it adjusts pos_ too, so a pair split across
    // chunks still becomes one line feed. A lone CR is returned unchanged.
    if (c == '\r' && Raw(1) == '\n') {
      pos_ += 2;
      return '\n';
    }
  }
  ++pos_;
  return c;
}

bool DosTextFile::Gets(std::string& out, std::size_t maxChars) {
  out.clear();
  // As with fgets, maxChars leaves room for a terminator: 162 yields at most 161 characters.
  while (out.size() + 1 < maxChars) {
    int c = Next();
    if (c < 0) {
      eof_ = true;
      break;
    }
    out += static_cast<char>(c);
    if (c == '\n') break;
  }
  return !out.empty();
}

std::size_t DosTextFile::Read(std::string& out, std::size_t count) {
  out.clear();
  while (out.size() < count) {
    int c = Next();
    if (c < 0) {
      eof_ = true;
      break;
    }
    out += static_cast<char>(c);
  }
  return out.size();
}

bool DosTextFile::Seek(int64_t offset) {
  if (fd_ < 0 || offset < 0) return false;
  eof_ = false;
  // The buffer's end counts as inside, because the descriptor already stands there and the next
  // read continues from it.
  if (offset >= bufferStart_ && offset <= bufferStart_ + static_cast<int64_t>(buffer_.size())) {
    pos_ = static_cast<std::size_t>(offset - bufferStart_);
    return true;
  }
  if (lseek(fd_, offset, SEEK_SET) < 0) return false;
  buffer_.clear();
  bufferStart_ = offset;
  pos_ = 0;
  return true;
}

int64_t DosTextFile::Size() const {
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
  return st.st_size;
}

}  // namespace morv
