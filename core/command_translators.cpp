/*
 * Puts a request number into a CoreState code word, runs the message, conference or file part, and
 * turns the code left there into the Entry where the main program continues. An empty result lets
 * the calling command go on. For messages and conferences the interpreting half can also be called
 * alone with a code passed by value, so the shared word can be cleared before the code is
 * examined.
 */
#include "core/command_translators.h"

#include "core/command_loop.h"
#include "core/error_handler.h"
#include "core/node.h"
#include "files/file_section.h"
#include "messages/conferences.h"
#include "messages/message_commands.h"
#include "terminal/output.h"

namespace morv {

std::optional<Entry> CallMessageSub(Node& node, int16_t entry, bool quiet, bool logoffAfter,
                                    bool newMailOnly, bool marginCommand) {
  node.cycle.core.MessageCommandCode = entry;
  RunMessageCommand(node, quiet, logoffAfter, newMailOnly, marginCommand);
  return ActOnMessageExit(node, node.cycle.core.MessageCommandCode);
}

std::optional<Entry> ActOnMessageExit(Node& node, int16_t exitCode) {
  CoreState& s = node.cycle.core;
  s.MessageSubResult = exitCode;
  s.MessageCommandCode = 0;

  // These three codes win over a pending conference switch and leave ConferenceCommandCode as it
  // is. Any other exit code yields to the switch: code 4 together with a pending 3 re-enters node
  // setup and does not set ConfigMissingAfterCall.
  if (exitCode == 10) return Entry::EndSession;
  if (exitCode == 9) return Entry::SleepDisconnect;
  if (exitCode == 2) return Entry::EndSession;
  // A conference return inside the message part: a subboard switch.
  if (s.ConferenceCommandCode == 3) {
    s.ConferenceCommandCode = 0;
    return Entry::ReenterNodeSetup;
  }
  switch (exitCode) {
    case 1:
      return Entry::GoodbyeCommand;
    case 3:
      node.cycle.ErrorCode = 0;
      return std::nullopt;
    case 4:
      // The board cannot go on with an empty message file: the call ends first (the node
      // record goes idle, the caller is saved), then the program.
      s.ConfigMissingAfterCall = true;
      MarkCallerGone(node);
      return Entry::EndSession;
    case 5:
      s.LookUpStackedCommand = true;
      return Entry::CommandLoopTop;
    case 6:
      return Entry::CommandLoopTop;
    case 7:
      return Entry::NegativeModeDispatch;
    case 8:
      ShowMessageBaseLine(node);
      return std::nullopt;
    case 11:
      return Entry::LogonDenied;
    case 12:
      return Entry::TimeLimitExceeded;
    default:
      return std::nullopt;
  }
}

std::optional<Entry> CallConferenceSub(Node& node, int16_t entry, bool& found) {
  CoreState& s = node.cycle.core;
  // Cleared first, so the caller sees true only if this run sets it.
  found = false;
  s.ConferenceCommandCode = entry;
  RunConferenceCommand(node, found);
  return ActOnConferenceOutcome(node, s.ConferenceCommandCode);
}

std::optional<Entry> ActOnConferenceOutcome(Node& node, int16_t outcome) {
  CoreState& s = node.cycle.core;
  // Done before the outcome is looked at, so the marks go even when the session ends.
  if (node.cycle.messages.SubboardFlag != 0) node.cycle.library.MarkedFiles.clear();
  s.ConferenceCommandCode = 0;
  switch (outcome) {
    case 6:
      return Entry::EndSession;
    case 1:
      return Entry::NegativeModeDispatch;
    case 2:
      // The board cannot go on with an empty file: the call ends first, then the program.
      s.ConfigMissingAfterCall = true;
      MarkCallerGone(node);
      return Entry::EndSession;
    case 3:
      return Entry::ReenterNodeSetup;
    case 4:
      return Entry::LogonBulletinStep;
    case 5:
      return Entry::CommandLoopTop;
    default:
      return std::nullopt;
  }
}

std::optional<Entry> CallConferenceSub(Node& node, int16_t entry) {
  bool found = false;
  return CallConferenceSub(node, entry, found);
}

std::optional<Entry> FileSectionCommand(Node& node, int16_t code) {
  CoreState& s = node.cycle.core;
  s.FileSectionCode = code;
  RunFileSection(node);
  return FileSectionOutcome(node);
}

std::optional<Entry> FileSectionOutcome(Node& node) {
  CoreState& s = node.cycle.core;
  // Code 1 alone resets the word. With the others FileSectionCode keeps its value after the
  // return, so later code can still see it.
  switch (s.FileSectionCode) {
    case 1:
      s.FileSectionCode = 0;
      return std::nullopt;
    case 2:
      return Entry::NegativeModeDispatch;
    case 3:
      return Entry::CommandLoopEntry;
    case 4:
      // SecurityViolation picks the entry itself, or none.
      return SecurityViolation(node);
    case 6:
      return Entry::TimeLimitExceeded;
    case 7:
      return Entry::EndSession;
    default:
      return std::nullopt;
  }
}

}  // namespace morv
