// The message file's dialogue with the caller on line, over the caller terminal: lines
// through the output family, "([Y],N)" questions through the stacked-answer input with the
// caller's TurboKey choice, a message's password through the caller unit's password prompt
// (one try, a failure not logged), the callers log.
#pragma once

#include <string>

#include "messages/message_file.h"

namespace morv {

class TerminalMessageDialogue : public MessageDialogue {
 public:
  void SendLine(Node& node, const std::string& text) override;
  bool AskYesDefault(Node& node, const std::string& prompt) override;
  bool CheckPassword(Node& node, const std::string& stored) override;
  void WriteCallersLog(Node& node, const std::string& text, LogKind kind) override;
};

}  // namespace morv
