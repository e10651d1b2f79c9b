/*
 * Makes a TCP or telnet listener look like a serial port with a modem on it: a connection rings,
 * AT commands answer it, and bytes then pass both ways until a hang-up. No thread runs behind it;
 * Service moves accepting, ringing, reading and sending forward, and most port methods call it
 * first. Modem replies and the caller's data share the queue toNode_, while bytes for the caller
 * wait in the call's own buffer. One call is held at a time, and sending or reading may drop it,
 * so call_ has to be tested again after such a step.
 */
#include "platform/network_line.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/clock.h"

namespace morv {

namespace {

constexpr int64_t kRingMillis = 2000;       // a ring every two seconds
constexpr int64_t kRingOnMillis = 1000;     // the ring indicator's first second of each
constexpr int kMaxRings = 30;               // then the caller is turned away
constexpr int64_t kEscapeGuardMillis = 1000;  // silence before and after "+++"
constexpr int64_t kDrainMillis = 2000;      // the hang-up's wait for the caller's close
constexpr int64_t kHangUpSliceMillis = 20;
// Shared by the listeners in one pass, so a burst of connections cannot keep the node in the
// accept loop; the rest wait in the kernel's queue.
constexpr int kAcceptsPerPass = 8;
// Tested before a read, not after, so a raw line may pass it by almost one chunk: 65535 waiting
// bytes plus 4096 more.
constexpr std::size_t kInputLimit = 65536;   // the caller's bytes the node has not read
constexpr std::size_t kOutputLimit = 65536;  // bytes for the caller the socket has not taken
constexpr std::size_t kChunk = 4096;
constexpr int kReadsPerPass = 16;
constexpr std::size_t kCommandLineLimit = 255;
constexpr int kMaxListeners = 4;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

void CloseQuietly(int fd) {
  if (fd >= 0) close(fd);
}

// Reads and drops what the socket holds now, so that closing it sends no reset that could
// overtake the text still on its way to the caller.
void DropWaitingInput(int fd) {
  char buffer[kChunk];
  // Bounded to 16 reads of 4096 bytes, so a caller who keeps sending cannot hold the node here.
  for (int i = 0; i < kReadsPerPass; ++i) {
    if (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0) return;
  }
}

// Leaves `i` on the first character that is not a digit. No digits give 0, which is why "H" means
// the same as "H0". Growth stops once the value reaches 1000, so it stays at or below 9999 and
// cannot overflow: "12345" gives 1234, with the 5 still consumed.
int ReadNumber(const std::string& text, std::size_t& i) {
  int value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    if (value < 1000) value = value * 10 + (text[i] - '0');
    ++i;
  }
  return value;
}

std::string ThreeDigits(int value) {
  std::string digits = std::to_string(std::clamp(value, 0, 999));
  return std::string(3 - digits.size(), '0') + digits;
}

}  // namespace

// The last colon splits host from port, so the colons of an IPv6 address stay in the host:
// "telnet:[::1]:23" gives host "::1" and port 23. With no colon after the scheme, as in
// "tcp:2323", the host is empty and Listen takes every address.
std::optional<NetworkAddress> ParseNetworkAddress(std::string_view value) {
  NetworkAddress address;
  std::string lower = Lower(value);
  std::string_view rest;
  if (lower.rfind("telnet:", 0) == 0) {
    address.protocol = NetworkProtocol::Telnet;
    rest = std::string_view(value).substr(7);
  } else if (lower.rfind("tcp:", 0) == 0) {
    address.protocol = NetworkProtocol::Raw;
    rest = std::string_view(value).substr(4);
  } else {
    return std::nullopt;
  }
  std::size_t colon = rest.rfind(':');
  std::string_view portText = colon == std::string_view::npos ? rest : rest.substr(colon + 1);
  std::string_view host = colon == std::string_view::npos ? "" : rest.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  // Tested after the brackets are removed, so "tcp::23" and "tcp:[]:23" are both refused instead
  // of quietly listening on every address.
  if (colon != std::string_view::npos && host.empty()) return std::nullopt;
  // Five digits at most keep the sum below 100000, so the int cannot overflow before the range
  // check.
  if (portText.empty() || portText.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : portText) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port < 1 || port > 65535) return std::nullopt;
  address.host = std::string(host);
  address.port = port;
  return address;
}

