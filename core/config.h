// The node configuration: every position of the node configuration file as a named field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct NodeConfig {
};

}  // namespace morv
