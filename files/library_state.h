// File-section state of one call cycle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct LibraryState {
  // Set by the error handler by line (core/error_handler); owned by the upload unit.
  int16_t UploadAbandoned = 0;
};

}  // namespace morv
