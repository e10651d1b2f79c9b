// Any keys typed into the full-screen editor, on any starting text: the editor ends once the
// line drops, with one of its outcomes; a saved text stays within the message's line limit and
// the screen's width, and keeps the lines the caller may not change (less escapes and
// trailing blanks, the pad byte 250 a blank) as far as they lie within the line limit: lines
// past the limit are no part of the message, protected or not.
#include <algorithm>
#include <string>
#include <vector>

#include "core/node.h"
#include "messages/full_screen_editor.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t choices = input.Byte();
  const int margin = 8 + input.Byte() % 65;
  const int limit = 1 + input.Byte() % 99;
  const std::string keys(input.Part());
  std::string subject(input.Part().substr(0, 72));
  std::vector<std::string> start;
  for (std::string_view rest = input.Rest(); !rest.empty() && start.size() < 99;) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    start.emplace_back(rest.substr(0, std::min<std::size_t>(end, 79)));
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }

  morv::TerminalFixture f(dir.path());
  morv::Node& node = f.node;
  node.config.KeyboardTimeout = 60;
  node.cycle.caller.RightMargin = static_cast<int16_t>(margin);
  node.cycle.caller.SysopFlag = (choices & 1) != 0;
  morv::MessageState& m = node.cycle.messages;
  m.MaxMessageLines = static_cast<int16_t>(limit);
  m.MessageLines = start;
  const int protectedLines = std::min<int>(choices >> 5, static_cast<int>(start.size()));
  const int keptLines = std::min(protectedLines, limit);
  f.port->QueueInput(keys);
  f.port->DropCarrierAt(f.At(30 * 60 * 1000));

  const int16_t outcome = morv::RunFullScreenEditor(node, "ANN LEE", subject, protectedLines);
  FUZZ_CHECK(outcome == 1 || outcome == 2 || outcome < 0);
  if (outcome == 1) {
    const std::vector<std::string>& lines = m.MessageLines;
    FUZZ_CHECK(lines.size() <= std::max<std::size_t>(static_cast<std::size_t>(limit), start.size()));
    for (const std::string& line : lines) FUZZ_CHECK(line.size() <= 80);
    FUZZ_CHECK(lines.size() >= static_cast<std::size_t>(keptLines));
    for (int i = 0; i < keptLines; ++i) {
      // Escapes never reach the screen, from any line, and no saved line ends in blanks.
      std::string kept = start[static_cast<std::size_t>(i)];
      kept.erase(std::remove(kept.begin(), kept.end(), '\x1b'), kept.end());
      // The editor's pad byte (250) becomes a blank at the save, wherever it stands.
      std::replace(kept.begin(), kept.end(), '\xFA', ' ');
      while (!kept.empty() && kept.back() == ' ') kept.pop_back();
      FUZZ_CHECK(lines[static_cast<std::size_t>(i)] == kept);
    }
  }
  return 0;
}
