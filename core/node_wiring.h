// Gives a node its real platform services.
#pragma once

#include <string>

namespace morv {

struct Platform;

// The real services of a node started from `startDirectory` with the sysop's terminal as
// its console: the system clock, the DOS names of that directory, the terminal, and the
// line its configuration names.
Platform RealPlatform(const std::string& startDirectory);

}  // namespace morv
