// A real caller line: a serial device or a pseudo-terminal under termios.
//
// The line runs raw, with CLOCAL (the device works without carrier or DSR) and without
// HUPCL (closing it does not hang up by itself), 8N1 or 7E1, CRTSCTS when hardware handshake
// is configured. Nothing blocks: reads and writes take what the line has or takes now, and
// a read's own wait is a poll with a time-out.
//
// Carrier and ring: the modem lines of a serial device; on a pseudo-terminal the lines a
// modem-emulating peer raises (platform/pty_lines.h), else "the peer still holds its side
// open". DTR: the modem-control line of a serial device; a pseudo-terminal is closed for a
// drop and opened again when DTR rises.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/port.h"

namespace morv {

class SerialPort : public Port {
 public:
  explicit SerialPort(std::string devicePath);
  // Adopts a descriptor that is already open on a line (one handed over as standard input,
  // say): the port owns it from now on and closes it. Open sets the line up as it does a
  // device it opened itself; `devicePath` is where to open it again ("" when unknown).
  SerialPort(int descriptor, std::string devicePath);
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  bool IsLocal() const override { return false; }
  bool Open(const PortSettings& settings) override;
  void Close() override;
  int ReadByte(int timeoutMillis) override;
  std::size_t Pending() override;
  int Peek() override;
  WriteResult Write(std::string_view bytes) override;
  bool Carrier() override;
  void SetDtr(bool high) override;
  bool SetSpeed(long speed) override;
  bool SetLine(LineSettings line) override;
  void PurgeOutput() override;
  void PurgeInput() override;
  bool Ring() override;
  bool DeviceGone() override { return gone_; }
  std::vector<int> WaitDescriptors() override;

  const std::string& path() const { return path_; }
  // The open descriptor, -1 while closed (a child is handed this as its line).
  int descriptor() const { return fd_; }
  // A line without modem-control lines: a pseudo-terminal.
  bool pseudoTerminal() const { return pty_; }
  // The speed the line runs at now (bits per second), 0 before the first open.
  long speed() const { return speed_; }
  // Why the last open failed ("" when it did not).
  const std::string& lastError() const { return lastError_; }

 private:
  bool OpenDevice();
  bool ApplySettings();
  bool ApplySpeed(long speed);
  // Moves what has arrived into the buffer, waiting at most timeoutMillis for something.
  void Fill(int timeoutMillis);
  void MarkGone();

  std::string path_;
  int fd_ = -1;
  PortSettings settings_;
  long speed_ = 0;
  bool pty_ = false;
  bool gone_ = false;
  bool dtrDropped_ = false;  // a pseudo-terminal closed for a DTR drop
  std::string buffer_;       // arrived, not read yet (from head_ on)
  std::size_t head_ = 0;
  std::string lastError_;
};

// True when termios has a constant for the rate (300, 2400, 38400, 115200 ...).
bool IsStandardLineSpeed(long speed);

}  // namespace morv
