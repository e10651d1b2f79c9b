#include "messages/message_dialogue.h"

#include "core/callers_log.h"
#include "core/node.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {

void TerminalMessageDialogue::SendLine(Node& node, const std::string& text) {
  morv::SendLine(node, text);
}

bool TerminalMessageDialogue::AskYesDefault(Node& node, const std::string& prompt) {
  TerminalState& t = node.cycle.terminal;
  t.PromptTurboKey = t.CallerTurboKey ? 1 : 0;
  node.cycle.OutputLine = prompt;
  GetNextAnswer(node);
  // "N", "NO", "A" and "Q" mean no; anything else, an empty answer too, is the default.
  return !node.gone() && !t.OutputStopped;
}

bool TerminalMessageDialogue::CheckPassword(Node& node, const std::string& stored) {
  return checkPassword ? checkPassword(node, stored) : false;
}

void TerminalMessageDialogue::WriteCallersLog(Node& node, const std::string& text, LogKind kind) {
  morv::WriteCallersLog(node, text, kind);
}

}  // namespace morv
