// The steps that every part of the main program shares: prompting and asking, reading the
// next command words, lock actions, showing an optional file and reopening the message file.
//
// Each leaves a negative ModeWord when the caller is gone; the caller then returns at once.
#pragma once

#include <string>

#include "core/node_lock.h"
#include "terminal/output.h"

namespace morv {

struct Node;

enum class AskVariant {
  Plain,
  TurboKey,   // the caller's TurboKey choice applies
  QuitSuffix, // " (Press [ENTER] to quit)" is added to the prompt
  Password,   // what is typed is echoed as dots
};

// EmitOutputLine in the mode with OutputLine; a prompt that asks for an answer at once
// (ModeWord 8 afterwards) is answered through AskLine.
void PromptInMode(Node& node, OutputMode mode);
// ReadCallerLine with ModeWord 1.
void AskLine(Node& node, AskVariant variant = AskVariant::Plain);
// The next stacked answer, or a new line split into words. TurboKey follows the caller's
// choice (never while RIP graphics are on) unless `keepTurboKey`.
void ReadCommandWords(Node& node, bool keepTurboKey = false);
// NodeLock with an action. False when the lock could not be had: the caller is then
// told, and ModeWord is -1 so that the call ends and the caller's record is saved.
bool NodeLockAction(Node& node, LockAction action);
// Shows WorkFileName (its graphics variant, output that cannot be stopped) when it exists,
// then tests the carrier (ModeWord -1 when the caller is gone).
void ShowFileIfPresent(Node& node);
// OpenMessageFile; a bad file name takes the caller back to the main board.
void ReopenMessageFile(Node& node);
// Releases the message-file, user-file and block locks that are held.
void ReleaseLocks(Node& node);

}  // namespace morv
