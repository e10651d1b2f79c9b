// Node-core state of one call cycle: command-line values, locks, time, logs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct CoreState {
  // node record
  int16_t NodeRecordNumber = 2;  // this node's record: node number + 1, from the command line
  // file helpers
  int16_t ShareActive = 0;  // TRUE when the shared open form is in use
};

}  // namespace morv