// Tests the scheme only; a value accepted here can still be refused by ParseNetworkAddress.
bool IsNetworkLineValue(std::string_view value) {
  std::string lower = Lower(value.substr(0, 7));
  return lower.rfind("telnet:", 0) == 0 || lower.rfind("tcp:", 0) == 0;
}

// ---- The call --------------------------------------------------------------------------------

struct NetworkLine::Call {
  // Owned, but this struct has no destructor to close it. Whoever resets call_ must first close
  // the descriptor or pass it on, as Drop, Ringing and HandOver do.
  int fd = -1;
  bool answered = false;
  int64_t ringStart = 0;
  int rings = 0;  // S1
  TelnetCodec codec;
  std::string out;  // bytes for the caller, encoded, that the socket has not taken yet
  // Where the bytes the socket took left the telnet stream: 0 between units, 1 after an
  // IAC, 2 before an option byte. A purge keeps what completes the unit begun.
  int unitState = 0;
};

NetworkLine::NetworkLine(NetworkAddress address, Clock* clock)
    : address_(std::move(address)), clock_(clock) {
  // A clock passed in is borrowed and must outlive the line, since even the destructor may wait on
  // it while hanging up.
  if (clock_ == nullptr) {
    ownClock_ = std::make_unique<SystemClock>();
    clock_ = ownClock_.get();
  }
}

// An answered caller gets a proper hang-up, which can wait for the last text to go out; one still
// ringing is simply closed.
NetworkLine::~NetworkLine() {
  if (call_ && call_->answered) {
    HangUp();
  } else if (call_) {
    CloseQuietly(call_->fd);
  }
  for (int fd : listeners_) CloseQuietly(fd);
}

int64_t NetworkLine::Now() { return clock_->MonotonicMillis(); }

// ---- Listening -------------------------------------------------------------------------------

bool NetworkLine::Listen() {
  lastError_.clear();
  auto listenOn = [this](int family, const sockaddr* where, socklen_t length) {
    int fd = socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      lastError_ = std::strerror(errno);
      return false;
    }
    int yes = 1;
    // Lets a restarted node bind its port while connections of the previous run are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (family == AF_INET6) {
      // Alone on every address it takes IPv4 too; beside an IPv4 listener only IPv6.
      int only = address_.host.empty() ? 0 : 1;
      setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    }
    if (bind(fd, where, length) != 0 || listen(fd, 16) != 0) {
      // errno is read before close, which could overwrite it.
      lastError_ = std::strerror(errno);
      close(fd);
      return false;
    }
    listeners_.push_back(fd);
    return true;
  };

  if (address_.host.empty()) {
    sockaddr_in6 any6{};
    any6.sin6_family = AF_INET6;
    any6.sin6_addr = in6addr_any;
    any6.sin6_port = htons(static_cast<uint16_t>(address_.port));
    if (listenOn(AF_INET6, reinterpret_cast<sockaddr*>(&any6), sizeof any6)) return true;
    // A host without IPv6.
    sockaddr_in any4{};
    any4.sin_family = AF_INET;
    any4.sin_addr.s_addr = htonl(INADDR_ANY);
    any4.sin_port = htons(static_cast<uint16_t>(address_.port));
    return listenOn(AF_INET, reinterpret_cast<sockaddr*>(&any4), sizeof any4);
  }

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(address_.port);
  int status = getaddrinfo(address_.host.c_str(), service.c_str(), &hints, &found);
  if (status != 0) {
    lastError_ = gai_strerror(status);
    return false;
  }
  // Each address the name resolves to gets its own listener, up to the limit. One that fails does
  // not stop the others; a single success is enough.
  for (addrinfo* a = found; a != nullptr && listeners_.size() < kMaxListeners; a = a->ai_next) {
    listenOn(a->ai_family, a->ai_addr, a->ai_addrlen);
    // With port 0 the kernel picks a different port at each bind, so a second listener would not
    // share the number boundPort reports.
    if (address_.port == 0 && !listeners_.empty()) break;  // one free port, one listener
  }
  freeaddrinfo(found);
  if (!listeners_.empty()) lastError_.clear();
  return !listeners_.empty();
}

