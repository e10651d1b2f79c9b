// The board's own files, which no caller may fetch, open or name as an option.
#pragma once

#include <string_view>

namespace morv {

struct Node;

// True when the two names have the same name part and extension, whatever their drive,
// directory or case.
bool SameFileName(std::string_view a, std::string_view b);
// True when the name is one of the system's own files: the user file in use, the callers
// log, the comments file, the protected-files list, the extra system file, the main message
// and user files, the password file, the exit batch files and the node configuration. With
// extensions, also the message file now open and any name with a configuration, menu or
// backup extension (DEF, MNU, OLD, PUI, BAK).
bool IsSystemFile(Node& node, std::string_view name, bool withExtensions);

}  // namespace morv
