// Voice announcements for a sysop who is near the machine but not watching the screen: who
// logs on, which section, conference and command the caller is in, a transfer about to
// start. Numbered phrases come from the phrase file MORVTALK.DEF (32-byte records, the
// phrase in the first 30); phrase 65 and above speaks a given text. Voice type 1 is a
// synthesizer on COM2, type 2 a speech program (the drive map's "SPEECH:" line). Nothing is
// spoken while the local display is off.
#pragma once

#include <string>

namespace morv {

struct Node;

// n <= 0: (re)opens the speech device and the phrase file, at every cycle start. 1-64:
// speaks phrase n; 65 and above: speaks the text.
void SpeakPhrase(Node& node, int phrase, const std::string& text = std::string());

constexpr int VoiceTextPhrase = 65;
inline constexpr char PhraseFileName[] = "MORVTALK.DEF";
constexpr int PhraseRecordLength = 32;
// How long the synthesizer may hold CTS low before voice is given up for the call.
constexpr int64_t SynthesizerCtsMillis = 65535;
// The longest text a speech program is given in one line.
constexpr int MaxSpokenLength = 254;

}  // namespace morv
