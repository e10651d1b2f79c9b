#include "core/pending_entries.h"

#include "core/node.h"
#include "terminal/output.h"

namespace morv {

Entry LogonDialogue(Node& node) { return Entry::EndSession; }
Entry ResumeLogon(Node& node) { return Entry::EndSession; }
Entry LocalLogon(Node& node) { return Entry::EndSession; }
Entry ReenterLoggedOnCaller(Node& node) { return Entry::EndSession; }
Entry LogonDenied(Node& node) { return Entry::AfterCall; }
Entry ForcedOff(Node& node) { return Entry::AfterCall; }
Entry CommandLoopTop(Node& node) { return Entry::EndSession; }
Entry CommandLoopEntry(Node& node) { return Entry::EndSession; }
Entry PageOperatorChat(Node& node) { return Entry::CommandLoopEntry; }
Entry EndSession(Node& node) { return Entry::AfterCall; }
Entry AfterCall(Node& node) {
  return node.config.ExitAfterCall ? Entry::ProgramEnd : Entry::StartCycle;
}
Entry NoCallsRecycle(Node& node) { return Entry::StartCycle; }
void ReturnToMainBoard(Node& node) {}

}  // namespace morv
