/*
 * Logs each open attempt, refused or not, and collects the text written while the device is open.
 * The test sets refuseOpen and answer beforehand to steer the outcome.
 */
#include "tests/support/fake_speech.h"

#include <memory>

#include "core/node.h"

namespace morv {

bool FakeSpeech::OpenSynthesizer(const std::string& hostPath, std::string& why) {
  opened.push_back("COM " + hostPath);
  if (refuseOpen) why = "refused";
  open = !refuseOpen;
  return open;
}

bool FakeSpeech::StartProgram(const std::vector<std::string>& argv, std::string& why) {
  std::string line = "PROGRAM";
  for (const std::string& word : argv) line += " " + word;
  opened.push_back(line);
  if (refuseOpen) why = "not found";
  open = !refuseOpen;
  return open;
}

SpeechWrite FakeSpeech::Write(std::string_view bytes, std::size_t& written) {
  ++writes;
  written = 0;
  if (!open) return SpeechWrite::Failed;
  // Any other answer takes no bytes: written stays 0 and spoken is unchanged, though the call was
  // counted.
  if (answer != SpeechWrite::Done) return answer;
  spoken.append(bytes);
  written = bytes.size();
  return SpeechWrite::Done;
}

FakeSpeech& UseFakeSpeech(Node& node) {
  auto fake = std::make_unique<FakeSpeech>();
  // Taken before the move; it is valid while the node keeps this speech object.
  FakeSpeech& ref = *fake;
  node.platform.speech = std::move(fake);
  return ref;
}

}  // namespace morv
