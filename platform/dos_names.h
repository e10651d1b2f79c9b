// DOS names on a Linux host: drive letters, devices and case-insensitive lookup.
#pragma once

namespace morv {

class DosNames {
 public:
  virtual ~DosNames() = default;
};

}  // namespace morv
