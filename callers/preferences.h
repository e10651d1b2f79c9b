// The caller's own terminal preferences: the toggle menu, the text colour, graphics and RIP,
// and who echoes what the caller types. Every change lives in the call's variables until the
// end-of-call save packs them into the record.
#pragma once

namespace morv {

struct Node;

// The toggle letters, by the option number ToggleCallerOption takes (I at 11 does nothing).
inline constexpr char ToggleLetters[] = "ABCFHLNTX!I";

// The menu, asked until the caller answers nothing.
void ShowToggleMenu(Node& node);
// 1-10: flips option n and shows its new state; -1 to -10: shows option -n only; any
// other number does nothing.
void ToggleCallerOption(Node& node, int option);
// The text colour, asked while highlighting is on until the caller answers nothing.
void ChooseTextColour(Node& node);
// Command 31 (and the new caller's questions): RIP off or on again, the graphics mode and
// the colorized prompts.
void ChangeGraphicsPreferences(Node& node);
// The graphics mode question; true when a mode was chosen.
bool AskGraphicsMode(Node& node);
// Command 29.
void ChangeEchoSetting(Node& node);
// Tells the caller who echoes what is typed (`IdlePortMode`).
void ConfirmEchoSetting(Node& node);

}  // namespace morv
