// Node-core state of one call cycle: command-line values, locks, time, logs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/command_line.h"

namespace morv {

struct CoreState {
  // file helpers
  int16_t ShareActive = 0;  // TRUE when the shared open form is in use

  // Node configuration reader (core/config)
  CommandLineValues commandLine;  // NodeConfigName, NodeText ... parsed from the command tail
  std::string ConfigFileOpenName;  // the configuration file read last
  std::string LastBulletinMenu;    // bulletin menu whose logon step has run in this call
};

}  // namespace morv
