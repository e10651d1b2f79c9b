// The node configuration: every position of the node configuration file as a named field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct NodeConfig {
  // file helpers
  int16_t UseDosFileCalls = 0;
  // Positions read by the lock and error units until the full configuration lands.
  std::string MessagesFileName;  // 33
  std::string CallersLogName;    // 35
  std::string PortName;          // 41
  int16_t NetworkType = 0;       // 64
  int16_t HaltOnDiskFull = 0;    // 258
};

}  // namespace morv
