/*
 * Puts the terminal, lock and message-file calls into short steps that work on the state in
 * node.cycle. OutputLine carries the prompt out, ModeWord is set to 1 before a line is read, and a
 * failed lock comes back as a negative ModeWord. PromptInMode leads on to AskLine when the output
 * asks for an answer, while ReadCommandWords also takes answers already stacked.
 */
#include "core/shared_steps.h"

#include "core/node.h"
#include "core/node_lock.h"
#include "messages/conferences.h"
#include "messages/message_file.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"

namespace morv {

void PromptInMode(Node& node, OutputMode mode) {
  EmitOutputLine(node, mode);
  if (node.cycle.ModeWord == 8) AskLine(node);
}

void AskLine(Node& node, AskVariant variant) {
  if (node.gone()) return;
  TerminalState& t = node.cycle.terminal;
  switch (variant) {
    case AskVariant::TurboKey:
      t.PromptTurboKey = t.CallerTurboKey ? 1 : 0;
      break;
    case AskVariant::QuitSuffix:
      // The suffix is appended to OutputLine, so the prompt text must be in place before the call.
      node.cycle.OutputLine += " (Press [ENTER] to quit)";
      break;
    case AskVariant::Password:
      t.DotEcho = true;
      break;
    case AskVariant::Plain:
      break;
  }
  node.cycle.ModeWord = 1;
  ReadCallerLine(node);
  // This runs even when the caller left during the read, so dot echo does not carry over to a
  // later prompt.
  if (variant == AskVariant::Password) t.DotEcho = false;
}

void ReadCommandWords(Node& node, bool keepTurboKey) {
  if (node.gone()) return;
  TerminalState& t = node.cycle.terminal;
  if (!keepTurboKey) t.PromptTurboKey = (t.CallerTurboKey && !t.RipEnabled) ? 1 : 0;
  node.cycle.ModeWord = 1;
  GetNextAnswer(node);
}

bool NodeLockAction(Node& node, LockAction action) {
  if (NodeLock(node, action) == LockOutcome::NotHad) {
    // A lock another node will not give up ends the call, never the program: the lock
    // unit has told the caller and left ModeWord -1, so the caller's record is saved.
    if (!node.gone()) node.cycle.ModeWord = -1;
    return false;
  }
  return true;
}

void ShowFileIfPresent(Node& node) {
  if (node.gone()) return;
  TerminalState& t = node.cycle.terminal;
  // The flag's earlier value is put back after the display, so a caller of this step that had
  // already set it keeps it set.
  bool stoppable = t.OutputUnstoppable;
  t.OutputUnstoppable = true;
  ShowDisplayFile(node, t.WorkFileName, DisplayStyle::Unstoppable);
  t.OutputUnstoppable = stoppable;
  if (node.gone()) return;
  TestCarrierAndLog(node);
}

void ReopenMessageFile(Node& node) {
  OpenMessageFile(node);
  if (node.cycle.ErrorCode == 64) {
    // Cleared first, so the conference entry does not start with the error of the failed open.
    node.cycle.ErrorCode = 0;
    RunConferenceEntry(node, conference_entry::ReturnToMain);
  }
}

void ReleaseLocks(Node& node) {
  const CoreState& core = node.cycle.core;
  if (core.MessageFileLocked) NodeLock(node, LockAction::ReleaseMessageFile);
  if (core.UserFileLocked) NodeLock(node, LockAction::ReleaseUserFile);
  if (core.UserBlockLocked) NodeLock(node, LockAction::ReleaseUserBlock);
}

}  // namespace morv
