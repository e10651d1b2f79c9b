#include "core/seams.h"

#include <string>
#include <vector>

#include "core/node.h"
#include "platform/console.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {

namespace {

Entry PromptAgain(Node&, int16_t) { return Entry::CommandLoopTop; }

}  // namespace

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
      FinishPendingTransfer([](Node&) {}) {}

DoorSeams::DoorSeams()
    : ExitToBatchFile([](Node&, const std::vector<std::string>&) {}),
      ShowDoorReturnScreen([](Node&) {}),
      RestoreSessionAfterDoor([](Node&) {}),
      ChargeResumedMinutes([](Node&) {}) {}

LibraryDiskSeams::LibraryDiskSeams()
    : ListCdRomDisks([](Node&, int) {}),
      RunLibraryDiskCommand([](Node&, int) {}),
      FreeSpaceText([](Node&, const std::string&) { return std::string(); }) {}

MainBoardSeams::MainBoardSeams()
    : ShowBulletins([](Node&) {}), OfferNewBulletins([](Node&) {}), RunCommand(PromptAgain) {}

}  // namespace morv
