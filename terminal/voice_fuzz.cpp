// Any phrase file, any phrase numbers and texts, smart-text codes in them included: a speech
// program always gets exactly one line per announcement, within its length bound, and the
// synthesizer one line ended by CR LF.
#include <string>

#include "core/node.h"
#include "terminal/voice.h"
#include "tests/support/fake_speech.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/terminal_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  morv::TerminalFixture f;
  morv::Node& node = f.node;
  node.cycle.caller.CallerFirstName = "JOHN";
  node.cycle.caller.CallerName = "JOHN SMITH";
  node.cycle.core.SmartTextMarker = "{";
  node.config.SmartTextMarkerCode = (mode & 2) ? '{' : 0;
  node.config.VoiceType = (mode & 1) ? 1 : 2;
  f.dir.Write("DRIVES.MAP", "C: .\nCOM2: /dev/null\n");
  f.ReadNameMap();
  morv::FakeSpeech& speech = morv::UseFakeSpeech(node);
  f.dir.Write(morv::PhraseFileName, input.Part());
  morv::SpeakPhrase(node, 0);
  FUZZ_CHECK(speech.open);

  for (int call = 0; call < 8 && !input.empty(); ++call) {
    const int phrase = 1 + input.Byte() % 70;
    const std::string text(input.Part());
    const std::size_t before = speech.spoken.size();
    morv::SpeakPhrase(node, phrase, text);
    const std::string said = speech.spoken.substr(before);
    if (node.config.VoiceType == 2) {
      FUZZ_CHECK(!said.empty() && said.back() == '\n');
      FUZZ_CHECK(said.find_first_of("\r\n") == said.size() - 1);
      FUZZ_CHECK(said.size() <= static_cast<std::size_t>(morv::MaxSpokenLength) + 1);
    } else {
      FUZZ_CHECK(said.size() >= 2 && said.compare(said.size() - 2, 2, "\r\n") == 0);
    }
  }
  return 0;
}
