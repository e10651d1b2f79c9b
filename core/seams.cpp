#include "core/seams.h"

#include <string>
#include <vector>

#include "core/node.h"
#include "terminal/input.h"

namespace morv {

TransferSeams::TransferSeams()
    : FinishPendingTransfer([](Node&) {}), CheckDownloadTimeLock([](Node&) { return true; }) {}

LibraryDiskSeams::LibraryDiskSeams()
    : ListCdRomDisks([](Node&, int) {}),
      RunLibraryDiskCommand([](Node&, int) {}) {}

}  // namespace morv
