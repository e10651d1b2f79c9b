// A scratch directory for one test, removed with everything in it afterwards.
#pragma once

#include <string>

namespace morv::fixtures {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // The whole content of a file in it ("" when it is missing).
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace morv::fixtures
