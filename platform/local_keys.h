// The sysop's keys as the PC keyboard gives them: an ordinary key as its byte, an extended
// key as a zero byte and the scan code. Decodes what a terminal sends for F1-F10, Alt-F10,
// Ctrl-F1, the arrows and Ctrl-arrows, Home, End, Ctrl-End, PgUp, PgDn, Ins and Del; a lone
// Esc is told from the start of a sequence by a short wait.
//
// Sequences that are answers of the terminal (reports, strings) or keys the node has no
// use for are dropped whole, so that none of their bytes reaches the node as a typed key.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

class KeyDecoder {
 public:
  // How long an Esc waits for the rest of a sequence before it counts as the Esc key.
  static constexpr int64_t EscWaitMillis = 40;
  // How long a started sequence or character may take to complete before it is dropped.
  static constexpr int64_t SequenceWaitMillis = 400;

  // Bytes read from the terminal at a time (ms on any monotonic scale).
  void Feed(std::string_view bytes, int64_t nowMillis);
  // The next complete key in PC form; "" when none is complete yet.
  std::string Next(int64_t nowMillis);
  // Milliseconds to wait for more bytes before Next can decide (0: nothing pending).
  int64_t WaitNeeded(int64_t nowMillis) const;

 private:
  std::string buffer_;
  int64_t startedAt_ = 0;  // when the first byte now in the buffer arrived
};

// Scan codes of the keys the node acts on.
namespace scan {
constexpr int F1 = 59;      // F1-F10: 59-68
constexpr int ShiftF1 = 84; // Shift-F1..F10: 84-93
constexpr int CtrlF1 = 94;  // Ctrl-F1..F10: 94-103
constexpr int AltF1 = 104;  // Alt-F1..F10: 104-113 (Alt-F10 = 113)
constexpr int Home = 71, Up = 72, PgUp = 73, Left = 75, Right = 77, End = 79, Down = 80,
              PgDn = 81, Ins = 82, Del = 83;
constexpr int CtrlLeft = 115, CtrlRight = 116, CtrlEnd = 117, CtrlPgDn = 118, CtrlHome = 119,
              CtrlPgUp = 132, CtrlUp = 141, CtrlDown = 145;
}  // namespace scan

}  // namespace morv
