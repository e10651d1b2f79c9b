// Node-core state of one call cycle: command-line values, locks, time, logs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct CoreState {
};

}  // namespace morv
