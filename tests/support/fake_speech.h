// The speech devices of a node under test: what was opened and every text handed over, and
// a device that can be made to refuse its open, hold its writes back or fail.
#pragma once

#include <string>
#include <vector>

#include "platform/speech.h"

namespace morv {

struct Node;

class FakeSpeech : public Speech {
 public:
  bool OpenSynthesizer(const std::string& hostPath, std::string& why) override;
  bool StartProgram(const std::vector<std::string>& argv, std::string& why) override;
  SpeechWrite Write(std::string_view bytes, std::size_t& written) override;
  void Close() override { open = false; }

  bool refuseOpen = false;
  SpeechWrite answer = SpeechWrite::Done;  // what every write answers
  bool open = false;
  std::vector<std::string> opened;  // "COM <path>" or "PROGRAM <argv joined by blanks>"
  std::string spoken;               // every byte taken
  int writes = 0;
};

// Puts a FakeSpeech in the node's place of the host's; returns it.
FakeSpeech& UseFakeSpeech(Node& node);

}  // namespace morv
