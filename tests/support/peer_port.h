// A caller line whose far end answers what the node writes at once: a scripted peer for
// protocol tests (a receiver that acknowledges blocks, a sender that feeds them).
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/port.h"

namespace morv {

class PeerPort : public Port {
 public:
  // Given what the node just wrote; returns what the peer sends back.
  std::function<std::string(std::string_view)> peer;
  std::string inbox;    // sent by the peer, not read yet
  std::string written;  // everything the node wrote
  bool carrier = true;
  bool local = false;

  bool IsLocal() const override { return local; }
  bool Open(const PortSettings&) override { return true; }
  void Close() override {}
  int ReadByte(int) override {
    if (inbox.empty()) return -1;
    const int c = static_cast<unsigned char>(inbox[0]);
    inbox.erase(0, 1);
    return c;
  }
  std::size_t Pending() override { return inbox.size(); }
  int Peek() override { return inbox.empty() ? -1 : static_cast<unsigned char>(inbox[0]); }
  WriteResult Write(std::string_view bytes) override {
    written += bytes;
    if (peer) inbox += peer(bytes);
    return {bytes.size(), WriteStatus::Done};
  }
  bool Carrier() override { return carrier; }
  void SetDtr(bool) override {}
  bool SetSpeed(long) override { return true; }
  bool SetLine(LineSettings) override { return true; }
  void PurgeOutput() override {}
  void PurgeInput() override { inbox.clear(); }
};

}  // namespace morv
