// The test's side of the scripted modem (tests/scripted_modem_main.cpp): starts the program,
// gives it commands and waits for its events. The node under test opens the modem's line
// through the link path, as it would open a serial device.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

class ScriptedModem {
 public:
  // Starts the modem with its line behind `linkPath` and waits until it is ready.
  explicit ScriptedModem(std::string linkPath, bool echo = false);
  // Ends the modem (QUIT, and a kill if it does not go).
  ~ScriptedModem();
  ScriptedModem(const ScriptedModem&) = delete;
  ScriptedModem& operator=(const ScriptedModem&) = delete;

  bool ready() const { return ready_; }
  const std::string& link() const { return link_; }

  // Sends a command line ("RING 2", "SEND \r\nCONNECT 2400\r\n") and waits for its "OK".
  // Bytes after SEND and ANSWER are escaped here. False when no acknowledgement came.
  bool Command(std::string_view word, std::string_view bytes = {});
  // Writes a command line without waiting for an answer (RUN answers "RAN" when its program
  // ends). False when the modem is gone.
  bool Post(std::string_view line);
  // Waits for the next event that begins with `prefix`; the events passed over on the way
  // are not looked at again (they stay in events()). The whole event line, or "" when none
  // came within the bound.
  std::string WaitFor(std::string_view prefix, int boundMillis = 10000);
  // Rings as a caller's modem does, until the node answers: one RING, then the node's
  // commands are read (its ring count question, its answer) until it is quiet for
  // `ringGapMillis`, and so again, at most `rings` times. A ring the node was not listening
  // for (one that fell into the purge before its wait) costs one more ring, as on a real
  // line. `meanwhile` runs all the while (a node's screen that is not read stops the node).
  // True once the node sent `answerCommand`.
  bool RingUntilAnswered(const std::function<void()>& meanwhile = {},
                         std::string_view answerCommand = "ATA", int rings = 10,
                         int ringGapMillis = 3000);
  // Takes in the events that have come, without waiting and without passing over any: the
  // modem of one line is read while a test waits on another.
  void TakeArrived();
  // Every event line seen so far.
  const std::vector<std::string>& events() const { return events_; }
  // The bytes of every DATA event so far, unescaped.
  std::string ReceivedData() const;

  static std::string Escape(std::string_view bytes);
  static std::string Unescape(std::string_view text);

 private:
  // Reads one event line, waiting at most `boundMillis`; false on time-out or end.
  bool ReadEvent(std::string& line, int boundMillis);

  std::string link_;
  pid_t pid_ = -1;
  int toModem_ = -1;
  int fromModem_ = -1;
  std::string buffered_;
  std::vector<std::string> events_;
  std::size_t consumed_ = 0;  // events_ before this index were already waited for
  bool ready_ = false;
};

}  // namespace morv
