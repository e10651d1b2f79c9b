// The caller on line: the record buffer, preferences and security.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct CallerState {
};

}  // namespace morv
