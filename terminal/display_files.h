// Display files: the operator's text screens typed to the caller in blocks, with page
// pauses, the stop and jump keys, graphics variants, option marks and smart-text codes; the
// pre-logon sequence, the new-bulletin check and the sysop's tunes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/main_program.h"

namespace morv {

struct Node;

// How a display file is shown. Every style shows the caller's graphics variant of the name
// when there is one.
enum class DisplayStyle {
  Stoppable,        // the caller may stop it
  Unstoppable,      // shown to the end
  GraphicsVariant,  // the caller's graphics variant of the name, shown to the end
  LogonFile,        // the logon file: stoppable only when LogonFileStoppable
  NoPauses,         // no page pauses (the ban message)
  LocalScreen,      // on the sysop's screen only, without pauses (the waiting screen)
};

// The caller's graphics variant of the name (a letter after a name part of fewer than 8
// characters; "R" falls back to "C"), else the name itself. CheckResult tells whether either
// was found; the name becomes the one found. Opened as fileNumber unless testOnly.
void ChooseGraphicsVariant(Node& node, std::string& name, int fileNumber, bool testOnly);
// The same for file 2.
void ChooseDisplayFile(Node& node, std::string& name, bool testOnly);
// Types a file (no variant chosen here) as file 2, or as the lowest free number for a
// display inside a display. abortCounter takes the A)bort answer of a page pause.
void TypeTextFile(Node& node, const std::string& name, int16_t& abortCounter, bool freeNumber);
// Types one block of a file: lines split at CR LF, a CR LF split across two blocks joined.
void EmitTextBuffer(Node& node, std::string_view block, int16_t& abortCounter);
// 1: the pre-logon sequence; 2: the file named in WorkFileName.
void ShowTextFiles(Node& node, int entry);
// Shows a display or help file in a style; false when there was none to show.
bool ShowDisplayFile(Node& node, const std::string& name, DisplayStyle style);
// The bulletins changed on or after the last call date ("mm-dd-yy"): the count, their names
// (at most MaxOfferedBulletins) and the report line. Runs once a call for each bulletin
// prefix, never for a resumed call; returns -1 when it did not run.
int CheckNewBulletins(Node& node, std::string_view lastCallDate, std::vector<std::string>& names);
// The quiet logon's count of the new bulletins since the caller's last call.
void CountNewBulletins(Node& node);
// A sysop's tune 1-7 (any other number plays nothing).
void PlayTune(Node& node, int tune);
// Command 7: the pre-logon screens again.
Entry RunDisplayCommand(Node& node, int16_t command);

// Names of new bulletins kept for the offer.
constexpr int MaxOfferedBulletins = 98;
// The record size used when the configuration gives none.
constexpr int DefaultDisplayBlockSize = 2048;
inline constexpr char AbortHintText[] = "* Ctrl-K(^K) / ^X aborts. ^S suspends ^Q resumes *";

}  // namespace morv