// Asks the socket itself, so a port configured as 0 comes back as the one the kernel chose. 0
// means there is no listener or the query failed.
int NetworkLine::boundPort() const {
  if (listeners_.empty()) return 0;
  sockaddr_storage where{};
  socklen_t length = sizeof where;
  if (getsockname(listeners_.front(), reinterpret_cast<sockaddr*>(&where), &length) != 0) return 0;
  if (where.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<sockaddr_in6*>(&where)->sin6_port);
  }
  return ntohs(reinterpret_cast<sockaddr_in*>(&where)->sin_port);
}

std::vector<int> NetworkLine::WaitDescriptors() {
  std::vector<int> fds;
  // A closed line leaves its listeners out, because Service would not accept from them and a
  // waiter would wake again and again for nothing.
  if (open_) fds.insert(fds.end(), listeners_.begin(), listeners_.end());
  if (call_) fds.push_back(call_->fd);
  return fds;
}

int NetworkLine::connection() const { return call_ && call_->answered ? call_->fd : -1; }

// ---- Port ------------------------------------------------------------------------------------

bool NetworkLine::Open(const PortSettings& settings) {
  // Listeners outlast Close, so opening again reuses them and does not bind anew.
  if (listeners_.empty() && !Listen()) return false;
  // The speed changes only the number shown after CONNECT; nothing slows the socket down to it.
  if (settings.speed > 0) rate_ = settings.speed;
  open_ = true;
  Service();
  return true;
}

// Stops accepting and nothing more: the listeners stay bound and a call in progress goes on.
void NetworkLine::Close() { open_ = false; }

void NetworkLine::Service() {
  const int64_t now = Now();
  if (open_) AcceptConnections();
  if (!call_) return;
  if (!call_->answered) {
    ReadFromCall();  // the caller's side of the negotiation; a caller who gives up
    if (call_ && !call_->answered) Ringing(now);
    return;
  }
  FlushOutput();
  if (!call_) return;
  if (mode_ == Mode::Data) {
    ReadFromCall();
    // Three pluses count as an escape only after a second of silence behind them. With the last
    // one written at 5000 ms, a pass at 6000 ms enters command mode and keeps the call.
    if (call_ && escapePluses_ == 3 && now - lastOutput_ >= kEscapeGuardMillis) {
      escapePluses_ = -1;
      mode_ = Mode::Command;
      Respond("OK");
    }
    return;
  }
  // On line but in command mode: the caller's bytes wait; only a close is noticed.
  pollfd p{call_->fd, POLLRDHUP, 0};
  if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) Drop();
}

void NetworkLine::AcceptConnections() {
  int accepted = 0;
  for (int listener : listeners_) {
    while (accepted < kAcceptsPerPass) {
      int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) break;
      ++accepted;
      // The first connection takes the line and later ones hear that it is busy. If the flush
      // below drops the first call, the next connection in this same loop can take its place.
      if (call_) {
        TurnAway(fd);
        continue;
      }
      call_ = std::make_unique<Call>();
      call_->fd = fd;
      call_->ringStart = Now();
      if (address_.protocol == NetworkProtocol::Telnet) call_->out = call_->codec.Greeting();
      FlushOutput();
    }
  }
}

