// The caller on line: the record buffer, preferences and security.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct CallerState {
  // read by the caller terminal (terminal/output, terminal/input) until the caller record lands
  bool ExpertMode = false;
  bool PromptBellOn = false;
  std::string CallerFirstName;
};

}  // namespace morv
