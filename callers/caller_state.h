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
  // Read by the node lock (core/node_lock); owned by the user-file unit.
  int32_t CallerRecordNumber = 0;   // 0 = no record
  std::string CurrentUserFileName;  // the user file in use (a conference may have its own)
  // Read by the callers log and time accounting; owned by the user-file and security units.
  int16_t SysopFlag = 0;             // the caller's level is at or above the sysop's
  int16_t StoredBankMinutes = 0;     // banked minutes as held in the record
};

}  // namespace morv