// Makes one attempt to send the busy text and does not wait. Ending the sending side and emptying
// the input come before the close, so the text is not lost to a reset. call_ is left alone, as the
// descriptor may belong to a newcomer.
void NetworkLine::TurnAway(int fd) {
  send(fd, kAllLinesBusyText.data(), kAllLinesBusyText.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  shutdown(fd, SHUT_WR);
  DropWaitingInput(fd);
  close(fd);
}

void NetworkLine::Ringing(int64_t now) {
  Call& call = *call_;
  // Counts rings from elapsed time: 1 at 0 ms, 3 at 4500 ms, and 31 at 60000 ms, when the caller
  // is turned away. If the node was away for several rings, the count jumps but only one RING is
  // reported.
  const int64_t due = (now - call.ringStart) / kRingMillis + 1;
  if (due > kMaxRings) {
    TurnAway(call.fd);
    // TurnAway has already closed the descriptor, so this must not go through Drop, which would
    // close the same number a second time.
    call_.reset();
    return;
  }
  if (due <= call.rings) return;
  call.rings = static_cast<int>(due);
  Respond("RING");
  // An auto-answer value of 0 leaves answering to the A command.
  if (autoAnswer_ > 0 && call.rings >= autoAnswer_) GoOnline();
}

void NetworkLine::ReadFromCall() {
  char buffer[kChunk];
  for (int i = 0; i < kReadsPerPass && call_ && Unread() < kInputLimit; ++i) {
    ssize_t n = recv(call_->fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      Drop();
      return;
    }
    if (n < 0) break;
    std::string_view bytes(buffer, static_cast<std::size_t>(n));
    // Bytes that arrive while the line still rings are not passed to the node, but telnet ones are
    // still decoded, so the negotiation can finish before the answer.
    const bool forNode = call_->answered && mode_ == Mode::Data;
    if (address_.protocol == NetworkProtocol::Telnet) {
      std::string data;
      call_->codec.Decode(bytes, data, call_->out);
      if (forNode) toNode_ += data;
    } else if (forNode) {
      toNode_.append(bytes);
    }
    if (static_cast<std::size_t>(n) < sizeof buffer) break;
  }
  if (call_ && !call_->out.empty()) FlushOutput();
}

void NetworkLine::FlushOutput() {
  Call& call = *call_;
  std::size_t sent = 0;
  while (sent < call.out.size()) {
    ssize_t n = send(call.fd, call.out.data() + sent, call.out.size() - sent,
                     MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      if (address_.protocol == NetworkProtocol::Telnet) {
        // Follows only the bytes the socket accepted, not those still queued. If it takes IAC and
        // WILL but not the option, the state is 2 and PurgeOutput knows that one more byte is
        // owed.
        for (ssize_t i = 0; i < n; ++i) {
          unsigned char c = static_cast<unsigned char>(call.out[sent + static_cast<std::size_t>(i)]);
          if (call.unitState == 0) {
            call.unitState = c == telnet::Iac ? 1 : 0;
          } else if (call.unitState == 1) {
            call.unitState = (c >= telnet::Will && c <= telnet::Dont) ? 2 : 0;
          } else {
            call.unitState = 0;
          }
        }
      }
      sent += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // `call` refers to freed memory after this, so the method must return at once.
    Drop();
    return;
  }
  call.out.erase(0, sent);
}

// Replies join the same queue as the caller's data, so the node reads both in the order they
// happened.
void NetworkLine::Respond(std::string_view text) {
  toNode_ += "\r\n";
  toNode_ += text;
  toNode_ += "\r\n";
}

void NetworkLine::GoOnline() {
  call_->answered = true;
  mode_ = Mode::Data;
  // -1 means pluses are not being counted. Together with the fresh time below, it demands a second
  // of silence after the connect before "+++" can begin.
  escapePluses_ = -1;
  lastOutput_ = Now();
  Respond("CONNECT " + std::to_string(rate_));
}

// toNode_ is left as it is, so the node can still read what the caller sent before the connection
// ended.
void NetworkLine::Drop() {
  if (call_) CloseQuietly(call_->fd);
  call_.reset();
  mode_ = Mode::Command;
  escapePluses_ = -1;
}

// Blocks the node in two stages: first until the queued output is sent, then until the caller
// closes its side. Only after that is the socket closed, so the final text has its chance to
// arrive.
void NetworkLine::HangUp() {
  Call& call = *call_;
  int64_t deadline = Now() + kDrainMillis;
  while (!call.out.empty() && Now() < deadline) {
    // Sends directly: FlushOutput could drop the call on an error and leave `call` dangling.
    ssize_t n = send(call.fd, call.out.data(), call.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      call.out.erase(0, static_cast<std::size_t>(n));
      deadline = Now() + kDrainMillis;  // a caller still reading is given the time
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      clock_->SleepMillis(kHangUpSliceMillis);
    } else {
      break;  // the caller is gone already
    }
  }
  shutdown(call.fd, SHUT_WR);
  deadline = Now() + kDrainMillis;
  char buffer[kChunk];
  for (;;) {
    ssize_t n = recv(call.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && Now() < deadline) {
      clock_->SleepMillis(kHangUpSliceMillis);
      continue;
    }
    break;  // the caller closed, failed, or took too long
  }
  Drop();
}

// Waits at most once, then runs one pass. It can return -1 before the timeout, for instance when
// the wake-up brought only telnet negotiation. A timeout of 0 or less does not wait.
int NetworkLine::ReadByte(int timeoutMillis) {
  if (Unread() == 0) Service();
  if (Unread() == 0 && timeoutMillis > 0) {
    // One wait in poll: for a connection, the caller's bytes, or the next thing due.
    int64_t wait = timeoutMillis;
    const int64_t now = Now();
    std::vector<pollfd> watch;
    if (open_) {
      for (int fd : listeners_) watch.push_back({fd, POLLIN, 0});
    }
    if (call_) {
      short events = POLLIN;
      if (!call_->out.empty()) events |= POLLOUT;
      // In command mode the caller's bytes stay in the socket, so watching for input would end
      // each wait at once; only the caller's close matters.
      if (call_->answered && mode_ == Mode::Command) events = POLLRDHUP;
      watch.push_back({call_->fd, events, 0});
      // Wakes in time for the next ring: with one ring counted, that is 2000 ms after the call
      // came in.
      if (!call_->answered) wait = std::min(wait, call_->ringStart + call_->rings * kRingMillis - now);
      if (escapePluses_ == 3) wait = std::min(wait, lastOutput_ + kEscapeGuardMillis - now);
    }
    // A time already past would be negative, and poll takes a negative timeout as waiting forever.
    wait = std::max<int64_t>(wait, 0);
    int ready;
    do {
      ready = poll(watch.data(), watch.size(), static_cast<int>(wait));
    } while (ready < 0 && errno == EINTR);
    Service();
  }
  if (Unread() == 0) return -1;
  const int c = static_cast<unsigned char>(toNode_[head_++]);
  // Reading only moves head_; the storage is cleared once the last byte is taken, which spares
  // shifting the string at every byte.
  if (head_ == toNode_.size()) {
    toNode_.clear();
    head_ = 0;
  }
  return c;
}

std::size_t NetworkLine::Pending() {
  Service();
  return Unread();
}

int NetworkLine::Peek() {
  if (Unread() == 0) Service();
  return Unread() == 0 ? -1 : static_cast<unsigned char>(toNode_[head_]);
}

WriteResult NetworkLine::Write(std::string_view bytes) {
  Service();
  WriteResult result;
  while (result.written < bytes.size()) {
    // Tested again for each step, because the bytes themselves can change the mode. After "ATO\r"
    // the rest of the same write goes to the caller, and if the call drops midway the rest is
    // taken as command input.
    if (mode_ == Mode::Command || !call_) {
      CommandByte(bytes[result.written++]);
      continue;
    }
    Call& call = *call_;
    if (call.out.size() >= kOutputLimit) {
      FlushOutput();
      if (!call_) continue;
      if (call.out.size() >= kOutputLimit) {
        // The bytes counted in `written` have been taken; the node must offer only the remainder
        // again.
        result.status = WriteStatus::Refused;
        return result;
      }
    }
    std::string_view chunk = bytes.substr(result.written, kChunk);
    if (address_.protocol == NetworkProtocol::Telnet) {
      call.codec.Encode(chunk, call.out);
    } else {
      call.out.append(chunk);
    }
    NoteOutput(chunk, Now());
    result.written += chunk.size();
  }
  if (call_ && call_->answered) FlushOutput();
  return result;
}

// Counts pluses that follow a second of silence. After such a pause "++" and then "+" 300 ms later
// make 3, while another character or a fourth plus gives -1. A pause of a second between pluses
// starts the count anew. The pluses themselves also go to the caller.
void NetworkLine::NoteOutput(std::string_view bytes, int64_t now) {
  if (now - lastOutput_ >= kEscapeGuardMillis) escapePluses_ = 0;
  for (char c : bytes) {
    escapePluses_ = (escapePluses_ >= 0 && escapePluses_ < 3 && c == '+') ? escapePluses_ + 1 : -1;
  }
  lastOutput_ = now;
}

bool NetworkLine::Carrier() {
  Service();
  return call_ && call_->answered;
}

bool NetworkLine::Ring() {
  Service();
  if (!call_ || call_->answered || call_->rings == 0) return false;
  // True for the first second of each ring: for the second ring, from 2000 up to but not including
  // 3000 ms after the call came in.
  return Now() - (call_->ringStart + (call_->rings - 1) * kRingMillis) < kRingOnMillis;
}

void NetworkLine::SetDtr(bool high) {
  Service();
  // Lowering DTR ends an answered call only; a caller still ringing keeps ringing.
  if (!high && call_ && call_->answered) HangUp();
}

void NetworkLine::PurgeOutput() {
  if (!call_) return;
  Call& call = *call_;
  // A telnet unit half sent is completed, or the caller would read data as a command.
  std::size_t keep = 0;
  if (call.unitState == 1 && !call.out.empty()) {
    unsigned char c = static_cast<unsigned char>(call.out[0]);
    // After an IAC that was sent, WILL to DONT still need the verb and its option, two bytes;
    // another code needs just itself.
    keep = (c >= telnet::Will && c <= telnet::Dont) ? 2 : 1;
  } else if (call.unitState == 2) {
    keep = 1;
  }
  call.out.resize(std::min(keep, call.out.size()));
}

void NetworkLine::PurgeInput() {
  // Run first so that bytes already waiting at the socket are pulled in and discarded with the
  // rest.
  Service();
  toNode_.clear();
  head_ = 0;
}

bool NetworkLine::HandOver(int target) {
  if (!call_ || !call_->answered || target < 0) return false;
  // What the node wrote last goes out first; the next run writes after it.
  const int64_t deadline = Now() + kDrainMillis;
  for (FlushOutput(); call_ && !call_->out.empty() && Now() < deadline; FlushOutput()) {
    clock_->SleepMillis(kHangUpSliceMillis);
  }
  if (!call_) return false;
  const int fd = call_->fd;
  if (fd == target) {
    // Clears close-on-exec so the next program inherits the socket; in the other branch dup2 gives
    // a copy without that flag.
    if (fcntl(fd, F_SETFD, 0) != 0) return false;
  } else {
    if (dup2(fd, target) < 0) return false;  // the copy is inheritable
    close(fd);
  }
  // Forgets the call without closing it: from here the descriptor belongs to whoever uses
  // `target`.
  call_.reset();
  mode_ = Mode::Command;
  escapePluses_ = -1;
  return true;
}

// Takes over a connected stream socket as a call already answered, with no ring and no CONNECT.
// The checks come before call_ is set, so a refusal leaves the line without a call and the socket
// open.
bool NetworkLine::Adopt(int socket) {
  if (call_ || socket < 0) return false;
  int type = 0;
  socklen_t length = sizeof type;
  if (getsockopt(socket, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
    return false;
  }
  sockaddr_storage peer{};
  socklen_t peerLength = sizeof peer;
  if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) return false;
  const int flags = fcntl(socket, F_GETFL);
  if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) return false;
  // Set again because HandOver had to clear it; otherwise programs started later would hold the
  // connection open.
  fcntl(socket, F_SETFD, FD_CLOEXEC);
  call_ = std::make_unique<Call>();
  call_->fd = socket;
  call_->answered = true;
  if (address_.protocol == NetworkProtocol::Telnet) call_->codec.AssumeAgreed();
  mode_ = Mode::Data;
  escapePluses_ = -1;
  lastOutput_ = Now();
  return true;
}

// ---- Command mode ----------------------------------------------------------------------------

void NetworkLine::CommandByte(char c) {
  // Echoed before it is acted on, so the carriage return appears ahead of the reply, and the line
  // that turns echo off is itself still shown.
  if (echo_) toNode_ += c;
  if (c == '\r') {
    std::string line;
    line.swap(line_);
    CommandLine(line);
  } else if (c == '\b') {
    if (!line_.empty()) line_.pop_back();
  } else if (c != '\n' && c != '\0' && line_.size() < kCommandLineLimit) {
    line_ += c;
  }
}

// Ignores case and spaces, then runs the commands from left to right with one OK for the whole
// line: "at e0 s0=2" turns echo off, sets answering on the second ring and replies once. A and O
// end the line with their own reply, so whatever follows them is not run.
void NetworkLine::CommandLine(const std::string& text) {
  std::string line;
  for (char c : text) {
    if (c != ' ') line += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (line.rfind("AT", 0) != 0) return;  // not a command: a modem says nothing
  std::size_t i = 2;
  while (i < line.size()) {
    const char c = line[i++];
    switch (c) {
      case 'Z':
        ReadNumber(line, i);
        echo_ = true;
        autoAnswer_ = 1;
        break;
      case 'E':
        echo_ = ReadNumber(line, i) != 0;
        break;
      case 'S': {
        const int reg = ReadNumber(line, i);
        if (i < line.size() && line[i] == '=') {
          ++i;
          const int value = ReadNumber(line, i);
          // Only register 0 is kept; writing another is accepted and has no effect.
          if (reg == 0) autoAnswer_ = std::min(value, 255);
        } else if (i < line.size() && line[i] == '?') {
          ++i;
          int value = 0;
          if (reg == 0) value = autoAnswer_;
          // Register 1 reads as the ring count while a caller waits and as 000 otherwise.
          if (reg == 1 && call_ && !call_->answered) value = call_->rings;
          Respond(ThreeDigits(value));
        }
        break;
      }
      case 'A':
        if (call_ && !call_->answered) {
          GoOnline();
        } else {
          Respond("NO CARRIER");
        }
        return;
      case 'O':
        ReadNumber(line, i);
        if (call_ && call_->answered) {
          escapePluses_ = -1;
          // Restarts the guard time, so the silence spent in command mode does not count towards a
          // new "+++".
          lastOutput_ = Now();
          mode_ = Mode::Data;
          Respond("CONNECT " + std::to_string(rate_));
        } else {
          Respond("NO CARRIER");
        }
        return;
      case 'H':
        // Only H or H0 hangs up; another number is consumed and has no effect.
        if (ReadNumber(line, i) == 0 && call_ && call_->answered) HangUp();
        break;
      case 'D':
        i = line.size();  // the rest is a number to dial: there is nothing to dial
        break;
      case '&':
      case '\\':
      case '%':
      case '+':
      case '*':
      case '#':
        // The letter after a prefix belongs to it and must be skipped. In "AT&D2S0=1" the D would
        // otherwise be taken as dial and swallow the S0=1.
        if (i < line.size()) ++i;
        ReadNumber(line, i);
        break;
      default:
        // Unknown letters are passed over with their number and still end in OK, so a setup string
        // with unsupported commands does not fail.
        ReadNumber(line, i);
        break;
    }
  }
  Respond("OK");
}

}  // namespace morv
