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

// "label (lowest -highest, [Q]uit)" as a plain line; nothing typed, "Q" or a caller who is
// gone give no number.
std::optional<int> AskNumberLine(Node& node, const std::string& label, int lowest, int highest) {
  TerminalState& terminal = node.cycle.terminal;
  for (;;) {
    node.cycle.OutputLine = label + " (" + IntegerText(lowest) + " -" + IntegerText(highest) + ", [Q]uit)";
    GetNextAnswer(node);
    if (node.gone()) return std::nullopt;
    std::string answer = UpperCase(TrimBlanks(terminal.TypedLine));
    if (terminal.InputWordCount < 1 || answer.empty() || answer[0] == 'Q') return std::nullopt;
    std::size_t blank = answer.find(' ');
    long long value = RoundHalfEven(Val(answer.substr(0, blank)));
    if (value >= lowest && value <= highest) return static_cast<int>(value);
    terminal.WordLimit = 0;
    SendLine(node, "Min " + IntegerText(lowest) + ", Max " + IntegerText(highest));
  }
}

}  // namespace

UserMaintenanceSeams::UserMaintenanceSeams()
    : EditNumberField(AskNumberLine),
      RunCommand(PromptAgain),
      MaintainUsers([](Node&, int, const std::string&) {}) {}

PreferenceSeams::PreferenceSeams()
    : ChangeGraphicsPreferences([](Node&) {}),
      ShowUserProfile([](Node&) {}),
      ShowStatistics([](Node&) {}),
      ConfirmEchoSetting([](Node&) {}),
      RunCommand(PromptAgain) {}

LineEditorSeams::LineEditorSeams()
    : ReadMessageLine([](Node& node, int n, int) {
        std::vector<std::string>& lines = node.cycle.messages.MessageLines;
        if (n < 1) return;
        if (lines.size() <= static_cast<std::size_t>(n)) lines.resize(static_cast<std::size_t>(n) + 1);
        ReadLineNoPrompt(node);
        if (!node.gone()) lines[static_cast<std::size_t>(n)] += node.cycle.terminal.TypedLine;
      }) {}

TransferSeams::TransferSeams()
    : FinishPendingTransfer([](Node&) {}) {}

DoorSeams::DoorSeams()
    : ExitToBatchFile([](Node&, const std::vector<std::string>&) {}),
      ShowDoorReturnScreen([](Node&) {}),
      RestoreSessionAfterDoor([](Node&) {}),
      ChargeResumedMinutes([](Node&) {}),
      RunExternalProgram([](Node&, const std::string&) {}) {}

MessageEntrySeams::MessageEntrySeams()
    : AskUploadAddressee([](Node&) { return std::string("ALL"); }),
      TakeDescriptionLines([](Node&, const std::string&, int, int) { return std::vector<std::string>(); }) {}

LibraryDiskSeams::LibraryDiskSeams()
    : ListCdRomDisks([](Node&, int) {}), RunLibraryDiskCommand([](Node&, int) {}) {}

MainBoardSeams::MainBoardSeams()
    : ShowBulletins([](Node&) {}), OfferNewBulletins([](Node&) {}), RunCommand(PromptAgain) {}

}  // namespace morv
