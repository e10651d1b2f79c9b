// A scripted caller line for tests: input that arrives at given times, captured output,
// carrier drops, a line that refuses to transmit or holds CTS low.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/port.h"

namespace morv {

class FakePort : public Port {
 public:
  // `now` gives the test's clock in ms; without it every queued byte has arrived.
  explicit FakePort(std::function<int64_t()> now = {});

  // Bytes that have arrived at once / that arrive when the clock reaches `millis`.
  void QueueInput(std::string_view bytes);
  void QueueInputAt(int64_t millis, std::string_view bytes);
  // Everything the node wrote, and the same emptied.
  const std::string& output() const { return output_; }
  std::string TakeOutput();

  void DropCarrier() { carrierDropAt_ = 0; }
  void DropCarrierAt(int64_t millis) { carrierDropAt_ = millis; }
  void RestoreCarrier() { carrierDropAt_ = -1; }
  // The line takes nothing (peer stopped reading) / holds CTS low, until switched back.
  void SetRefuseTransmit(bool on) { refuse_ = on; }
  void SetCtsLow(bool on) { ctsLow_ = on; }
  // The line takes at most this many bytes per write (0: no limit).
  void SetAcceptLimit(std::size_t limit) { acceptLimit_ = limit; }
  void SetLocal(bool local) { local_ = local; }

  // What the node did to the line.
  bool opened = false;
  PortSettings settings;
  LineSettings line = LineSettings::EightNoneOne;
  long speed = 0;
  int dtrDrops = 0;
  int outputPurges = 0;
  int inputPurges = 0;
  int writeCalls = 0;
  int opens = 0;

  bool IsLocal() const override { return local_; }
  bool Open(const PortSettings& s) override;
  void Close() override { opened = false; }
  int ReadByte(int timeoutMillis) override;
  std::size_t Pending() override;
  int Peek() override;
  WriteResult Write(std::string_view bytes) override;
  bool Carrier() override;
  void SetDtr(bool high) override;
  bool SetSpeed(long s) override { speed = s; return true; }
  bool SetLine(LineSettings l) override { line = l; return true; }
  void PurgeOutput() override { ++outputPurges; }
  void PurgeInput() override;

 private:
  int64_t Now() const { return now_ ? now_() : 0; }
  struct Arrival {
    int64_t at;
    char byte;
  };
  std::function<int64_t()> now_;
  std::deque<Arrival> input_;
  std::string output_;
  int64_t carrierDropAt_ = -1;
  bool refuse_ = false;
  bool ctsLow_ = false;
  bool local_ = false;
  std::size_t acceptLimit_ = 0;
};

}  // namespace morv
