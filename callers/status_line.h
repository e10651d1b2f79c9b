// The sysop's status line: row 25 of the local screen, the node's flags and the caller's data.
#pragma once

#include <string>

namespace morv {

struct Node;

// The flag part: "Node " + id, the page marker, the words of the flags that are on, the
// caller's speed.
std::string StatusFlagText(const Node& node);
// The line as drawn, without colours: flags, pad, level, name, city, minutes left, cut at 66
// characters, then the lock-state text.
std::string StatusLineText(const Node& node);
// Draws the line on row 25 (ModeWord 2: the flag part is not rebuilt); nothing while the
// local display is off.
void ShowStatusLine(Node& node);

}  // namespace morv
