// Where the node's spoken announcements go. The speech devices of the DOS machine (a
// synthesizer on the second serial port, a resident speech driver) stand here as a
// synthesizer on a serial line or a pseudo-terminal, or a speech program (espeak-ng, say)
// that reads one line per announcement on its standard input.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

enum class SpeechWrite {
  Done,    // every byte was taken
  Busy,    // the device takes nothing more now (`written` says how much it took)
  Failed,  // the device is gone
};

class Speech {
 public:
  virtual ~Speech() = default;
  // The synthesizer on the serial device at the host path: 2400 bps, 7 data bits, even
  // parity, 1 stop bit, CTS/RTS handshake. False, with the reason, when it does not open.
  virtual bool OpenSynthesizer(const std::string& hostPath, std::string& why) = 0;
  // The speech program, started with the argument vector (never through a shell); the
  // texts go to its standard input. False, with the reason, when it cannot be started.
  virtual bool StartProgram(const std::vector<std::string>& argv, std::string& why) = 0;
  // Hands bytes to what is open; never waits.
  virtual SpeechWrite Write(std::string_view bytes, std::size_t& written) = 0;
  // Closes the line, or the program's input: the program says what it has and ends by
  // itself (it is never waited for).
  virtual void Close() = 0;
};

// The host's speech devices.
std::unique_ptr<Speech> HostSpeech();

}  // namespace morv
