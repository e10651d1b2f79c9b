#include "core/seams.h"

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

QuestionnaireSeams::QuestionnaireSeams()
    : RunQuestionnaire([](Node&, const std::string&) { return false; }), RunCommand(PromptAgain) {}

ChatSeams::ChatSeams()
    : PageOperatorChat([](Node&) { return Entry::CommandLoopEntry; }),
      RunOperatorChat([](Node&, bool) {}) {}

ConferenceSeams::ConferenceSeams()
    : RunConferenceCommand([](Node& node, bool&) { node.cycle.core.ConferenceCommandCode = 0; }),
      ReturnToMainBoard([](Node&) {}),
      JoinLinkedConferences([](Node&) { return std::string(); }),
      RunCommand(PromptAgain) {}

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
