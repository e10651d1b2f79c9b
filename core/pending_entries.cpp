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
Entry LogonBulletinStep(Node& node) { return Entry::CommandLoopTop; }
Entry PageOperatorChat(Node& node) { return Entry::CommandLoopEntry; }
void ReturnToMainBoard(Node& node) {}

}  // namespace morv
