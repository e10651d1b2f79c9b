#include "core/seams.h"

#include <string>
#include <vector>

#include "core/node.h"
#include "terminal/input.h"

namespace morv {

LineEditorSeams::LineEditorSeams()
    : ReadMessageLine([](Node& node, int n, int) {
        std::vector<std::string>& lines = node.cycle.messages.MessageLines;
        if (n < 1) return;
        if (lines.size() <= static_cast<std::size_t>(n)) lines.resize(static_cast<std::size_t>(n) + 1);
        ReadLineNoPrompt(node);
        if (!node.gone()) lines[static_cast<std::size_t>(n)] += node.cycle.terminal.TypedLine;
      }) {}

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
