// Any text re-flowed, and any keys typed into the line editor (a sysop's import of any file
// included). The re-flow: every line fits the width, the text never grows past the limit, and
// when nothing was dropped no letter is lost or moved (in a text without quote prefixes, the
// "-" of a cut word aside). The editor: it ends once the line drops, the text stays within
// the message's line limit, the line count it leaves is the text's, and the lines the caller
// may not change are unchanged.
#include <algorithm>
#include <string>
#include <vector>

#include "core/node.h"
#include "messages/line_editor.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace {

std::vector<std::string> Lines(std::string_view text, std::size_t most) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size() && lines.size() < most) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The letters of a text in order: blanks and "-" left out.
std::string Letters(const std::vector<std::string>& lines) {
  std::string letters;
  for (const std::string& line : lines) {
    for (char c : line) {
      if (c != ' ' && c != '-') letters += c;
    }
  }
  return letters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t choices = input.Byte();
  const uint8_t more = input.Byte();
  const int margin = 8 + input.Byte() % 65;
  const int limit = 1 + input.Byte() % morv::WorkArraySize;
  const std::string keys(input.Part());
  dir.Write("IMPORT.TXT", input.Part());
  const std::string text(input.Rest());

  // The re-flow alone.
  {
    std::vector<std::string> lines = Lines(text, 200);
    const std::string before = Letters(lines);
    const std::size_t most = static_cast<std::size_t>(limit);
    const morv::RewrapResult result = morv::RewrapLines(margin, lines, most);
    FUZZ_CHECK(lines.size() <= most);
    for (const std::string& line : lines) FUZZ_CHECK(static_cast<int>(line.size()) <= margin);
    if (!result.truncated && text.find('>') == std::string::npos) FUZZ_CHECK(Letters(lines) == before);
  }

  // The editor, on a text whose first lines are protected.
  morv::TerminalFixture f(dir.path());
  morv::Node& node = f.node;
  node.config.KeyboardTimeout = 60;
  node.cycle.terminal.PageLength = 0;
  node.cycle.terminal.NodeEchoes = (choices & 1) != 0;
  node.cycle.core.LocalSession = (choices & 2) != 0;
  morv::CallerState& caller = node.cycle.caller;
  caller.CallerName = "BOB RAY";
  caller.SysopFlag = (choices & 4) != 0;
  caller.ExpertMode = (choices & 8) != 0;
  node.cycle.terminal.CallerTurboKey = (choices & 16) != 0;
  caller.RightMargin = static_cast<int16_t>(margin);
  morv::MessageState& m = node.cycle.messages;
  m.MaxMessageLines = static_cast<int16_t>(limit);
  std::vector<std::string> start = Lines(text, static_cast<std::size_t>(limit));
  for (std::string& line : start) {
    line.resize(std::min<std::size_t>(line.size(), 8));
    while (!line.empty() && line.back() == ' ') line.pop_back();
  }
  m.MessageLines = start;
  morv::EditorTarget target;
  target.description = (choices & 32) != 0;
  target.protectedLines = std::min<int>(more & 3, static_cast<int>(start.size()));
  f.port->QueueInput(keys);
  f.port->DropCarrierAt(f.At(30 * 60 * 1000));

  const morv::EditorResult result = morv::RunLineEditor(node, target, (more & 4) != 0);
  (void)result;
  FUZZ_CHECK(m.MessageLines.size() <= static_cast<std::size_t>(limit));
  FUZZ_CHECK(m.MessageLineCount == static_cast<int>(m.MessageLines.size()));
  FUZZ_CHECK(m.MessageLines.size() >= static_cast<std::size_t>(target.protectedLines));
  for (int i = 0; i < target.protectedLines; ++i) {
    FUZZ_CHECK(m.MessageLines[static_cast<std::size_t>(i)] == start[static_cast<std::size_t>(i)]);
  }
  return 0;
}
