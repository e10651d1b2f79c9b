// The message file's dialogue with the caller on line, over the caller terminal: lines
// through the output family, "([Y],N)" questions through the stacked-answer input with the
// caller's TurboKey choice, the callers log through the node's log hook.
#pragma once

#include <functional>
#include <string>

#include "messages/message_file.h"

namespace morv {

class TerminalMessageDialogue : public MessageDialogue {
 public:
  // The password check of the caller unit (one try, failures not logged). Until it is
  // filled, a message's password is never taken as typed right.
  std::function<bool(Node& node, const std::string& stored)> checkPassword;

  void SendLine(Node& node, const std::string& text) override;
  bool AskYesDefault(Node& node, const std::string& prompt) override;
  bool CheckPassword(Node& node, const std::string& stored) override;
  void WriteCallersLog(Node& node, const std::string& text, LogKind kind) override;
};

}  // namespace morv
