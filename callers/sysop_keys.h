// The sysop's keys at the console: the key numbers of the extended keys, their actions on
// the call and the node, the local profile display and the automatic page at logon.
#pragma once

#include <string_view>

#include "core/main_program.h"

namespace morv {

struct Node;

// The sysop key number (1-24) of a local key: a zero byte and a scan code; 0 for any other.
int SysopKeyNumber(std::string_view key);

// Reads one local key (KeyPressed first, else the console without waiting) and acts on a
// sysop key; results in ModeWord. Entered with ModeWord -8 it runs F6, with -9 F1. Returns
// the key number acted on (0 none); any other key stays in KeyPressed.
int HandleSysopKey(Node& node);

// Runs the action of key `number` (1-24) as HandleSysopKey does after decoding it.
void RunSysopKey(Node& node, int number);

// The caller's profile on the sysop's screen only (PgUp); the password masked.
void ShowCallerProfileLocal(Node& node);

// Node status (command 55): the F6 action; back to the prompt.
Entry RunNodeStatusCommand(Node& node, int16_t command);

// The automatic page after a main-board logon.
void CheckSysopNotifyList(Node& node);

}  // namespace morv
