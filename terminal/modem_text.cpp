/*
 * Turns modem text into speeds, codes and counts by plain searching, with no state kept between
 * calls. FindConnectSpeed gives the speed of a finished connect line, GetSpeedCode makes it a
 * table code, and SpeedTableEntry and ConnectDescription turn that code back into text. The caller
 * gathers the text and must search it before KeepModemTextShort cuts it.
 */
#include "terminal/modem_text.h"

#include "platform/numbers.h"

namespace morv {

std::string SpeedTableEntry(int code) {
  if (code < LowestSpeedCode || code > -1) return "";
  // The header's position is 1-based, hence the -1: code -4 gives offset 19, where " 2400" stands.
  return std::string(SpeedTableText.substr(static_cast<std::size_t>(-5 * code - 1), 5));
}

int16_t GetSpeedCode(Single& speed) {
  // Changes the caller's variable too: 14 becomes 14000, which the range below then takes as code
  // -7.
  if (speed > 0 && speed < 50) speed *= 1000;
  if (speed == 2400) return -4;
  if (speed == 1200 || speed == 1275) return -3;
  // Speeds in this range without an entry of their own, such as 9000, count as 9600.
  if (speed >= 7200 && speed < 19200) {
    if (speed == 14400) return -9;
    if (speed == 16800) return -10;
    if (speed == 7200) return -6;
    if (speed == 12000) return -8;
    return -7;
  }
  if (speed == 0 || speed == 300) {
    speed = 300;
    return -1;
  }
  if (speed == 450) return -2;
  if (speed == 19200) return -11;
  if (speed == 21600) return -12;
  if (speed == 24000) return -13;
  if (speed == 26400) return -14;
  if (speed == 28800) return -15;
  if (speed == 38400) return -16;
  if (speed == 57600) return -17;
  if (speed == 4800) return -5;
  return 0;
}

ConnectFacts ParseConnectText(std::string_view text) {
  ConnectFacts facts;
  for (std::string_view mark : {"REL", "R C", "ARQ", "LAP", "ECL", "AFT", "MNP"}) {
    if (text.find(mark) != std::string_view::npos) facts.errorCorrecting = true;
  }
  // The blank at the end keeps "NO CARRIER" and its line end from matching.
  constexpr std::string_view carrier = "ARRIER ";
  for (std::size_t at = text.find(carrier); at != std::string_view::npos;
       at = text.find(carrier, at + 1)) {
    Double value = Val(text.substr(at + carrier.size()));
    // A value too small for single precision shows as 0: no speed either.
    std::string number = NumberText(value);
    // A number that counts as 0 does not end the search; a later CARRIER line may still give one.
    if (value > 0 && number != " 0") {
      facts.carrierSpeedText = number.substr(1);  // without the sign blank
      break;
    }
  }
  return facts;
}

namespace {

// The text after `word` + one character, up to the end of its line; no value while that
// line has not ended.
std::optional<std::string_view> CompleteLineAfter(std::string_view text, std::size_t at,
                                                  std::size_t wordLength) {
  std::size_t end = text.find_first_of("\r\n", at + wordLength);
  if (end == std::string_view::npos) return std::nullopt;
  std::size_t from = at + wordLength + 1;
  // The line ends right after the word, as in a bare CONNECT: the empty text is read as 0, which
  // GetSpeedCode makes 300.
  if (from >= end) return std::string_view();
  return text.substr(from, end - from);
}

}  // namespace

std::optional<Single> FindConnectSpeed(std::string_view modemText) {
  if (std::size_t at = modemText.find("FAST"); at != std::string_view::npos) {
    if (!CompleteLineAfter(modemText, at, 4)) return std::nullopt;
    return Single(19200.0f);
  }
  for (std::string_view word : {"ONNECT", "ONLINE"}) {
    std::size_t at = modemText.find(word);
    if (at == std::string_view::npos) continue;
    auto rest = CompleteLineAfter(modemText, at, word.size());
    // An unfinished line ends the search: its number may still grow, so the caller tries again
    // with more text.
    if (!rest) return std::nullopt;
    return static_cast<Single>(Val(*rest));
  }
  return std::nullopt;
}

void KeepModemTextShort(std::string& modemText) {
  if (modemText.size() > 200) modemText.erase(0, modemText.size() - 20);
}

int RingCountFromAnswer(std::string_view answer, int previous) {
  std::size_t zero = answer.find('0');
  if (zero == std::string_view::npos) return previous;
  Double value = Val(answer.substr(zero, 4));
  // Keeps a value too large for a 16-bit count away from the caller.
  if (value < 0 || value > 32767) return previous;
  return ToInteger<int>(value);
}

int AnswerRegisterValue(std::string_view initCommand) {
  std::size_t at = initCommand.find("S0=");
  if (at == std::string_view::npos) return 255;
  // The number ends at the next command letter: "S0=0V1" gives 0.
  return static_cast<int>(RoundHalfEven(Val(initCommand.substr(at + 3))));
}

bool IsRingBackCommand(std::string_view initCommand) {
  std::size_t at = initCommand.find("S0=");
  return at != std::string_view::npos && initCommand.substr(at + 3, 3) == "255";
}

std::string ConnectDescription(int speedCode, bool errorCorrecting, bool eightBitLine) {
  return SpeedTableEntry(speedCode) + " BPS" + (errorCorrecting ? "-R," : ",") +
         (eightBitLine ? "N,8,1" : "E,7,1");
}

}  // namespace morv
