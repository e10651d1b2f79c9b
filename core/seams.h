// How the node reaches the areas that are not part of it yet: one table per area, one member
// per operation. Every member starts as what a board without that area does (the comment
// beside it says what that is), so a caller never tests a member before calling it. A test
// that needs a stand-in replaces a member; the node and its tests otherwise run the same code.
//
// When an area is built, its table goes: its callers then call the area's units directly.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace morv {

struct Node;

// Library disks and CD-ROM.
struct LibraryDiskSeams {
  // ListCdRomDisks in a mode (1 load the first disk, 3 leave the CD-ROM). Without: nothing.
  std::function<void(Node&, int mode)> ListCdRomDisks;
  // RunLibraryDiskCommand with a step (1 the selected disk at the prompt). Without: nothing.
  std::function<void(Node&, int step)> RunLibraryDiskCommand;
  LibraryDiskSeams();
};

struct Seams {
  LibraryDiskSeams libraryDisks;
};

}  // namespace morv
