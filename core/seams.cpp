#include "core/seams.h"

#include <fstream>
#include <iterator>

#include "core/file_helpers.h"
#include "core/node.h"
#include "core/shared_steps.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {

namespace {

constexpr int WorkFile = 2;
// A display file longer than this is cut: nothing a caller reads is that long.
constexpr int MaxPlainLines = 20000;

Entry PromptAgain(Node&, int16_t) { return Entry::CommandLoopTop; }

// The file as it stands, on the sysop's screen.
bool CopyToLocalScreen(Node& node, const std::string& name) {
  ResolvedName file = node.platform.names->Resolve(name);
  if (!file.ok() || file.isDevice()) return false;
  std::ifstream in(file.hostPath, std::ios::binary);
  if (!in) return false;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (std::size_t end = text.find('\x1A'); end != std::string::npos) text.resize(end);
  WriteLocalText(node, text);
  return true;
}

// The file sent to the caller line by line, stopped when the caller stops it and the style
// allows it.
bool SendPlainTextFile(Node& node, const std::string& name, DisplayStyle style) {
  if (node.gone() || name.empty()) return false;
  if (style == DisplayStyle::LocalScreen) return CopyToLocalScreen(node, name);
  if (!FileExists(node, name)) return false;
  FileTable& files = *node.files;
  node.cycle.ErrorCode = files.Open(WorkFile, name, FileMode::Input);
  if (node.cycle.ErrorCode != 0) return false;
  std::vector<std::string> lines;
  std::string line;
  while (static_cast<int>(lines.size()) < MaxPlainLines && files.ReadLine(WorkFile, line) == 0) {
    lines.push_back(line);
  }
  files.Close(WorkFile);
  TerminalState& t = node.cycle.terminal;
  t.OutputInterrupted = false;
  const bool stoppable = style == DisplayStyle::Stoppable ||
                         (style == DisplayStyle::LogonFile && node.config.LogonFileStoppable != 0);
  for (const std::string& text : lines) {
    SendLine(node, text);
    if (node.gone()) break;
    if (stoppable && (t.OutputInterrupted || t.OutputStopped)) break;
  }
  return true;
}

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

DisplaySeams::DisplaySeams()
    : ShowDisplayFile(SendPlainTextFile),
      ShowSectionMenu([](Node& node) {
        node.cycle.OutputLine = node.cycle.core.SectionPromptText;
        ReadCommandWords(node);
      }),
      CheckNewBulletins([](Node&) {}),
      PlayTune([](Node&, int) {}),
      RunCommand(PromptAgain) {}

ColourSeams::ColourSeams()
    : ExpandHighlightMarkers([](Node&, std::string&) {}),
      SetColourStrings([](Node&, int16_t) {}),
      SetHighlightStrings([](Node&, bool) {}),
      ReadColourConfig([](Node&) {}),
      DetectGraphics([](Node&) {}) {}

MacroSeams::MacroSeams()
    : RunMacroLines([](Node& node) { node.cycle.terminal.MacroRunning = false; }),
      CheckAnswerInRange([](Node& node) { node.cycle.CheckResult = TrueValue; }),
      MacroFileAtEnd([](Node&) { return false; }),
      StartMacro([](Node&, const std::string&) { return false; }) {}

VoiceSeams::VoiceSeams() : SpeakPhrase([](Node&, int, const std::string&) {}) {}

UserMaintenanceSeams::UserMaintenanceSeams() : EditNumberField(AskNumberLine), RunCommand(PromptAgain) {}

PreferenceSeams::PreferenceSeams()
    : ChangeGraphicsPreferences([](Node&) {}),
      ShowUserProfile([](Node&) {}),
      ShowStatistics([](Node&) {}),
      ConfirmEchoSetting([](Node&) {}),
      RunCommand(PromptAgain) {}

QuestionnaireSeams::QuestionnaireSeams()
    : RunQuestionnaire([](Node&, const std::string&) { return false; }), RunCommand(PromptAgain) {}

ChatSeams::ChatSeams()
    : PageOperatorChat([](Node&) { return Entry::CommandLoopEntry; }),
      RunOperatorChat([](Node&, bool) {}) {}

MessageSeams::MessageSeams()
    : RunMessageCommand([](Node& node, bool, bool, bool, bool) {
        node.cycle.core.MessageCommandCode = 0;
      }) {}

ConferenceSeams::ConferenceSeams()
    : RunConferenceCommand([](Node& node, bool&) { node.cycle.core.ConferenceCommandCode = 0; }),
      ReturnToMainBoard([](Node&) {}),
      RunCommand(PromptAgain) {}

TransferSeams::TransferSeams()
    : ValidateProtocol([](Node&) {}),
      ChooseTransferProtocol([](Node&, int) {}),
      SwitchPortMode([](Node&) {}),
      FinishPendingTransfer([](Node&) {}) {}

DoorSeams::DoorSeams()
    : OpenLogonDoor([](Node&, const std::string&) {}),
      ShowDoorReturnScreen([](Node&) {}),
      RestoreSessionAfterDoor([](Node&) {}),
      ChargeResumedMinutes([](Node&) {}) {}

LibraryDiskSeams::LibraryDiskSeams()
    : ListCdRomDisks([](Node&, int) {}), RunLibraryDiskCommand([](Node&, int) {}) {}

MainBoardSeams::MainBoardSeams()
    : ShowBulletins([](Node&) {}), OfferNewBulletins([](Node&) {}), RunCommand(PromptAgain) {}

}  // namespace morv
