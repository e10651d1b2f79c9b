// The main program's side of the three large procedures: the message part, the conference
// part and the file section. Each gets an entry number in a shared code word and leaves its
// exit code there; the translator acts on the exit code.
//
// Each returns the entry to jump to, or nothing: "back to the caller of the command", which
// then goes on with its own work.
#pragma once

#include <cstdint>
#include <optional>

#include "core/main_program.h"

namespace morv {

struct Node;

// CallMessageSub: entry into MessageCommandCode, RunMessageCommand with the four flags, the
// exit code kept in MessageSubResult (read by EndSession), MessageCommandCode := 0.
std::optional<Entry> CallMessageSub(Node& node, int16_t entry, bool quiet = false,
                                    bool logoffAfter = false, bool newMailOnly = false,
                                    bool marginCommand = false);
// What the main program does with the message part's exit code (CallMessageSub's second
// half): the code kept in MessageSubResult, MessageCommandCode := 0, then the entry to take.
std::optional<Entry> ActOnMessageExit(Node& node, int16_t exitCode);

// CallConferenceSub: entry into ConferenceCommandCode, RunConferenceCommand with its found
// flag; marked files pending inside a subboard are dropped; then by the outcome (the code
// word is reset to 0 in every case).
std::optional<Entry> CallConferenceSub(Node& node, int16_t entry, bool& found);
std::optional<Entry> CallConferenceSub(Node& node, int16_t entry);
// The main program's action on an outcome of the conference part (marked files inside a
// subboard dropped, ConferenceCommandCode cleared).
std::optional<Entry> ActOnConferenceOutcome(Node& node, int16_t outcome);

// FileSectionCommand: the sub-command (1 to 8, or 10) into FileSectionCode, RunFileSection,
// then by the code it leaves.
std::optional<Entry> FileSectionCommand(Node& node, int16_t code);
// What the command loop does with the result the file section left in FileSectionCode.
std::optional<Entry> FileSectionOutcome(Node& node);

}  // namespace morv
