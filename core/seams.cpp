#include "core/seams.h"

#include <string>
#include <vector>

#include "core/node.h"
#include "terminal/input.h"

namespace morv {

TransferSeams::TransferSeams()
    : ValidateProtocol([](Node&) {}),
      ChooseTransferProtocol([](Node&, int) {}),
      SwitchPortMode([](Node&) {}),
      FinishPendingTransfer([](Node&) {}),
      CheckDownloadTimeLock([](Node&) { return true; }),
      CurrentProtocols([](Node& node) {
        return ProtocolLists{"N", "N", node.cycle.caller.DefaultProtocol, ""};
      }) {}

DoorSeams::DoorSeams()
    : ExitToBatchFile([](Node&, const std::vector<std::string>&) {}),
      ShowDoorReturnScreen([](Node&) {}),
      RestoreSessionAfterDoor([](Node&) {}),
      ChargeResumedMinutes([](Node&) {}) {}

LibraryDiskSeams::LibraryDiskSeams()
    : ListCdRomDisks([](Node&, int) {}),
      RunLibraryDiskCommand([](Node&, int) {}),
      FreeSpaceText([](Node&, const std::string&) { return std::string(); }) {}

ArchiveSeams::ArchiveSeams() : ViewArchive([](Node&) {}) {}

}  // namespace morv
