// The node configuration: every position of the node configuration file as a named field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct NodeConfig {
  // file helpers
  int16_t UseDosFileCalls = 0;
};

}  // namespace morv
