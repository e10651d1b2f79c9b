// Entry points of call-cycle steps whose units are not on the node yet. Each stands in for
// its unit until that unit lands, and says so to the caller and the sysop.
#pragma once

#include "core/main_program.h"

namespace morv {

struct Node;

// Logon
Entry LogonDialogue(Node& node);
Entry ResumeLogon(Node& node);
Entry LocalLogon(Node& node);
Entry ReenterLoggedOnCaller(Node& node);
Entry LogonDenied(Node& node);
Entry ForcedOff(Node& node);
// Command loop
Entry CommandLoopTop(Node& node);
Entry CommandLoopEntry(Node& node);
// Operator page
Entry PageOperatorChat(Node& node);
// Logoff and after-call work
Entry EndSession(Node& node);
Entry AfterCall(Node& node);
Entry NoCallsRecycle(Node& node);
// Conferences: back to the main board.
void ReturnToMainBoard(Node& node);

}  // namespace morv
