// The protected-files list: name patterns that need a security level or a password.
#pragma once

#include <string>
#include <string_view>

namespace morv {

struct Node;

// True when the caller may have the file. Reads the list entry by entry; the first entry
// whose pattern matches decides. An entry cut short is judged by what it holds (no password:
// none asked; no level: refused); `badFormat` is set then. A missing list allows everything.
// A refusal of "View ARC" or "TYPE file" appends " " + WorkFileName to the action text and
// tells the caller the file is protected.
bool CheckProtectedFile(Node& node, std::string& actionText, std::string_view fileName,
                        bool* badFormat = nullptr);

}  // namespace morv
