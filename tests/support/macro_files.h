// Macros for a node under test: looked for in its start directory (C:\) with the extension
// .MCR, "{" as the marker and 30 variables, written line by line with CR LF.
#pragma once

#include <string>
#include <vector>

namespace morv {

struct Node;
class ScratchDir;

void UseMacros(Node& node);
// Writes NAME.MCR (or the name as given when it has a point).
void WriteMacro(const ScratchDir& dir, const std::string& name,
                const std::vector<std::string>& lines);

}  // namespace morv
