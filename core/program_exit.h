// The way out of the program from deep inside a call: thrown, and caught only by main, which
// releases the locks, restores the terminal and returns 0. Nothing else uses exceptions for
// control flow, and nothing but main may catch this one: it is not a std::exception, so a
// catch of those lets it pass.
#pragma once

#include <string>
#include <utility>

namespace morv {

enum class ExitKind {
  End,        // ProgramEnd: the program ends where it stands
  FatalExit,  // the error handler's fatal exit (the line was reset first)
  BatchFile,  // the exit to a batch file that starts the node again
};

struct ProgramExit {
  ProgramExit() = default;
  ProgramExit(ExitKind k, std::string w) : kind(k), why(std::move(w)) {}

  ExitKind kind = ExitKind::End;
  std::string why;  // for the test and the debug trace; never shown to a caller
  // BatchFile: the script's host path, and the MORV_RESUME value the restarted node checks.
  std::string batchFile;
  std::string resume;
};

}  // namespace morv
