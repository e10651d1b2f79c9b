// A child's line on a network call. A door or a transfer program expects a terminal as its
// standard input and output; on a network line the node gives it a pseudo-terminal and, while
// the child runs, pumps the other side through the NetworkLine: the child's bytes go to the
// caller telnet-encoded (255 doubled), the caller's bytes come to the child decoded, so
// binary transfers pass unharmed.
//
// The carrier is held up for the child (the modem-line mark of platform/pty_lines.h) while
// the call lasts; when the caller goes, the child's terminal is hung up, so its reads end.
#pragma once

#include <string>

namespace morv {

class NetworkLine;

class PumpedPty {
 public:
  PumpedPty() = default;
  ~PumpedPty();
  PumpedPty(const PumpedPty&) = delete;
  PumpedPty& operator=(const PumpedPty&) = delete;

  // Opens the pair, the child's side raw (8 bits, no echo, no signals) at 80 by 24, the
  // carrier up. False when the host gives no pseudo-terminal.
  bool Open();
  // The child's side (close-on-exec: the child's start makes it its input and output).
  int childSide() const { return child_; }
  // Once the child has started: the node's copy of its side is closed, so that the child's
  // end (and that of everything it started) shows as the end of the pair.
  void ReleaseChildSide();

  enum class State {
    Running,     // the child and the call go on
    CallerGone,  // the carrier dropped: the child's terminal is hung up
    ChildDone,   // no one holds the child's side any more and its output is delivered
  };
  // One round: what the child wrote goes to the caller, what the caller sent goes to the
  // child, waiting at most timeoutMillis for either.
  State Pump(NetworkLine& line, int timeoutMillis);

 private:
  void HangUpChild();

  int node_ = -1;   // the side the node pumps
  int child_ = -1;  // the child's terminal
  bool childDone_ = false;
  std::string toCaller_;
  std::string toChild_;
};

}  // namespace morv
