// Caller terminal state of one call cycle: output line counts, input words, colours.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct TerminalState {
  // callers/user_file: output and input values that the caller's record sets at logon.
  int16_t GraphicsMode = 0;      // 0 none, 1 IBM characters, 2 colour
  int16_t ColorsOff = -1;        // TRUE: colour and highlighting texts are empty
  std::string NormalColor;       // the caller's own text colour sequence
  int16_t PageLength = 23;       // lines per page, 0 = no pauses
  int16_t LineFeedsOn = -1;
  int16_t UpperCaseOnly = 0;
  int16_t NullsOn = 0;
  std::string NullText;          // five NULs while NullsOn
  int16_t KeyCheckedOutput = 0;  // StrictXon or UpperCaseOnly
  int16_t PromptTurboKey = 0;    // 0 full line, 1 TurboKey, 2 any key
  int16_t CallerTurboKey = 0;
  int16_t EightBitLine = -1;     // TRUE: 8 data bits, no parity
};

}  // namespace morv
