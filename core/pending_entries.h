// Call-cycle steps whose units are not on the node yet: each does what a board without the
// feature would do, until its unit lands and replaces it.
#pragma once

#include "core/main_program.h"

namespace morv {

struct Node;

// The operator page's chat: no chat, back to the command prompt.
Entry PageOperatorChat(Node& node);
// The conferences' return to the main board: with no conferences the caller is there already.
void ReturnToMainBoard(Node& node);

}  // namespace morv
