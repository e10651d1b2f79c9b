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
  // read by the serial line and the wait for a call (terminal/serial_line, terminal/modem)
  int16_t RingsToAnswer = 0;          // 7
  std::string PortName;               // 41
  std::string ModemInitCommand;       // 43
  std::string HardwareHandshake;      // 44
  int16_t ScreenForeground = 0;       // 46
  int16_t ScreenBackground = 0;       // 47
  int16_t NodeCount = 0;              // 63
  std::string BoardName;              // 136
  int16_t WaitForRingEnd = 0;         // 137
  std::string PageBellText;           // 139
  std::string PortSpeedText;          // 140
  int16_t FmsDirectoryInUse = 0;      // 144
  int16_t WaitMinutes = 0;            // 159
  int16_t KeepPortSpeed = 0;          // 238
  int16_t DtrDropDelay = 0;           // 248
  int16_t ModemCommandDelay = 0;      // 249
  int16_t LogAllEvents = 0;           // 259
  std::string ModemResetCommand;      // 260
  std::string ModemRingCountCommand;  // 261
  std::string ModemAnswerCommand;     // 262
  std::string ModemAfterCallCommand;  // 263
  int16_t NoModemDialogue = 0;        // 265
  std::string PreLogonFile;           // 277
  int16_t ConnectTimeout = 0;         // 307
};

}  // namespace morv
