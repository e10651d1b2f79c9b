// Entry points of call-cycle steps whose units are not on the node yet. Each stands in for
// its unit until that unit lands, and says so to the caller and the sysop.
#pragma once

#include "core/main_program.h"

namespace morv {

struct Node;

// Operator page
Entry PageOperatorChat(Node& node);
// Conferences: back to the main board.
void ReturnToMainBoard(Node& node);

}  // namespace morv
