/*
 * Connects to a TCP port on the loopback address and gathers what arrives in one buffer. Reading
 * goes through ReadOnce, which also notes when the far end closes; Receive, WaitFor and
 * ReadToClose repeat it in steps of up to 50 ms until their deadline. After the close nothing more
 * is read, but the buffer can still be searched.
 */
#include "tests/support/socket_caller.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace morv {

namespace {

int64_t NowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SocketCaller::SocketCaller(int port, bool ipv6) {
  if (ipv6) {
    fd_ = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_addr = in6addr_loopback;
    to.sin6_port = htons(static_cast<uint16_t>(port));
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  } else {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
}

SocketCaller::~SocketCaller() { Close(); }

void SocketCaller::Close() {
  if (fd_ >= 0) close(fd_);
  // With -1 a second call, or the destructor, doesn't close a number that may belong to another
  // file by then.
  fd_ = -1;
}

void SocketCaller::Send(std::string_view bytes) {
  while (!bytes.empty() && fd_ >= 0) {
    // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE and by default end
    // the test process.
    ssize_t n = send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

bool SocketCaller::ReadOnce(int millis) {
  if (fd_ < 0 || closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, millis) <= 0) return false;
  char buffer[4096];
  ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
  if (n <= 0) {
    // 0 bytes is an orderly close, a negative result an error such as a reset; both end the
    // reading.
    reset_ = n < 0;
    closed_ = true;
    return false;
  }
  received_.append(buffer, static_cast<std::size_t>(n));
  return true;
}

std::string SocketCaller::Receive(int millis) {
  const std::size_t from = received_.size();
  const int64_t until = NowMillis() + millis;
  while (NowMillis() < until && !closed_) {
    // Once something has come, the first 50 ms of silence ends the wait; if nothing comes, it
    // lasts the full `millis`.
    if (!ReadOnce(50) && received_.size() > from) break;
  }
  return received_.substr(from);
}

bool SocketCaller::WaitFor(std::string_view text, int millis, std::size_t from) {
  const int64_t until = NowMillis() + millis;
  // Searched before closed_ is tested, so text that came just ahead of the close is found.
  while (received_.find(text, from) == std::string::npos) {
    if (NowMillis() >= until || closed_) return false;
    ReadOnce(50);
  }
  return true;
}

bool SocketCaller::ReadToClose(int millis) {
  const int64_t until = NowMillis() + millis;
  while (!closed_ && NowMillis() < until) ReadOnce(50);
  return closed_;
}

int FreeTcpPort() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one, which getsockname then tells; the result stays 0 if
  // either call fails.
  at.sin_port = 0;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0) {
    socklen_t length = sizeof at;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) == 0) port = ntohs(at.sin_port);
  }
  close(fd);
  return port;
}

}  // namespace morv
