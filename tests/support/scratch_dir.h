// A private directory for one test: created empty, removed with everything in it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // Host path of a relative name inside the directory.
  std::string operator/(std::string_view relative) const;

  // Writes the bytes to the relative name, making its directories first.
  void Write(std::string_view relative, std::string_view bytes) const;
  void MakeDir(std::string_view relative) const;
  std::string Read(std::string_view relative) const;
  bool Exists(std::string_view relative) const;
  // Sets the file's last-change time (seconds since the epoch).
  void SetTime(std::string_view relative, int64_t unixSeconds) const;

 private:
  std::string path_;
};

}  // namespace morv
