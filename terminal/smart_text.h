// Smart-text codes: a marker character and a two-letter code in operator-written text
// (display files, menus, macro and questionnaire lines, door commands) stand for a current
// value or a small effect on the output.
#pragma once

#include <string>

#include "platform/real.h"

namespace morv {

struct Node;

// The 62 codes; a code's number is (its 1-based position + 2) / 3.
inline constexpr char SmartTextCodes[] =
    "CS PB NS FN LN SL DT TM TR TE TL RP RR CT "
    "C1 C2 C3 C4 C5 C6 C7 C8 C0 DD BD DB UB DL "
    "UL FI VY VN "
    "TY TN BN ND FS LS CN DC "
    "C9 CA CB CC CD CE CF "
    "G0 G1 G2 G3 G4 G5 G6 G7 "
    "FD FH FC LT BA BT TP";

// Replaces the codes of the text in place. completeLine: the text is a whole line, so a
// marker too close to its end is left as it stands; otherwise it is carried into the next
// text expanded (SmartTextCarry). fixedWidth: replacements keep the text's columns (on top
// of SmartTextFixedWidth).
void ExpandSmartText(Node& node, std::string& text, bool completeLine, bool fixedWidth);

// "m:ss": whole minutes and the seconds, rounded first to the nearest whole second.
std::string MinutesSecondsText(Double seconds);

}  // namespace morv
