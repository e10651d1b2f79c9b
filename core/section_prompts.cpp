/*
 * Turns the command tables and the caller's level into the letter lists and prompts held in the
 * core state. ShowSectionPrompts splits each section's commands into allowed and refused letters,
 * formats the lists and ends in SetSectionPrompts, which copies those of the current section. The
 * section starts must be set and ascending beforehand, since a section ends one below the next
 * start. After a change of section or of the prompt switches SetSectionPrompts is enough; a
 * changed level, letter or scope needs the full rebuild.
 */
#include "core/section_prompts.h"

#include "core/command_lookup.h"
#include "core/node.h"
#include "platform/text.h"

namespace morv {

namespace {

// The first and last command numbers of the global and sysop letters.
constexpr int FirstGlobalCommand = command::Help;
constexpr int LastGlobalCommand = command::ExpertToggle;
constexpr int FirstSysopCommand = command::ShowComments;
constexpr int LastSysopCommand = command::RemoteDos;
// No section start follows the library's, so its end comes from this count: a start of 39 gives
// commands 39 to 45.
constexpr int LibraryLetterCount = 7;

// Cuts characters from..to (from 1) out of a text, as far as the text reaches.
void CutOut(std::string& text, std::size_t from, std::size_t to) {
  // erase throws when its start lies past the end, hence the test; a count that runs past the end
  // is merely clipped.
  if (from - 1 < text.size()) text.erase(from - 1, to - from + 1);
}

void KeepFirst(std::string& text, std::size_t count) {
  if (text.size() > count) text.resize(count);
}

}  // namespace

void ListAllowedCommands(const Node& node, int first, int last, std::string& allowed,
                         std::string& refused) {
  allowed.clear();
  refused.clear();
  for (int n = first; n <= last; ++n) {
    const char letter = CommandLetterOf(node, n);
    if (CommandAboveCaller(node, n)) {
      refused.push_back(letter);
    } else if (letter != ' ') {
      allowed.push_back(letter);
    }
  }
  allowed = SortLetters(allowed);
  refused = SortLetters(refused);
}

void FormatLetterList(std::string& letters) {
  if (letters.empty()) return;
  // Cut before the commas go in, so the limit counts letters: 38 of them give 78 characters.
  KeepFirst(letters, MaxListedLetters);
  std::string formatted = " <";
  for (std::size_t i = 0; i < letters.size(); ++i) {
    if (i > 0) formatted.push_back(',');
    formatted.push_back(letters[i]);
  }
  formatted.push_back('>');
  letters = formatted;
}

void ShowSectionPrompts(Node& node) {
  CoreState& s = node.cycle.core;
  std::string main, file, utility, library, global, sysop, unused;
  ListAllowedCommands(node, s.MainSectionStart, s.FileSectionStart - 1, main,
                      s.MainRefusedLetters);
  ListAllowedCommands(node, s.FileSectionStart, s.UtilitySectionStart - 1, file,
                      s.FileRefusedLetters);
  ListAllowedCommands(node, s.UtilitySectionStart, s.LibrarySectionStart - 1, utility,
                      s.UtilityRefusedLetters);
  ListAllowedCommands(node, s.LibrarySectionStart, s.LibrarySectionStart + LibraryLetterCount - 1,
                      library, s.LibraryRefusedLetters);
  ListAllowedCommands(node, FirstSysopCommand, LastSysopCommand, sysop, unused);
  ListAllowedCommands(node, FirstGlobalCommand, LastGlobalCommand, global, unused);

  // The first command whose scope is global is offered in MAIN too (the file section's
  // goodbye with the default scopes). Without one there is nothing to add; a switched-off
  // command is never shown.
  std::string globalScoped;
  const std::size_t g = node.config.CommandScopes.find('G');
  if (g != std::string::npos) {
    // Scopes are indexed from 0 and commands numbered from 1, hence the + 1.
    const char letter = CommandLetterOf(node, static_cast<int>(g) + 1);
    if (letter != ' ') globalScoped.push_back(letter);
  }

  // The sysop letters are added after sorting, which keeps their digits at the end; sorted along,
  // they would come before the ? and the letters.
  s.MainCommandList = SortLetters(global + main + globalScoped) + sysop;
  s.FileCommandList = SortLetters(global + file);
  s.UtilityCommandList = SortLetters(global + utility);
  s.LibraryCommandList = SortLetters(global + library);
  FormatLetterList(s.MainCommandList);
  FormatLetterList(s.FileCommandList);
  FormatLetterList(s.UtilityCommandList);
  FormatLetterList(s.LibraryCommandList);

  // Skipping 8 characters drops "U)pload," and starts the choices at "A)ll".
  const std::string choices = DirectoryChoices;
  s.DirectoryPrompt = std::string(DirectoryPromptStart) +
                      (node.cycle.caller.CallerSecurity >= node.config.LastDownloadPathSecurity
                           ? choices
                           : choices.substr(8));

  // The cuts run from the right end to the left: library, utility, file. Each changes the text
  // only behind the places still to be cut, so the fixed positions stay true in every combination.
  // With the library already gone, the utility cut 57 to 62 meets a text of 61 characters and
  // takes just "U)til".
  std::string expert = SectionChangeExpertText;
  std::string longForm = SectionChangeLongText;
  std::string letters = SectionChangeLetterText;
  if (CommandAboveCaller(node, command::GoToLibrary)) {
    KeepFirst(expert, 23);
    KeepFirst(longForm, 61);
    // Blanked, not erased, so the other letters keep their places.
    letters[4] = ' ';
  }
  if (CommandAboveCaller(node, command::GoToUtility)) {
    CutOut(expert, 23, 24);
    CutOut(longForm, 57, 62);
    letters[2] = ' ';
  }
  if (CommandAboveCaller(node, command::GoToFile)) {
    CutOut(expert, 17, 18);
    CutOut(longForm, 42, 48);
    letters[0] = ' ';
  }
  s.SectionChangeExpertPrompt = expert;
  s.SectionChangePrompt = longForm;
  s.SectionChangeLetters = letters;

  SetSectionPrompts(node);
}

void SetSectionPrompts(Node& node) {
  CoreState& s = node.cycle.core;
  if (s.SectionNumber != LibrarySection) s.DirectoryPath = node.config.FmsDirectoryName;
  const char* tag = nullptr;
  auto use = [&](const char* sectionTag, const std::string& letters, const std::string& refused,
                 int16_t start) {
    tag = sectionTag;
    s.SectionLetterList = letters;
    s.UnavailableOptionLetters = refused;
    s.SectionStart = start;
  };
  switch (s.SectionNumber) {
    case MainSection:
      use("MAIN", s.MainCommandList, s.MainRefusedLetters, s.MainSectionStart);
      break;
    case FileSection:
      use("FILE", s.FileCommandList, s.FileRefusedLetters, s.FileSectionStart);
      break;
    case UtilitySection:
      use("UTIL", s.UtilityCommandList, s.UtilityRefusedLetters, s.UtilitySectionStart);
      break;
    case LibrarySection:
      use("LIBR", s.LibraryCommandList, s.LibraryRefusedLetters, s.LibrarySectionStart);
      s.DirectoryPath = node.config.LibraryDirectoryPrefix;
      break;
    default:
      // tag is still null here, so the return must come before it is used; the prompt fields keep
      // the former section's values.
      return;
  }
  // The tag keeps its length: empty until the end of the logon gives it four blanks.
  LeftJustifyInto(s.SectionTag, tag);
  s.SectionLetter = s.SectionTag.substr(0, 1);
  LeftJustifyInto(s.CommandContext, s.SectionLetter + " ");
  s.SectionPromptWord =
      node.config.SectionNameInPrompt != 0 && !s.SectionTag.empty() ? s.SectionTag : "Your";
  // Empties only the current copy; the section's own list stays for the next call.
  if (node.config.CommandListInPrompt == 0) s.SectionLetterList.clear();
  s.SectionPromptText = s.SectionPromptWord + " command" + s.SectionLetterList;
}

}  // namespace morv
