// The sysop's local screen and keyboard.
#pragma once

namespace morv {

class Console {
 public:
  virtual ~Console() = default;
};

}  // namespace morv
