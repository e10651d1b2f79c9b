// The caller on line: the record buffer, preferences and security.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct CallerState {
  // Read by the node lock (core/node_lock); owned by the user-file unit.
  int32_t CallerRecordNumber = 0;   // 0 = no record
  std::string CurrentUserFileName;  // the user file in use (a conference may have its own)
};

}  // namespace morv
