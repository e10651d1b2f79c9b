// The platform of a node on a real line (a pseudo-terminal, such as the scripted modem's):
// that serial line, a clock whose waits end as soon as the line has something to read, a
// fake local console, and the DOS names of the start directory.
#pragma once

#include <string>

#include "core/node.h"

namespace morv {

// `maxRealMillis` bounds each wait in real time (see LineWakeClock).
Platform LinePlatform(const std::string& device, const std::string& startDirectory,
                      int maxRealMillis);

}  // namespace morv
