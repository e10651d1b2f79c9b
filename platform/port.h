// The caller's line: a serial port, a pseudo-terminal, or the local line COM0.
#pragma once

namespace morv {

class Port {
 public:
  virtual ~Port() = default;
};

}  // namespace morv
