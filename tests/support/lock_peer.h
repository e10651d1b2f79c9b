// Nodes that take the board's shared-file locks, for tests of what a node does while another
// node holds one.
#pragma once

#include <memory>
#include <string>

#include "core/node.h"

namespace morv {

// Locks on the files themselves (network type 3), waited for on the node's clock.
void UseLocksOnTheFiles(Node& node);

// Another node of the board in `dir`, using the same locks, with "MESSAGES" as its message
// file. It holds nothing until the test locks through it.
std::unique_ptr<Node> OtherLockingNode(const std::string& dir);

}  // namespace morv
