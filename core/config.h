// The node configuration: every position of the node configuration file as a named field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct NodeConfig {
  // message file and node record
  int16_t NodeCount = 0;         // 63
  int16_t KillAnySecurity = 0;   // 312
  // file helpers
  int16_t UseDosFileCalls = 0;
};

}  // namespace morv
