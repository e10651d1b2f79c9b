// Message and conference state of one call cycle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct MessageState {
};

}  // namespace morv
