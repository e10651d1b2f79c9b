// COM0: the node has no line. Carrier is always there, nothing arrives, writes vanish.
#pragma once

#include "platform/port.h"

namespace morv {

class LocalPort : public Port {
 public:
  bool IsLocal() const override { return true; }
  bool Open(const PortSettings&) override { return true; }
  void Close() override {}
  int ReadByte(int) override { return -1; }
  std::size_t Pending() override { return 0; }
  int Peek() override { return -1; }
  WriteResult Write(std::string_view bytes) override { return {bytes.size(), WriteStatus::Done}; }
  bool Carrier() override { return true; }
  void SetDtr(bool) override {}
  bool SetSpeed(long) override { return true; }
  bool SetLine(LineSettings) override { return true; }
  void PurgeOutput() override {}
  void PurgeInput() override {}
};

}  // namespace morv
