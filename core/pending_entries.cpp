#include "core/pending_entries.h"

#include "core/node.h"
#include "terminal/output.h"

namespace morv {

Entry LogonDialogue(Node& node) { return Entry::EndSession; }
Entry ResumeLogon(Node& node) { return Entry::EndSession; }
Entry LocalLogon(Node& node) { return Entry::EndSession; }
Entry ReenterLoggedOnCaller(Node& node) { return Entry::EndSession; }
// Both end in the after-call work from its summary step, which saves a caller who had
// logged on.
Entry LogonDenied(Node& node) { return Entry::AfterCallSummary; }
Entry ForcedOff(Node& node) { return Entry::AfterCallSummary; }
Entry LogonBulletinStep(Node& node) { return Entry::CommandLoopTop; }
Entry PageOperatorChat(Node& node) { return Entry::CommandLoopEntry; }
void ReturnToMainBoard(Node& node) {}

}  // namespace morv
