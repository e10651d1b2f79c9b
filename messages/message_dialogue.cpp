#include "messages/message_dialogue.h"

#include "callers/logon_checks.h"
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
  // The prompt compares with CallerPassword: the message's password stands there for the
  // one question, and the caller's own is put back whatever happens.
  CallerState& caller = node.cycle.caller;
  const std::string own = caller.CallerPassword;
  const int16_t tries = caller.PasswordTries;
  const int16_t noLog = caller.NoPasswordFailLog;
  caller.CallerPassword = stored;
  caller.PasswordTries = 1;
  caller.NoPasswordFailLog = TrueValue;
  const bool passed = AskPassword(node, 2);
  caller.CallerPassword = own;
  caller.PasswordTries = tries;
  caller.NoPasswordFailLog = noLog;
  return passed && !node.gone();
}

void TerminalMessageDialogue::WriteCallersLog(Node& node, const std::string& text, LogKind kind) {
  morv::WriteCallersLog(node, text, kind);
}

}  // namespace morv
