// The node configuration: every position of the node configuration file as a named field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct NodeConfig {
  // file helpers
  int16_t UseDosFileCalls = 0;
  // read by the caller terminal (terminal/output, terminal/input)
  int16_t KeyboardTimeout = 0;        // 108
  int16_t DescriptionWidth = 0;       // 148
  int16_t IndividualFieldStart = 0;   // 188
  int16_t IndividualFieldLength = 0;  // 189
  int16_t VoiceType = 0;              // 195
  int16_t StrictXon = 0;              // 274
  int16_t DosLocalOutput = 0;         // 289
  int16_t LocalScreenAnsi = 0;        // 290
  int16_t FossilInUse = 0;            // 306
  std::string SpinnerCharacters;      // 329
};

}  // namespace morv
