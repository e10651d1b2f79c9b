#include "core/pending_entries.h"

#include "core/node.h"
#include "terminal/output.h"

namespace morv {

Entry GoodbyeCommand(Node& node) { return Entry::EndSession; }
Entry TimeLimitExceeded(Node& node) { return Entry::EndSession; }
Entry SleepDisconnect(Node& node) { return Entry::EndSession; }
Entry PageOperatorChat(Node& node) { return Entry::CommandLoopEntry; }
Entry EndSession(Node& node) { return Entry::AfterCall; }
Entry AfterCall(Node& node) {
  return node.config.ExitAfterCall ? Entry::ProgramEnd : Entry::StartCycle;
}
Entry NoCallsRecycle(Node& node) { return Entry::StartCycle; }
void ReturnToMainBoard(Node& node) {}

}  // namespace morv
