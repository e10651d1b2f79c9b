// Gives a node its real platform services.
#pragma once

#include <string>

namespace morv {

struct Node;

// The real services of a node started from `startDirectory` with the sysop's terminal as
// its console: the system clock, the DOS names of that directory and the terminal.
void UseRealPlatform(Node& node, const std::string& startDirectory);

}  // namespace morv
