// The logon: the node's dialogue from the moment a caller is connected (or the sysop logs on
// at the console, or a call resumes after a door) to the first command prompt. It asks the
// name and the key fields, looks the caller up, runs the checks in their fixed order,
// registers a new caller, writes the caller's record and this node's record, and walks the
// caller through the logon displays. Every refusal leaves through LogonDenied.
//
// Each entry returns the entry of the node's spine to run next.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/main_program.h"
#include "platform/record.h"

namespace morv {

struct Node;

// A connected caller (after the first input was awaited).
Entry LogonDialogue(Node& node);
// The console session of a local-only node: the logon from its name questions (there is no
// connect to show).
Entry LogonNameEntry(Node& node);
// A call that resumes after a door: the caller's name and state are restored already.
Entry ResumeLogon(Node& node);
// The sysop at the console.
Entry LocalLogon(Node& node);
// A subboard switch: the logon goes on at the subboard point. Outside one (the console
// session of a local-only node) the logon dialogue goes on after the connect banner.
Entry ReenterLoggedOnCaller(Node& node);
// The refusal exit: the reason in the callers log, the refusal line of the call summary,
// then ForcedOff.
Entry LogonDenied(Node& node);
// ModeWord -6 enters here: "Access denied!" (unless the sysop's key said otherwise) and the
// after-call work from its summary step.
Entry ForcedOff(Node& node);

// The bulletin step of the logon and the rest of it (mail, conference scan, last steps);
// also the conference part's outcome 4.
Entry LogonBulletinStep(Node& node);
// The session's start taken again when the caller's last call was not today or the caller
// registered in this call.
void RestartSessionClock(Node& node);
// "There are New Messages since your last call, Read them now?"; yes reads with "*" stacked.
// An entry when the message part left the logon for one.
std::optional<Entry> OfferNewMessages(Node& node);

// --- pieces with rules of their own ---

// Columns 1-31 of a node record hold exactly this name (blank-padded).
bool NodeRecordHoldsName(const Record& record, std::string_view name);
// The logon line of the call summary: name, date, time, city, line speed.
std::string LogonLineText(const Node& node);
// A 128-character summary: the line, then "{" key "/" individual "}" at column 65 (or two
// after the line's end when it is longer).
std::string CallSummaryOf(std::string_view line, std::string_view hashField,
                          std::string_view individualField);
// This node's record as the logon leaves it (the other columns keep what they held).
void PatchLogonNodeRecord(const Node& node, Record& record);
// The connect speed with its leading blank and the connect text from its " B" on
// (" 2400 BPS,N,8,1").
std::string LineSpeedText(const Node& node);

}  // namespace morv
