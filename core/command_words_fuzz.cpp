// Any lines typed at the command prompt (and any macro a word may start): the prompt's read
// ends once the line drops; the stacked answers stay within their array and count; a word
// found is the letter it was looked up by, inside the letter table, never one the search
// blocked.
#include <string>

#include "core/command_lookup.h"
#include "core/node.h"
#include "core/shared_steps.h"
#include "platform/text.h"
#include "terminal/input.h"
#include "tests/support/command_tables.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t choices = input.Byte();
  const uint8_t levels = input.Byte();
  dir.Write("GO.MAC", input.Part());
  const std::string typed(input.Rest());

  morv::TerminalFixture f(dir.path());
  morv::Node& node = f.node;
  morv::SetUpDefaultCommandTables(node, static_cast<int16_t>(levels & 15));
  // Some commands above the caller's level, so that the search may block them.
  for (std::size_t n = 0; n < node.config.CommandSecurity.size(); ++n) {
    node.config.CommandSecurity[n] = static_cast<int16_t>((n * levels) % 31);
  }
  node.config.RestrictCommandSearch = static_cast<int16_t>(choices & 1);
  node.config.MacroExtension = ".MAC";
  node.cycle.library.LibraryAvailable = (choices & 2) != 0;
  node.cycle.terminal.CallerTurboKey = (choices & 4) != 0;
  node.cycle.terminal.PageLength = 0;
  morv::CoreState& s = node.cycle.core;
  const int starts[] = {s.MainSectionStart, s.FileSectionStart, s.UtilitySectionStart,
                        s.LibrarySectionStart};
  const int sectionStart = starts[(choices >> 3) % 4];
  const std::string& letters = s.CommandLetters;
  morv::TerminalState& t = node.cycle.terminal;
  f.port->QueueInput(typed);
  f.port->DropCarrierAt(f.At(30 * 60 * 1000));

  for (int prompt = 0; prompt < 200 && !node.gone(); ++prompt) {
    node.cycle.OutputLine = "Command?";
    morv::ReadCommandWords(node);
    if (node.gone()) break;
    const int words = static_cast<int>(t.InputWords.size());
    FUZZ_CHECK(t.InputWordCount >= 0 && t.InputWordCount <= morv::MaxStackedAnswers + 1);
    FUZZ_CHECK(t.MaxWords >= 0 && t.MaxWords < words);
    FUZZ_CHECK(t.WordIndex >= 0 && t.WordIndex < words && t.WordLimit >= 0 && t.WordLimit < words);
    FUZZ_CHECK(static_cast<int>(t.TypedLine.size()) <= morv::MaxLineLength);
    if (t.InputWordCount == 0) continue;
    s.CommandWord = t.InputWords[static_cast<std::size_t>(t.WordIndex)];
    const std::string word = morv::UpperCase(morv::TrimBlanks(s.CommandWord));
    bool blocked = false;
    const int16_t found = morv::FindCommand(node, word, sectionStart, blocked);
    FUZZ_CHECK(found >= 0 && found <= static_cast<int>(letters.size()));
    if (found > 0) FUZZ_CHECK(letters[static_cast<std::size_t>(found - 1)] == word[0]);
    if (blocked) FUZZ_CHECK(found == 0);
    // The look-up itself, macros included, leaves a command number inside the table.
    const int16_t n = morv::LookUpCommand(node, sectionStart);
    FUZZ_CHECK(n >= 0 && n <= static_cast<int>(letters.size()) && s.CommandNumber == n);
  }
  return 0;
}
