// A caller's program on a network line: a plain socket to 127.0.0.1 (or ::1), read with
// bounded waits.
#pragma once

#include <string>
#include <string_view>

namespace morv {

class SocketCaller {
 public:
  explicit SocketCaller(int port, bool ipv6 = false);
  ~SocketCaller();
  SocketCaller(const SocketCaller&) = delete;
  SocketCaller& operator=(const SocketCaller&) = delete;

  bool connected() const { return connected_; }
  int fd() const { return fd_; }
  void Close();
  void Send(std::string_view bytes);
  // What arrives within `millis`, ending at a quiet spell of 50 ms once something came.
  std::string Receive(int millis = 300);
  // Reads until `text` has come after `from` in everything received (true) or `millis` pass.
  bool WaitFor(std::string_view text, int millis, std::size_t from = 0);
  // Reads until the line closes (true) or `millis` pass.
  bool ReadToClose(int millis = 3000);
  // Everything received so far.
  const std::string& received() const { return received_; }
  bool closed() const { return closed_; }
  // The close was a reset: something sent was lost.
  bool reset() const { return reset_; }

 private:
  // One read of what is there, waiting at most `millis`; false when nothing came.
  bool ReadOnce(int millis);

  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  bool reset_ = false;
  std::string received_;
};

// A TCP port on 127.0.0.1 that nothing listens on just now.
int FreeTcpPort();

}  // namespace morv
