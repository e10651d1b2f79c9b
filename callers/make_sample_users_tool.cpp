// Writes the sample board's user file: pre-sized and blank-filled, as the operator's
// configuration program leaves it for a new board.
//
//   make-sample-users [path [records]]     (default: USERS, 1000 records)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "callers/user_file.h"

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "USERS";
  const long records = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;
  if (records < 1 || records > 32767) {
    std::fprintf(stderr, "make-sample-users: records must be 1 to 32767\n");
    return 1;
  }
  int error = morv::CreateBlankUserFile(path, static_cast<int>(records));
  if (error != 0) {
    std::fprintf(stderr, "make-sample-users: error %d writing %s\n", error, path.c_str());
    return 1;
  }
  std::printf("%s: %ld blank records of 128 bytes\n", path.c_str(), records);
  return 0;
}
