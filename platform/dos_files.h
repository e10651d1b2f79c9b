// Numbered files with the random and sequential semantics of the original program.
#pragma once

namespace morv {

class FileTable {
 public:
};

}  // namespace morv
