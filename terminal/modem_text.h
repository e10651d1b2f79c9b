// What the node reads out of the modem's texts: the connect speed and its code, the link
// facts of the connect line, the ring count, the auto-answer register of the init command.
// Pure functions; the wait for a call (terminal/modem.h) puts their results in the node.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/real.h"

namespace morv {

// Five characters per speed code, right-aligned: code c is the entry at 1-based position
// -5 x c (code -1 is "  300", code -17 is "57600").
inline constexpr std::string_view SpeedTableText =
    "      300  450 1200 2400 4800 7200 960012000144001680019200216002400026400288003840057600";
constexpr int16_t LowestSpeedCode = -17;

// The 5-character entry of a speed code -1..-17; "" for any other code.
std::string SpeedTableEntry(int code);

// The code (-1..-17) of a connect speed, 0 when the speed is not in the table. A speed
// above 0 and below 50 is taken as kbps and becomes bps; 0 becomes 300.
int16_t GetSpeedCode(Single& speed);

struct ConnectFacts {
  bool errorCorrecting = false;  // the text names an error-correcting link
  std::string carrierSpeedText;  // the number after "ARRIER ", "" when none above 0
};
ConnectFacts ParseConnectText(std::string_view text);

// The connect speed in the modem's text: 19200 for "FAST", the number after "ONNECT " or
// "ONLINE " (0 when none follows). Only a complete line counts: until the line end has
// arrived, "CONNECT 24" may still become 24000, so there is no speed yet.
std::optional<Single> FindConnectSpeed(std::string_view modemText);

// The modem text kept while waiting: over 200 characters, only the last 20 stay.
// Applied after each search, so that a word split across two reads is still found.
void KeepModemTextShort(std::string& modemText);

// The ring count in the answer to the ring-count command: the four characters from the
// first "0" (a register dump such as "003"); `previous` when the answer holds no "0".
int RingCountFromAnswer(std::string_view answer, int previous);

// The auto-answer register of the init command: the number after "S0=", 255 without one.
int AnswerRegisterValue(std::string_view initCommand);
// Ring-back mode: the three characters after "S0=" are "255".
bool IsRingBackCommand(std::string_view initCommand);

// "  300 BPS,N,8,1" / " 9600 BPS-R,E,7,1": the speed entry of the code, the link and the
// line settings.
std::string ConnectDescription(int speedCode, bool errorCorrecting, bool eightBitLine);

}  // namespace morv
