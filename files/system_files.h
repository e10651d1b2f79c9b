// The board's own files, which no caller may list, mark or download under any name.
#pragma once

#include <string>
#include <string_view>

namespace morv {

struct Node;

// 1 = not a system file, 2 = a system file.
constexpr int NotSystemFile = 1;
constexpr int IsASystemFile = 2;

// Tests the name in CommandWord (a path is ignored: only name and extension count). With
// extensions asked for, the extensions DEF, MNU, OLD, PUI and BAK make any file a system
// file, and the open message file is among the names tested.
int IsSystemFile(Node& node, bool withExtensions);
// 2 when the two names have the same name and extension (paths and case ignored), else 1.
int SameFileName(std::string_view name, std::string_view systemName);

}  // namespace morv
