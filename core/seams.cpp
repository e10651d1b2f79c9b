#include "core/seams.h"

#include <string>
#include <vector>

#include "core/node.h"
#include "terminal/input.h"

namespace morv {

LibraryDiskSeams::LibraryDiskSeams()
    : ListCdRomDisks([](Node&, int) {}),
      RunLibraryDiskCommand([](Node&, int) {}) {}

}  // namespace morv
