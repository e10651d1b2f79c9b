/*
 * Plays a caller's line from a queue of timestamped bytes: reading, peeking, counting and purging
 * touch only bytes whose time has come on the given clock. Writes are captured, subject to the
 * carrier, CTS and refusal states that the test sets. Input and carrier are independent, so queued
 * bytes can still be read after a drop.
 */
#include "tests/support/fake_port.h"

#include <algorithm>

namespace morv {

FakePort::FakePort(std::function<int64_t()> now) : now_(std::move(now)) {}

void FakePort::QueueInput(std::string_view bytes) { QueueInputAt(0, bytes); }

void FakePort::QueueInputAt(int64_t millis, std::string_view bytes) {
  for (char c : bytes) input_.push_back({millis, c});
  std::stable_sort(input_.begin(), input_.end(),
                   [](const Arrival& a, const Arrival& b) { return a.at < b.at; });
}

std::string FakePort::TakeOutput() {
  std::string out;
  out.swap(output_);
  return out;
}

bool FakePort::Open(const PortSettings& s) {
  opened = true;
  ++opens;
  settings = s;
  line = s.line;
  speed = s.speed;
  return true;
}

int FakePort::ReadByte(int) {
  // The timeout is ignored and the clock does not move: no byte due means -1 at once.
  if (input_.empty() || input_.front().at > Now()) return -1;
  // Through unsigned char, byte 0xFF reads as 255 and not as the -1 for no data.
  unsigned char c = static_cast<unsigned char>(input_.front().byte);
  input_.pop_front();
  return c;
}

std::size_t FakePort::Pending() {
  int64_t now = Now();
  return static_cast<std::size_t>(std::count_if(
      input_.begin(), input_.end(), [now](const Arrival& a) { return a.at <= now; }));
}

int FakePort::Peek() {
  if (input_.empty() || input_.front().at > Now()) return -1;
  return static_cast<unsigned char>(input_.front().byte);
}

WriteResult FakePort::Write(std::string_view bytes) {
  ++writeCalls;
  if (!Carrier()) return {0, WriteStatus::Failed};
  if (ctsLow_) return {0, WriteStatus::CtsTimeout};
  if (refuse_) return {0, WriteStatus::Refused};
  std::size_t n = bytes.size();
  // With a limit of 4, a 10-byte write stores 4 bytes and returns {4, Refused}; the other 6 are
  // not kept.
  if (acceptLimit_ > 0 && n > acceptLimit_) n = acceptLimit_;
  output_.append(bytes.substr(0, n));
  return {n, n == bytes.size() ? WriteStatus::Done : WriteStatus::Refused};
}

bool FakePort::Carrier() { return carrierDropAt_ < 0 || Now() < carrierDropAt_; }

void FakePort::SetDtr(bool high) {
  if (!high) ++dtrDrops;
}

void FakePort::PurgeInput() {
  ++inputPurges;
  int64_t now = Now();
  input_.erase(std::remove_if(input_.begin(), input_.end(),
                              [now](const Arrival& a) { return a.at <= now; }),
               input_.end());
}

}  // namespace morv
