// The command loop: between logon and logoff every command goes through here. A prompt, a
// line read, the first word looked up among the current section's letters, the caller's
// level compared with the command's, and the command's body run. Each function that ends a
// step of the node's spine returns the entry to run next; CommandLoopTop is "prompt again".
#pragma once

#include <cstdint>
#include <string>

#include "core/main_program.h"

namespace morv {

struct Node;

// The RIP reset text sent before every command while RIP graphics are on.
inline constexpr char RipResetText[] = "\x0c!|*!|0000270P01";

// The top of the loop; every command body returns here. A pending conference join runs
// first; then the time check, the menu and the prompt, until a command is found and run.
Entry CommandLoopTop(Node& node);

// Closes the message file, switches to MAIN, then the top of the loop.
Entry CommandLoopEntry(Node& node);

// The level test, the directory extension and the RIP reset, then the body of
// CommandNumber (steps after a command was found).
Entry RunFoundCommand(Node& node);

// Runs the body of CommandNumber (1 to 56).
Entry DispatchCommand(Node& node);

// A command above the caller's level (ViolationText set): the violation is recorded; a
// lock-out writes the level to the caller's record and refuses the caller.
Entry SecurityViolation(Node& node);

// The end of a main board body: a caller gone or forced off leaves through the dispatch of
// the mode word; a lock-out pending writes the level and refuses the caller; else the prompt.
Entry EndCommand(Node& node);

// The section menu files: the page count reset (unless kept), then, unless a menu interface
// is in use, the main menu's extra file for callers at the automatic-menu level and the
// current section's menu file.
void ShowSectionMenuFiles(Node& node);

// The "?" command: the section menu for an expert, the help for anyone else.
Entry MenuCommand(Node& node);

// The section change (Q): asks where to go; C leaves the conference, S logs off.
Entry QuitCommand(Node& node);

// Steps 3 to 5 of the section change: FILE, MAIN, UTIL or LIBR (with its CD-ROM list when
// this node has one), then the section's prompts.
Entry EnterSection(Node& node, int16_t section);

}  // namespace morv
