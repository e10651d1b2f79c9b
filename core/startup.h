// Start-up values: the constants every cycle begins with, what is derived from the
// configuration once it is read, and what node set-up derives at every cycle.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace morv {

struct Node;

// Replaces each open + number + close by the character of that code ("[27]" -> Escape).
// A non-number counts as 0; an open with no close after it stays as it is, with the rest.
void ExpandNumericEscapes(std::string_view open, std::string_view close, std::string& text);

// The command line parsed again and the configuration read for a new cycle (the constants
// themselves are the fresh state's initial values). ErrorCode > 0 when the read failed.
void InitConstants(Node& node);

// The work after every configuration read, while the file is still open at the download
// paths (`items` gives the file's further values).
void StartupAfterConfig(Node& node, const std::function<int(std::string&)>& items);

// The names and values node set-up derives at every cycle and at a subboard switch.
void DeriveNodeSetupValues(Node& node);

}  // namespace morv
