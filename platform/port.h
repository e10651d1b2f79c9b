// The caller's line: a serial port, a pseudo-terminal, or the local line COM0.
//
// Every call returns at once: reads take what has arrived, writes take what the line accepts
// now. Waiting belongs to the caller, which polls the port, the console and the clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace morv {

// Data bits, parity and stop bits of the line.
enum class LineSettings {
  EightNoneOne,  // ",N,8,1"
  SevenEvenOne,  // ",E,7,1"
};

struct PortSettings {
  long speed = 0;                   // bits per second; 0 keeps the device's speed
  LineSettings line = LineSettings::EightNoneOne;
  bool hardwareHandshake = false;   // CTS/RTS flow control
};

enum class WriteStatus {
  Done,        // every byte was taken
  Refused,     // the line takes nothing more now (output buffer full, peer not reading)
  CtsTimeout,  // the modem holds CTS low
  Failed,      // the line is gone or the device failed
};

struct WriteResult {
  std::size_t written = 0;  // bytes taken, in order, before the status stopped the write
  WriteStatus status = WriteStatus::Done;
};

class Port {
 public:
  virtual ~Port() = default;

  // COM0: no line at all; the node treats every call as a local logon.
  virtual bool IsLocal() const = 0;
  // Opens (or opens again) the line with these settings; false when the device does not
  // exist or does not answer.
  virtual bool Open(const PortSettings& settings) = 0;
  virtual void Close() = 0;

  // One byte that arrived, waiting at most timeoutMillis for it (0: no wait); -1 when none.
  virtual int ReadByte(int timeoutMillis) = 0;
  // Bytes that arrived and were not read yet.
  virtual std::size_t Pending() = 0;
  // The next byte without taking it; -1 when nothing is waiting.
  virtual int Peek() = 0;
  // Writes as is: no line ends, no conversion, no carrier test.
  virtual WriteResult Write(std::string_view bytes) = 0;

  // Carrier detect (a pty: the peer still holds it open).
  virtual bool Carrier() = 0;
  // DTR low (hang-up) or high again.
  virtual void SetDtr(bool high) = 0;
  // After connect: the connect speed; false when the device refuses it.
  virtual bool SetSpeed(long speed) = 0;
  // The parity switch of the line input and the door return.
  virtual bool SetLine(LineSettings line) = 0;
  // Drop what waits to be sent / what arrived and was not read.
  virtual void PurgeOutput() = 0;
  virtual void PurgeInput() = 0;

  // Ring indicator; a line without one never rings.
  virtual bool Ring() { return false; }
  // The device is gone: a read or write found it closed or unplugged (end of file, EIO,
  // ENXIO). Stays so until the line is opened again. Line errors such as framing, parity
  // or overrun do not count: reading simply goes on.
  virtual bool DeviceGone() { return false; }
  // The descriptors that become readable when something arrives (the caller's bytes, a
  // hang-up, a new connection), for a wait to sleep on; none for a line without any.
  virtual std::vector<int> WaitDescriptors() { return {}; }
};

}  // namespace morv
