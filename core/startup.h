// Start-up values: the constants every cycle begins with and what is derived from the
// configuration once it is read.
#pragma once

#include <string>
#include <string_view>

namespace morv {

struct Node;

// Replaces each open + number + close by the character of that code ("[27]" -> Escape).
// A non-number counts as 0; an open with no close after it stays as it is, with the rest.
void ExpandNumericEscapes(std::string_view open, std::string_view close, std::string& text);

}  // namespace morv
