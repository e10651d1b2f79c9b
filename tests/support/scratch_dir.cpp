/*
 * Makes a uniquely named directory below the system's temporary one and removes the whole tree in
 * the destructor. The methods between turn relative names into host paths through operator/.
 */
#include "tests/support/scratch_dir.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace morv {

ScratchDir::ScratchDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "morv-XXXXXX").string();
  // mkdtemp writes the real name over the six X's, so it needs the string's own buffer.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The calls below report errors here instead of throwing, as a destructor must not throw.
  std::error_code ignored;
  // Make everything writable again so that removal works after permission tests.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // The permission is added before the iterator moves on and opens the directory, so a locked
    // one can still be entered.
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  std::filesystem::remove_all(path_, ignored);
}

std::string ScratchDir::operator/(std::string_view relative) const {
  return path_ + "/" + std::string(relative);
}

void ScratchDir::Write(std::string_view relative, std::string_view bytes) const {
  const std::filesystem::path target(*this / relative);
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open also shows in the stream's state, so it throws here too.
  if (!out) throw std::runtime_error("cannot write " + target.string());
}

void ScratchDir::MakeDir(std::string_view relative) const {
  std::filesystem::create_directories(*this / relative);
}

std::string ScratchDir::Read(std::string_view relative) const {
  // A file that can't be opened reads as an empty string; Exists tells the two apart.
  std::ifstream in(*this / relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool ScratchDir::Exists(std::string_view relative) const {
  return std::filesystem::exists(*this / relative);
}

void ScratchDir::SetTime(std::string_view relative, int64_t unixSeconds) const {
  struct timeval times[2] = {{static_cast<time_t>(unixSeconds), 0},
                             {static_cast<time_t>(unixSeconds), 0}};
  ::utimes((*this / relative).c_str(), times);
}

}  // namespace morv
