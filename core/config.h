// The node configuration: every position of the node configuration file as a named field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct NodeConfig {
  // file helpers
  int16_t UseDosFileCalls = 0;

  // Read by the callers log and time accounting (the full table replaces this block).
  std::string SysopLogonFirstName;   // 3
  std::string SysopLogonLastName;    // 4
  int16_t SessionMinutes = 0;        // 10
  std::string CallersLogName;        // 35
  int16_t DailyMinutesLimit = 0;     // 88
  std::string BoardName;             // 136
  std::string PortSpeedText;         // 140
  std::string HelpFilePrefix;        // 152
  std::string HelpFileExtension;     // 153
  int16_t EventTime = 0;             // 212
  int16_t TimeBankMax = 0;           // 222
  int16_t HaltOnDiskFull = 0;        // 258
  int16_t LogAllEvents = 0;          // 259
  std::string StatisticsFileName;    // 316
};

}  // namespace morv
