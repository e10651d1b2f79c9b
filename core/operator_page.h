// The caller's page of the sysop (command 10): the hours and availability checks, the
// purpose, the bell rung for half a minute while the sysop may answer at the console, and
// the chat that follows an answer.
#pragma once

#include <cstdint>

#include "core/main_program.h"

namespace morv {

struct Node;

// Command 10.
Entry PageOperator(Node& node, int16_t command);

// The chat after an answered page: the split-screen chat for a caller and a local screen
// that take colour (unless the sysop chose the line chat), the line chat otherwise. Also the
// entry of ModeWord -2.
Entry PageOperatorChat(Node& node);

// Seconds the bell rings before the caller is told the sysop is not there.
constexpr int PageRingSeconds = 30;

}  // namespace morv
