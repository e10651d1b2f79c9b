// Template variables: "[BAUD]", "[FILE]", "[3]", "[3](2:4)" ... in door and protocol command
// lines, macro and questionnaire lines and paged text, replaced by values of the call.
#pragma once

#include <string>

namespace morv {

struct Node;

// Replaces the tokens of the text in place. With fixedWidth the text keeps its length (the
// value is padded with blanks over the token, or overwrites what follows and is cut at the
// text's end), so columns of screens and answer files do not move.
void ExpandTemplateVariables(Node& node, std::string& text, bool fixedWidth);

}  // namespace morv
