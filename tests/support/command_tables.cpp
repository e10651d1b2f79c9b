/*
 * Puts a node's command configuration into a known state and builds its tables and prompts from
 * there. The order matters: the letters and levels are set before BuildCommandTables, the caller
 * and section before ShowSectionPrompts.
 */
#include "tests/support/command_tables.h"

#include "core/command_lookup.h"
#include "core/node.h"
#include "core/section_prompts.h"

namespace morv {

void SetUpDefaultCommandTables(Node& node, int16_t callerSecurity) {
  NodeConfig& c = node.config;
  c.MainCommandLetters = DefaultMainCommandLetters;
  c.FileCommandLetters = DefaultFileCommandLetters;
  c.UtilityCommandLetters = DefaultUtilityCommandLetters;
  c.LibraryCommandLetters = DefaultLibraryCommandLetters;
  c.GlobalCommandLetters = DefaultGlobalCommandLetters;
  c.SysopCommandLetters = DefaultSysopCommandLetters;
  // The six sets are joined end to end, so the order of this sum fixes each command's position in
  // the scopes.
  c.CommandScopes = c.MainCommandLetters + c.FileCommandLetters + c.UtilityCommandLetters +
                    c.LibraryCommandLetters + c.GlobalCommandLetters + c.SysopCommandLetters;
  c.CommandSecurity.fill(0);
  c.SectionNameInPrompt = -1;
  c.CommandListInPrompt = -1;
  BuildCommandTables(node);
  node.cycle.caller.CallerSecurity = callerSecurity;
  node.cycle.library.LibraryAvailable = true;
  node.cycle.core.SectionTag = "    ";
  node.cycle.core.SectionNumber = MainSection;
  ShowSectionPrompts(node);
}

}  // namespace morv
