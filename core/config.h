// The node configuration: every position of the node configuration file as a named field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct NodeConfig {
  // file helpers
  int16_t UseDosFileCalls = 0;
  // read by the caller terminal (terminal/output, terminal/input)
  int16_t KeyboardTimeout = 0;        // 108
  int16_t DescriptionWidth = 0;       // 148
  int16_t IndividualFieldStart = 0;   // 188
  int16_t IndividualFieldLength = 0;  // 189
  int16_t VoiceType = 0;              // 195
  int16_t StrictXon = 0;              // 274
  int16_t DosLocalOutput = 0;         // 289
  int16_t LocalScreenAnsi = 0;        // 290
  int16_t FossilInUse = 0;            // 306
  std::string SpinnerCharacters;      // 329
  // Positions read by the lock and error units until the full configuration lands.
  std::string MessagesFileName;  // 33
  std::string CallersLogName;    // 35
  std::string PortName;          // 41
  int16_t NetworkType = 0;       // 64
  int16_t HaltOnDiskFull = 0;    // 258

  // Read by the callers log and time accounting (the full table replaces this block).
  std::string SysopLogonFirstName;   // 3
  std::string SysopLogonLastName;    // 4
  int16_t SessionMinutes = 0;        // 10
  int16_t DailyMinutesLimit = 0;     // 88
  std::string BoardName;             // 136
  std::string PortSpeedText;         // 140
  std::string HelpFilePrefix;        // 152
  std::string HelpFileExtension;     // 153
  int16_t EventTime = 0;             // 212
  int16_t TimeBankMax = 0;           // 222
  int16_t LogAllEvents = 0;          // 259
  std::string StatisticsFileName;    // 316
};

}  // namespace morv
