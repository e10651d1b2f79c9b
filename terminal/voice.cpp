#include "terminal/voice.h"

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/speech.h"
#include "platform/text.h"
#include "terminal/output.h"
#include "terminal/smart_text.h"

namespace morv {

namespace {

constexpr int PhraseFile = 8;

void GiveUp(Node& node, const std::string& why) {
  node.cycle.terminal.VoiceGivenUp = true;
  node.platform.speech->Close();
  WriteCallersLog(node, "Voice off: " + why.substr(0, 40), LogKind::Timed);
}

// A line on the printer, when the drive map gives it somewhere to go.
void PrintLine(Node& node, const std::string& text) {
  const std::string path = NodeNames(node).DevicePath(DeviceName{DosDevice::Prn, 1});
  if (path.empty()) return;
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return;
  const std::string line = text + "\r\n";
  [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
  ::close(fd);
}

void OpenVoice(Node& node) {
  Speech& speech = *node.platform.speech;
  node.cycle.terminal.VoiceGivenUp = false;
  std::string why;
  if (node.config.VoiceType == 1) {
    const std::string path = NodeNames(node).DevicePath(DeviceName{DosDevice::Com, 2});
    if (path.empty() || !speech.OpenSynthesizer(path, why)) {
      GiveUp(node, "COM2 " + (path.empty() ? std::string("not mapped") : why));
      return;
    }
    PrintLine(node, "OPENED COM PORT");
  } else {
    const std::vector<std::string>& command = NodeNames(node).speechCommand();
    if (!speech.StartProgram(command, why)) {
      GiveUp(node, why);
      return;
    }
  }
  // Without a phrase file every phrase is empty.
  if (FileExists(node, PhraseFileName)) OpenRandomFile(node, PhraseFileName, PhraseRecordLength, PhraseFile);
  node.cycle.ErrorCode = 0;
}

std::string Phrase(Node& node, int n) {
  FileTable& files = NodeFiles(node);
  if (!files.IsOpen(PhraseFile)) return std::string();
  std::string record;
  if (files.Get(PhraseFile, n, record) != 0) return std::string();
  std::string text = record.substr(0, 30);
  std::replace(text.begin(), text.end(), '\0', ' ');
  return TrimBlanks(text);
}

// The synthesizer takes its text as CTS allows, within its bound.
void SayOnSynthesizer(Node& node, const std::string& text) {
  Speech& speech = *node.platform.speech;
  Clock& clock = *node.platform.clock;
  const std::string bytes = text + "\r\n";
  std::size_t sent = 0;
  const int64_t deadline = clock.MonotonicMillis() + SynthesizerCtsMillis;
  for (;;) {
    std::size_t written = 0;
    const SpeechWrite result = speech.Write(std::string_view(bytes).substr(sent), written);
    sent += written;
    if (result == SpeechWrite::Done) return;
    if (result == SpeechWrite::Failed) {
      GiveUp(node, "the synthesizer failed");
      return;
    }
    if (clock.MonotonicMillis() >= deadline) {
      GiveUp(node, "the synthesizer holds CTS");
      return;
    }
    clock.SleepMillis(PollMillis);
  }
}

// A speech program gets one line; when it is behind, the text is dropped.
void SayToProgram(Node& node, std::string text) {
  if (static_cast<int>(text.size()) > MaxSpokenLength) text.resize(MaxSpokenLength);
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  std::size_t written = 0;
  if (node.platform.speech->Write(text + "\n", written) == SpeechWrite::Failed) {
    GiveUp(node, "the speech program ended");
  }
}

}  // namespace

void SpeakPhrase(Node& node, int phrase, const std::string& text) {
  const int type = node.config.VoiceType;
  if (phrase <= 0) {
    // What the last cycle opened goes, also when voice has been switched off since.
    node.platform.speech->Close();
    NodeFiles(node).Close(PhraseFile);
    if (type == 1 || type == 2) OpenVoice(node);
    return;
  }
  if (type != 1 && type != 2) return;
  const TerminalState& t = node.cycle.terminal;
  if (t.VoiceGivenUp || !t.LocalDisplayOn) return;
  std::string spoken = phrase < VoiceTextPhrase ? Phrase(node, phrase) : text;
  // A whole line: a marker at its end is left as it stands, never carried into what the
  // caller sees next.
  if (node.config.SmartTextMarkerCode != 0) ExpandSmartText(node, spoken, true, false);
  if (type == 1) {
    SayOnSynthesizer(node, spoken);
  } else {
    SayToProgram(node, spoken);
  }
}

}  // namespace morv
