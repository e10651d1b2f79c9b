/*
 * Joins the configured command letters into one string and turns a typed word into a position in
 * it, counted from 1. LookUpCommand drives the work: it normalises CommandWord, lets FindCommand
 * search by first letter under the section, library and security rules, and falls back to a macro
 * whose first answer is looked up in turn. BuildCommandTables must have run before, because the
 * look-ups and section tests read the letters and section starts it stores in the node's core
 * state.
 */
#include "core/command_lookup.h"

#include "core/node.h"
#include "platform/dos_names.h"
#include "platform/text.h"
#include "terminal/input.h"
#include "terminal/macros.h"

namespace morv {

namespace {

// A macro's first answer may itself be unknown; the look-up starts again at most this
// often, whatever a macro feeds it.
constexpr int MaxMacroRounds = 8;

std::string Normalized(std::string_view word) {
  return UpperCase(TrimBlanks(std::string(word)));
}

}  // namespace

// Each start is the previous one plus that section's letter count. The default strings hold 18, 8
// and 12 letters, which gives starts 1, 19, 27 and 39.
void BuildCommandTables(Node& node) {
  const NodeConfig& c = node.config;
  CoreState& s = node.cycle.core;
  s.CommandLetters = c.MainCommandLetters + c.FileCommandLetters + c.UtilityCommandLetters +
                     c.LibraryCommandLetters + c.GlobalCommandLetters + c.SysopCommandLetters;
  s.MainSectionStart = 1;
  s.FileSectionStart = static_cast<int16_t>(1 + c.MainCommandLetters.size());
  s.UtilitySectionStart = static_cast<int16_t>(s.FileSectionStart + c.FileCommandLetters.size());
  s.LibrarySectionStart =
      static_cast<int16_t>(s.UtilitySectionStart + c.UtilityCommandLetters.size());
}

char CommandLetterOf(const Node& node, int n) {
  const std::string& letters = node.cycle.core.CommandLetters;
  if (n < 1 || n > static_cast<int>(letters.size())) return ' ';
  return letters[n - 1];
}

// The scopes are a separate configured string, so their length is checked on its own; a missing
// scope reads as a blank and thus not as 'G'.
char CommandScopeOf(const Node& node, int n) {
  const std::string& scopes = node.config.CommandScopes;
  if (n < 1 || n > static_cast<int>(scopes.size())) return ' ';
  return scopes[n - 1];
}

int16_t SectionOfCommand(const Node& node, int n) {
  const CoreState& s = node.cycle.core;
  // Tested first, because these positions lie behind the library start and would otherwise come
  // out as LibrarySection.
  if (IsGlobalOrSysopCommand(node, n)) return 0;
  if (n < s.FileSectionStart) return MainSection;
  if (n < s.UtilitySectionStart) return FileSection;
  if (n < s.LibrarySectionStart) return UtilitySection;
  return LibrarySection;
}

bool IsGlobalOrSysopCommand(const Node& node, int n) {
  // Counted from the end of the table: with 56 letters the block is 46 to 56. This holds only
  // while the global and sysop strings together have 11 letters.
  return n > static_cast<int>(node.cycle.core.CommandLetters.size()) - GlobalAndSysopLetters;
}

bool IsSysopCommand(const Node& node, int n) {
  return n > static_cast<int>(node.cycle.core.CommandLetters.size()) - SysopLetters;
}

// The levels are indexed by the command number itself, without the shift by one that the letters
// need. An equal level is not above the caller, and a number outside the table counts as not
// above.
bool CommandAboveCaller(const Node& node, int n) {
  const auto& levels = node.config.CommandSecurity;
  if (n < 0 || n >= static_cast<int>(levels.size())) return false;
  return levels[n] > node.cycle.caller.CallerSecurity;
}

int16_t FindCommand(const Node& node, std::string_view typed, int sectionStart, bool& blocked) {
  blocked = false;
  const std::string word = Normalized(typed);
  if (word.empty()) return 0;
  // A device name is no command: it reaches neither a command body nor a macro file, so it
  // can never count as a violation.
  if (DosNames::DeviceOf(word).kind != DosDevice::None) return 0;

  const CoreState& s = node.cycle.core;
  const std::string& letters = s.CommandLetters;
  const int length = static_cast<int>(letters.size());
  const bool restricted = node.config.RestrictCommandSearch != 0;
  const char key = word[0];
  // At least 1, since the search below subtracts one and a negative offset would wrap to a huge
  // position.
  const int start = sectionStart < 1 ? 1 : sectionStart;

  // Searches to the end of the table, not of the section, and returns a number from 1, or 0 for
  // none. From 19, "B" therefore finds 27 in the utility section.
  auto firstFrom = [&](int from) -> int {
    if (from > length) return 0;
    const std::size_t at = letters.find(key, from - 1);
    return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
  };

  int n = firstFrom(start);
  bool anywhere = false;
  if (n == 0) {
    // Outside MAIN the free search takes the letter from any section, untested.
    if (start < 2 || restricted) return 0;
    n = firstFrom(1);
    if (n == 0) return 0;
    anywhere = true;
  }

  // With no library drive a library letter stands for the same letter of an earlier section.
  if (n >= s.LibrarySectionStart && n < length - GlobalAndSysopLetters &&
      !node.cycle.library.LibraryAvailable) {
    // With the default letters, "A" from start 39 first finds 39 and now becomes 1.
    n = firstFrom(1);
    if (n == 0 || n >= s.LibrarySectionStart) return 0;
  }

  if (restricted && !anywhere) {
    if (n > length - GlobalAndSysopLetters) {
      // A global or sysop letter above the caller's level is not shown to exist.
      if (CommandAboveCaller(node, n)) {
        // Tells LookUpCommand to stop here rather than try the word as a macro.
        blocked = true;
        return 0;
      }
    } else if (CommandScopeOf(node, n) != 'G') {
      // The next section's start is the bound that decides: from 19, "R" finds 35, which is not
      // below 27 and is refused.
      bool inRange = n >= start;
      if (start < s.FileSectionStart) inRange = inRange && n < s.FileSectionStart;
      if (start < s.UtilitySectionStart) inRange = inRange && n < s.UtilitySectionStart;
      if (start < s.LibrarySectionStart) inRange = inRange && n < s.LibrarySectionStart;
      if (!inRange) return 0;
    }
  }
  return static_cast<int16_t>(n);
}

bool IsBareWord(std::string_view word) {
  return DosNames::IsBareName(word) && word.find('.') == std::string_view::npos;
}

void LeftJustifyInto(std::string& field, std::string_view text) {
  // The width is read first because assign changes the field's size.
  const std::size_t width = field.size();
  field.assign(text.substr(0, width));
  field.resize(width, ' ');
}

int16_t LookUpCommand(Node& node, int sectionStart) {
  CoreState& s = node.cycle.core;
  for (int round = 0; round < MaxMacroRounds; ++round) {
    // Done in every round, as CommandWord may by now hold a macro's answer.
    s.CommandWord = Normalized(s.CommandWord);
    bool blocked = false;
    const int16_t n = FindCommand(node, s.CommandWord, sectionStart, blocked);
    s.CommandNumber = n;
    if (n > 0) {
      std::string context = s.SectionLetter;
      context.push_back(CommandScopeOf(node, n));
      LeftJustifyInto(s.CommandContext, context);
      return n;
    }
    if (blocked) return 0;
    const std::string& word = s.CommandWord;
    if (word.size() < 2 || node.cycle.terminal.MacroRunning) return 0;
    // Only a plain name is a macro name: a typed path would run any text file as a macro.
    if (!IsBareWord(word)) return 0;
    if (!StartMacro(node, word)) return 0;
    ReadLineNoPrompt(node);
    if (node.gone()) return 0;
    const TerminalState& t = node.cycle.terminal;
    // InputWords counts from 1. An empty line leaves an empty word, which ends the look-up in the
    // next round.
    s.CommandWord = t.InputWordCount > 0 ? t.InputWords[1] : std::string();
  }
  s.CommandNumber = 0;
  return 0;
}

bool TryAnswerAsMacro(Node& node, const std::string& word) {
  CoreState& s = node.cycle.core;
  if (node.config.MacroExtension.empty() || word.find('.') != std::string::npos) return false;
  if (static_cast<int>(word.size()) < s.MacroAnswerMinLength) {
    // The minimum holds back only one short word: with 3, a first "AB" is refused and a second one
    // goes on to the tests below.
    s.MacroAnswerMinLength = 1;
    return false;
  }
  if (word.size() == 1 && s.CommandLetters.find(word[0]) != std::string::npos) return false;
  if (!IsBareWord(word)) return false;
  return StartMacro(node, word);
}

}  // namespace morv
