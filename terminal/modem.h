// The wait for a call: modem reset and initialisation, the waiting screen, rings (counted,
// ring-back, distinctive), the answer, the connect message, the caller's speed; also the
// sysop's local logon, the daily event and the no-calls time-out from the wait.
#pragma once

#include <cstdint>
#include <string_view>

namespace morv {

struct Node;

// Where WaitForCall starts, given in ModeWord (any value but 2-4 is a full start).
enum class WaitEntry : int16_t {
  FullStart = 1,
  ConnectWait = 2,  // wait for the connect message
  RingLoop = 3,     // back into the ring loop
  AnswerAgain = 4,  // send the answer command and wait for carrier
};

// How WaitForCall ended, left in ModeWord. A negative ModeWord from a sysop key passes
// through as it is.
enum class WaitResult : int16_t {
  Resumed = 1,     // a call saved before a door exit resumes (carrier still present)
  Connected = 2,   // a caller connected: speed and port set
  LocalLogon = 3,  // the sysop logs on locally
  NoCarrier = 4,   // no carrier, or no connect within ConnectTimeout
  PortError = 5,   // the line failed (the device is gone) while waiting
  EventDue = 7,    // the daily event is due
  NoCalls = 8,     // no call within WaitMinutes
};

// The wait, entered by ModeWord, result in ModeWord.
void WaitForCall(Node& node);

// Sends a modem command: nothing with NoModemDialogue; otherwise the ring end is waited for
// (WaitForRingEnd), ModemCommandDelay seconds pass, and the text goes out with "{" as a
// carriage return and "~" as a one-second pause, then a carriage return.
void SendModemCommand(Node& node, std::string_view command);
// ModemAfterCallCommand, then 3 seconds.
void SendModemCommandAndWait(Node& node);
// The line left ready for what comes next (the next call, the event, the batch file after a
// fatal error): the port opened again at PortSpeedText with ",N,8,1", then the after-call
// modem command and its wait.
void ResetLineAfterCall(Node& node);
// While the ring indicator is on (and the configuration asks for it): wait, 7 s at most.
void WaitForRingEnd(Node& node);

// ErrorCorrectingLink and CallerSpeedText from a connect text.
void ParseConnectText(Node& node, std::string_view text);
// ConnectText := speed entry + " BPS" + link + line settings; ConnectSpeed := its value.
void BuildConnectDescription(Node& node);

// The sysop's screen while the node waits.
void ShowWaitingScreen(Node& node);
// Distinctive ring: true when the ring now on counts (S0 253: a pulse longer than 1.5 s;
// S0 252: shorter than 1.3 s).
bool ShowPersonalRing(Node& node, int answerRegister);
// The welcome line and the connect-time set-up of the call.
void ShowConnectBanner(Node& node);

// Milliseconds between two looks at the line, the keyboard and the clock while idle.
constexpr int64_t WaitSliceMillis = 250;

}  // namespace morv
