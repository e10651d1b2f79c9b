// A callers log in a scratch directory, for tests that check what a unit writes to it:
// drive C: of the node is a new scratch directory, the log is C:\CALLERS.LOG, every kind
// of event is logged.
#pragma once

#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace morv {

struct Node;

// The texts of a callers log's records, in order, without the leading blanks and " at " +
// time.
std::vector<std::string> CallersLogLines(const std::string& bytes);

class ScratchCallersLog {
 public:
  explicit ScratchCallersLog(Node& node);
  // Opens the log again (after the node's cycle state was replaced).
  void Open(Node& node);
  // The texts of the log's records, in order, without the leading blanks and " at " + time.
  std::vector<std::string> Lines() const;
  const ScratchDir& dir() const { return dir_; }

 private:
  ScratchDir dir_;
};

}  // namespace morv
