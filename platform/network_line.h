// A caller's line over the network: a COM port whose modem is a telnet or TCP listener.
//
// DRIVES.MAP names it: "COM1: telnet:2323" (telnet, for terminal programs) or
// "COM1: tcp:127.0.0.1:2323" (plain bytes, for bridges and socket clients); without an
// address the line listens on every address, IPv4 and IPv6.
//
// The node keeps talking to a Hayes modem: between calls what it writes are command lines
// ("AT..." ended by CR) answered in words ("OK", "RING", "CONNECT 19200", "NO CARRIER"); a
// connection rings like a call; answering it raises the carrier and passes data both ways
// until the caller closes (the carrier drops) or the node drops DTR (the line hangs up,
// after the last byte has gone out). A second caller while a call is on line or ringing
// hears that every line is busy.
//
// Nothing blocks: every call does what is due now (taking connections, ringing, moving
// bytes) and returns; only ReadByte waits, in poll, for the line or the next ring.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/port.h"
#include "platform/telnet_codec.h"

namespace morv {

class Clock;

enum class NetworkProtocol {
  Telnet,  // telnet: options negotiated, 255 doubled, CR NUL for a plain CR
  Raw,     // tcp: the bytes as they are
};

struct NetworkAddress {
  NetworkProtocol protocol = NetworkProtocol::Telnet;
  std::string host;  // "" listens on every address
  int port = 0;      // 0: any free port (tests)
};

// "telnet:[ADDRESS:]PORT" or "tcp:[ADDRESS:]PORT", the word in any case, an IPv6 address
// in brackets or not; none for any other text or a port outside 1-65535.
std::optional<NetworkAddress> ParseNetworkAddress(std::string_view value);
// True when a device value of the drive map names a network line (it starts "telnet:" or
// "tcp:"): such a value is no host path.
bool IsNetworkLineValue(std::string_view value);

// What a caller who cannot be served is told before the line closes.
inline constexpr std::string_view kAllLinesBusyText =
    "\r\nAll lines are busy - please call again later.\r\n";

class NetworkLine : public Port {
 public:
  // Ring timing and the escape guard follow `clock`; none means the system clock.
  explicit NetworkLine(NetworkAddress address, Clock* clock = nullptr);
  ~NetworkLine() override;
  NetworkLine(const NetworkLine&) = delete;
  NetworkLine& operator=(const NetworkLine&) = delete;

  bool IsLocal() const override { return false; }
  // The first open starts listening; the listener stays until the line is destroyed, so
  // callers between calls wait in the backlog. The speed is what CONNECT reports.
  bool Open(const PortSettings& settings) override;
  // Takes no new connections until the next open; a call on line goes on, as a serial line
  // closed without hanging up keeps its modem connected.
  void Close() override;
  int ReadByte(int timeoutMillis) override;
  std::size_t Pending() override;
  int Peek() override;
  WriteResult Write(std::string_view bytes) override;
  bool Carrier() override;
  void SetDtr(bool high) override;
  bool SetSpeed(long speed) override { return true; }
  bool SetLine(LineSettings line) override { return true; }
  void PurgeOutput() override;
  void PurgeInput() override;
  bool Ring() override;
  // The listener is the device: a caller who closes drops the carrier, nothing more.
  bool DeviceGone() override { return false; }
  std::vector<int> WaitDescriptors() override;

  // The port the listener is bound to (0 before the first open).
  int boundPort() const;
  // Why the last open failed ("" when it did not).
  const std::string& lastError() const { return lastError_; }
  const NetworkAddress& address() const { return address_; }
  // The connected caller's socket, -1 when no call is on line.
  int connection() const;

  // Leaves the call on descriptor `target` (inheritable) for the node that runs next, and
  // forgets it here without hanging up. False when no call is on line.
  bool HandOver(int target);
  // Takes over a call an earlier run of the node handed over: carrier up, data mode, the
  // telnet options as that run agreed them. False (and the descriptor untouched) when it is
  // no connected stream socket or a call is on line already.
  bool Adopt(int socket);

 private:
  struct Call;
  enum class Mode { Command, Data };

  int64_t Now();
  bool Listen();
  // Everything that is due: new connections, rings, the caller's bytes, the escape.
  void Service();
  void AcceptConnections();
  void TurnAway(int fd);
  void Ringing(int64_t now);
  void ReadFromCall();
  void FlushOutput();
  // Answers the ringing call (or goes back online): CONNECT, carrier, data mode.
  void GoOnline();
  void Drop();
  // Sends what is queued, shuts the socket for writing, drains the caller's input for at
  // most two seconds, then closes: the last text is never cut off by a reset.
  void HangUp();
  void CommandByte(char c);
  void CommandLine(const std::string& line);
  void Respond(std::string_view text);
  void NoteOutput(std::string_view bytes, int64_t now);
  std::size_t Unread() const { return toNode_.size() - head_; }

  NetworkAddress address_;
  Clock* clock_;
  std::unique_ptr<Clock> ownClock_;
  std::vector<int> listeners_;
  bool open_ = false;
  long rate_ = 19200;
  std::string lastError_;

  std::unique_ptr<Call> call_;
  Mode mode_ = Mode::Command;
  std::string toNode_;   // what the node reads: modem answers, the caller's data
  std::size_t head_ = 0;
  std::string line_;     // the command line being written
  bool echo_ = true;     // E1
  int autoAnswer_ = 1;   // S0
  int escapePluses_ = -1;   // '+' written since a guard time of silence; -1: none
  int64_t lastOutput_ = 0;  // when the node last wrote data
};

}  // namespace morv
