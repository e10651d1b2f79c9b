// The last choice a leaving caller gets (abort, bank time, comment, go), and the end-of-call
// save of the caller's record with the goodbye lines and the statistics file.
//
// The record is written only for a caller who finished logging on, only under the user-block
// lock, and only into a slot that still holds that caller: the save reads the record again
// and compares its key field with the one the call holds, so a slot that was freed and given
// to another caller during the call is left alone.
#pragma once

#include <cstdint>
#include <string>

namespace morv {

struct Node;

// The colour reset: white on black, attributes off.
inline constexpr char ColourResetText[] = "\x1b[00;37;40m";

// LogoffChoice values.
namespace logoff_choice {
constexpr int16_t Abort = 1;
constexpr int16_t BankTime = 2;
constexpr int16_t CommentAndLogoff = 3;
constexpr int16_t Logoff = 4;
}  // namespace logoff_choice

// Shows the logoff menu (the menu file, or the built-in one), asks for the choice and leaves
// it in `LogoffChoice` (also returned). A caller gone while asked: 0, ModeWord negative.
int16_t LogoffMenu(Node& node);

// The prompt of the logoff menu as the caller sees it.
std::string LogoffPrompt(const Node& node);

// Writes the caller's record (the current user file, and with `final` also the main one when
// a conference has its own); with `final` also the goodbye lines and the statistics file.
// A save while the call resumes from a door charges no time and says no goodbye.
void SaveCallerAtLogoff(Node& node, bool final);

// The record and the statistics file of a final save, without the goodbye lines: for a
// caller the sysop forced off or locked out after the logon. Nothing once a final save ran.
void SaveCallerWithoutGoodbye(Node& node);

// Working counters := the current record's downloads, uploads, dropped carriers, banked
// minutes and, while ratios are active, the four byte and file counts.
void LoadCallerCounters(Node& node);

// Once per call: the main board's counters, the banked minutes and the record's key field
// are kept for the saves at the end of the call.
void SnapshotLogonCounters(Node& node);

}  // namespace morv
