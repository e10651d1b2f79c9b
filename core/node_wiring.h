// Connects the node's units to each other where one calls another through a hook, and
// gives a node its real platform services.
#pragma once

#include <string>

namespace morv {

struct Node;
struct Platform;

// Fills every hook whose unit is part of the node program.
void WireNode(Node& node);

// The real services of a node started from `startDirectory` with the sysop's terminal as
// its console: the system clock, the DOS names of that directory, the terminal, and the
// line its configuration names.
Platform RealPlatform(const std::string& startDirectory);

}  // namespace morv
