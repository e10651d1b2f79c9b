// Command tables for tests: the converter's default letters and scopes, every command at
// level 0, and the section prompts built for the caller.
#pragma once

#include <cstdint>

namespace morv {

struct Node;

// Default letters and scopes, all command levels 0, the caller at `callerSecurity`, the
// library available, the prompts built (MAIN, section name and letters in the prompt).
void SetUpDefaultCommandTables(Node& node, int16_t callerSecurity = 10);

}  // namespace morv
