/*
 * Turns what a caller types at a menu into a command letter or a file to open. ShowSectionMenu
 * loads an interface file into MenuLines, shows its screen, maps the typed key to a letter, and
 * either moves to another interface or leaves the letter as the answer in use. FindMenuOption
 * serves menus whose options are files: it tries names built from the answer and walks down into
 * sub-menus until a file, a listed option, an exit word or an empty answer ends it. Both work on
 * the terminal's answer list, where WordIndex marks the answer in use and WordLimit the last one
 * stacked, so that a caller can type ahead through several menus.
 */
#include "terminal/menus.h"

#include <algorithm>
#include <vector>

#include "core/callers_log.h"
#include "core/command_lookup.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "files/system_files.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {

namespace {

constexpr int WorkFile = 2;
// A menu interface whose files keep failing to load falls back to the plain prompt after
// this many tries in one pass.
constexpr int MaxMenuLoads = 8;

TerminalState& Term(Node& node) { return node.cycle.terminal; }

std::string DirectoryOf(const std::string& name) {
  // The separator stays on the result, so a file name can be appended directly; a bare drive such
  // as "C:" counts as a directory too.
  const std::size_t slash = name.find_last_of("\\:");
  return slash == std::string::npos ? "" : name.substr(0, slash + 1);
}

std::string WithoutExtension(const std::string& name) {
  const std::size_t start = DirectoryOf(name).size();
  // The search starts behind the directory, so a dot in a directory name is not taken for an
  // extension: "C:\A.B\MAIN" comes back whole.
  const std::size_t dot = name.find('.', start);
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The answer in use, upper-cased.
std::string AnswerInUse(Node& node) {
  TerminalState& t = Term(node);
  // Answers count from 1. With no answer, or an index outside the list, the result is the same
  // empty string that a blank answer gives.
  if (t.InputWordCount < 1 || t.WordIndex < 1 || t.WordIndex >= static_cast<int>(t.InputWords.size())) {
    return "";
  }
  return UpperCase(TrimBlanks(t.InputWords[t.WordIndex]));
}

void SetAnswerInUse(Node& node, const std::string& answer) {
  TerminalState& t = Term(node);
  if (t.WordIndex >= 1 && t.WordIndex < static_cast<int>(t.InputWords.size())) {
    t.InputWords[t.WordIndex] = answer;
  }
  // TypedLine changes with the list entry, so code that reads either one sees the same answer.
  t.TypedLine = answer;
}

// The menu of a letter in lines 5 or 10: 7 characters for each letter, blanks removed.
std::string MenuOfLetter(Node& node, const std::string& names, std::size_t index) {
  // Index 2 takes characters 14 to 20. A names line that ends earlier gives a shorter name or
  // none; on an empty result the caller keeps the present menu.
  std::string name = index * MenuNameWidth < names.size() ? names.substr(index * MenuNameWidth, MenuNameWidth) : "";
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  if (name.empty()) return "";
  // The new interface is looked for beside the one loaded now, so a set of menus can sit in one
  // directory and name each other without a path.
  return DirectoryOf(Term(node).LoadedMenuFile) + name + ".PUI";
}

// Loads CurrentMenuFile; false when neither it nor the one loaded before can be read.
bool LoadMenu(Node& node) {
  TerminalState& t = Term(node);
  // A menu that is only shown again is not read again, as the two names already agree. A failed
  // load sets the wanted name back to the loaded one, which ends the loop with the old lines still
  // in place.
  for (int tries = 0; t.CurrentMenuFile != t.LoadedMenuFile; ++tries) {
    std::string name = t.CurrentMenuFile;
    ChooseGraphicsVariant(node, name, WorkFile, false);
    if (node.cycle.CheckResult == 0 || tries >= MaxMenuLoads) {
      WriteCallersLog(node, "Missing menu " + t.CurrentMenuFile, LogKind::Untimed);
      t.CurrentMenuFile = t.LoadedMenuFile;
      // Both names are empty now, so later calls return false at once until CurrentMenuFile is set
      // again.
      if (t.LoadedMenuFile.empty()) return false;
      continue;
    }
    const std::string bare = name.substr(DirectoryOf(name).size());
    // The context is the first letter of the file's name and a blank: MAIN.PUI gives "M ". A
    // macro's first line can be limited to such a context.
    node.cycle.core.CommandContext = std::string(1, bare.empty() ? ' ' : bare[0]) + " ";
    FileTable& files = NodeFiles(node);
    for (int i = 1; i <= MenuInterfaceLines; ++i) {
      t.MenuLines[i].clear();
      // A file with too few lines leaves the rest empty, so nothing of the menu loaded before
      // remains in them.
      if (files.ReadLine(WorkFile, t.MenuLines[i]) != 0) t.MenuLines[i].clear();
      if (t.MenuLines[i].size() > MaxLineLength) t.MenuLines[i].resize(MaxLineLength);
    }
    // Closed before any question is asked: a macro that answers one uses file 2 itself for typing
    // and listing files.
    files.Close(WorkFile);
    node.cycle.ErrorCode = 0;
    t.MenuScreenFile = t.MenuLines[1];
    ChooseDisplayFile(node, t.MenuScreenFile, true);
    // Keeps the first command letter whose scope is '?', or 0 when there is none; ShowSectionMenu
    // answers that letter by showing the menu again.
    t.MenuHelpLetter = 0;
    for (int n = 1; n < static_cast<int>(node.cycle.core.CommandLetters.size()) + 1; ++n) {
      if (CommandScopeOf(node, n) == '?') {
        t.MenuHelpLetter = CommandLetterOf(node, n);
        break;
      }
    }
    t.LoadedMenuFile = t.CurrentMenuFile;
  }
  return !t.LoadedMenuFile.empty();
}

void NoSuchOption(Node& node, const std::string& answer) {
  TerminalState& t = Term(node);
  SendLine(node, t.HighlightColor[7] + "No such option <" + t.HighlightColor[10] + answer +
                     t.HighlightColor[7] + ">" + t.NormalColor);
  DiscardPendingInput(node);
}

// The answer list with the letter in use and the key behind it, for the command to take.
void StackLetterBeforeKey(Node& node, const std::string& letter, const std::string& key) {
  TerminalState& t = Term(node);
  const int last = static_cast<int>(t.InputWords.size()) - 1;
  // In the last slot there is no room for the key, so only the letter is set.
  if (t.WordIndex < 1 || t.WordIndex >= last) return SetAnswerInUse(node, letter);
  // Copies from the top down, so no answer is overwritten before it has moved. With WordIndex 2
  // and WordLimit 3, answer 3 moves to 4, the letter goes into 2, the key into 3, and WordLimit
  // becomes 4. In a full list the last answer drops out.
  for (int i = std::min<int>(t.WordLimit, last - 1); i > t.WordIndex; --i) t.InputWords[i + 1] = t.InputWords[i];
  t.InputWords[t.WordIndex] = letter;
  t.InputWords[t.WordIndex + 1] = key;
  t.WordLimit = static_cast<int16_t>(std::min(std::max<int>(t.WordLimit, t.WordIndex) + 1, last));
  t.TypedLine = letter;
}

// The system-file test takes its name in CommandWord.
bool IsSystemFileName(Node& node, const std::string& name) {
  std::string& word = node.cycle.core.CommandWord;
  // CommandWord is only borrowed for the test and put back, because FindMenuOption reports its
  // result there.
  const std::string kept = word;
  word = name;
  const bool system = IsSystemFile(node, false) == IsASystemFile;
  word = kept;
  return system;
}

bool FindListed(Node& node, const std::string& menuFile, std::string option) {
  return FindWordInListFile(node, menuFile, option);
}

}  // namespace

// Returns with the command letter as the answer in use, or early when the caller is gone or a
// sysop key was pressed. The inner loop asks again on the same interface; setting reload leaves it
// so that LoadMenu runs first.
void ShowSectionMenu(Node& node) {
  TerminalState& t = Term(node);
  CoreState& core = node.cycle.core;
  for (;;) {  // step 1: the menu
    if (!LoadMenu(node)) {
      // No menu interface can be read: the section's own prompt.
      node.cycle.OutputLine = core.SectionPromptText;
      t.PromptTurboKey = (t.CallerTurboKey && !t.RipEnabled) ? 1 : 0;
      node.cycle.ModeWord = 1;
      GetNextAnswer(node);
      return;
    }
    bool reload = false;
    while (!reload) {  // step 2: the screen and the prompt
      if (node.gone()) return;
      if (!node.cycle.caller.ExpertMode) {
        t.NonStopOutput = t.PageLength < 1;
        int16_t abortCounter = 0;
        TypeTextFile(node, t.MenuScreenFile, abortCounter, false);
        if (node.gone()) return;
      }
      if (core.CommandContext.size() >= 2) core.CommandContext[1] = ' ';
      node.cycle.OutputLine = t.MenuLines[2];
      t.PromptTurboKey = t.CallerTurboKey ? 1 : 0;
      node.cycle.ModeWord = 1;
      GetNextAnswer(node);
      if (node.gone() || t.LastSysopKey != 0) return;
      const std::string answer = AnswerInUse(node);
      if (answer.empty()) continue;
      const std::string& line3 = t.MenuLines[3];
      const std::size_t comma = line3.find(',');
      const std::string keys = UpperCase(line3.substr(0, comma));
      const std::string letters = comma == std::string::npos ? "" : TrimBlanks(line3.substr(comma + 1));
      const std::size_t at = answer.size() == 1 ? keys.find(answer[0]) : std::string::npos;
      if (at == std::string::npos || at >= letters.size()) {
        NoSuchOption(node, answer);
        continue;
      }
      const std::string letter(1, letters[at]);
      SetAnswerInUse(node, letter);
      if (const std::size_t menu = t.MenuLines[4].find(letter[0]); menu != std::string::npos) {
        const std::string next = MenuOfLetter(node, t.MenuLines[5], menu);
        if (!next.empty()) t.CurrentMenuFile = next;
        reload = true;
        continue;
      }
      if (t.MenuHelpLetter != 0 && letter[0] == t.MenuHelpLetter) continue;
      if (t.MenuLines[6].empty() || letter[0] != t.MenuLines[6][0]) return;
      // Step 8: the second question.
      core.CommandContext = letter + " ";
      const std::string secondKeys = UpperCase(t.MenuLines[8]);
      std::string key;
      for (;;) {
        node.cycle.OutputLine = t.MenuLines[7];
        node.cycle.ModeWord = 1;
        GetNextAnswer(node);
        if (node.gone()) return;
        key = AnswerInUse(node);
        if (key.empty()) key = secondKeys.substr(0, 1);
        if (key.size() == 1 && secondKeys.find(key[0]) != std::string::npos) break;
        if (secondKeys.empty()) break;
      }
      if (const std::size_t menu = UpperCase(t.MenuLines[9]).find(key.empty() ? '\0' : key[0]);
          !key.empty() && menu != std::string::npos) {
        const std::string next = MenuOfLetter(node, t.MenuLines[10], menu);
        if (!next.empty()) t.CurrentMenuFile = next;
        reload = true;
        continue;
      }
      // The second question has put the key into the answer in use, so the letter must go in front
      // of it again for the command to find both in order.
      StackLetterBeforeKey(node, letter, key);
      return;
    }
  }
}

MenuOptionSettings BulletinMenuOptions(const Node& node) {
  MenuOptionSettings s;
  s.prompt = "Read what bulletin(s), L)ist, S)ince, N)ews ([ENTER] = none)";
  s.prefix = node.config.BulletinFilePrefix;
  s.exitWords = ",*,S,N,";
  s.graphics = true;
  return s;
}

MenuOptionSettings DoorMenuOptions() {
  MenuOptionSettings s;
  s.prompt = "Open which door, L)ist ([ENTER] quits)";
  s.firstExtension = ".BAT";
  s.listedCheck = true;
  return s;
}

MenuOptionSettings QuestionnaireMenuOptions(const Node& node, const std::string& prompt) {
  MenuOptionSettings s;
  s.prompt = prompt;
  s.prefix = node.config.QuestionnaireOptionPrefix;
  s.firstExtension = ".DEF";
  s.listedCheck = true;
  // A questionnaire file that exists but is not listed in the menu is refused to callers without
  // the sysop flag.
  s.mustBeListed = true;
  s.graphics = true;
  return s;
}

MenuOptionSettings ConferenceMenuOptions(const std::string& conferencePrefix) {
  MenuOptionSettings s;
  s.prompt = "Join what, L)ist M)ain N)ext, all/mail S)ince P)ers, or name";
  s.prefix = conferencePrefix;
  // These extensions continue the name, as the dot comes after a letter: option TECH is looked for
  // as TECHM.DEF, then TECHC.DEF.
  s.firstExtension = "M.DEF";
  s.secondExtension = "C.DEF";
  s.exitWords = ",M,MAIN,N,S,P,Q,";
  s.listedCheck = true;
  return s;
}

// True means a file was found: its name is in WorkFileName and the option in CommandWord. On
// false, listed tells of a menu entry accepted without a file, CommandWord alone holds an exit
// word, and an empty CommandWord means no choice. menuFile is changed to the sub-menu last
// entered.
bool FindMenuOption(Node& node, std::string& menuFile, const MenuOptionSettings& settings,
                    bool& listed) {
  TerminalState& t = Term(node);
  CoreState& core = node.cycle.core;
  listed = false;
  node.cycle.CheckResult = FalseValue;
  core.CommandWord.clear();
  std::string base = WithoutExtension(menuFile);
  // Coming back to a sub-menu entered through a dash name, the dash is dropped as it was on entry,
  // so the same option names are built.
  if (menuFile == t.DashSubMenu && !base.empty()) base.pop_back();
  std::string shown = menuFile;
  ChooseGraphicsVariant(node, shown, WorkFile, true);
  bool showMenu = true;
  for (;;) {
    if (node.gone()) return false;
    // The menu is skipped while stacked answers wait, as the next question is answered already.
    if (showMenu && t.WordLimit <= t.WordIndex && !node.cycle.caller.ExpertMode) {
      int16_t abortCounter = t.WordIndex;
      TypeTextFile(node, shown, abortCounter, false);
      if (node.gone()) return false;
    }
    showMenu = true;
    RedrawStatusLine(node);
    node.cycle.OutputLine = settings.prompt;
    node.cycle.ModeWord = 1;
    GetNextAnswer(node);
    if (node.gone() || t.InputWordCount < 1) return false;
    const std::string option = AnswerInUse(node);
    if (option.empty()) return false;
    // The commas on both sides make only whole words match: MA is not found in ",M,MAIN,".
    if (settings.exitWords.find("," + option + ",") != std::string::npos) {
      core.CommandWord = option;
      return false;
    }
    if (option.find_first_not_of("LH?") == std::string::npos) continue;
    // Only a bare name is an option: no drive, directory, extension or device reaches a file.
    bool found = false;
    if (IsBareWord(option)) {
      const bool isListed = FindListed(node, menuFile, option);
      struct Candidate {
        std::string base;
        bool listedCheck;
        bool dash;
      };
      // The order decides which file wins. With menu D:\SUB\MAIN.MNU, prefix C:\BULL\BLT and
      // option 3, the names are D:\SUB\MAIN3-, C:\BULL\BLT3 and D:\SUB\BLT3.
      std::vector<Candidate> candidates = {{base + option + "-", false, true},
                                           {settings.prefix + option, settings.listedCheck, false}};
      const std::string third = DirectoryOf(menuFile) + settings.prefix.substr(DirectoryOf(settings.prefix).size()) + option;
      if (third != candidates[1].base) candidates.push_back({third, settings.listedCheck, false});
      for (const Candidate& candidate : candidates) {
        for (const std::string* extension : {&settings.firstExtension, &settings.secondExtension}) {
          // An empty first extension is still tried, as it stands for a file without one; an empty
          // second would only repeat a name.
          if (extension != &settings.firstExtension && extension->empty()) continue;
          std::string file = candidate.base + *extension;
          if (IsSystemFileName(node, file)) continue;
          if (settings.graphics) {
            ChooseGraphicsVariant(node, file, WorkFile, true);
          } else {
            node.cycle.CheckResult = FileExists(node, file) ? TrueValue : FalseValue;
          }
          if (node.cycle.CheckResult == 0) continue;
          if (isListed || !settings.mustBeListed || node.cycle.caller.SysopFlag != 0) {
            t.WorkFileName = file;
            core.CommandWord = option;
            node.cycle.CheckResult = TrueValue;
            return true;
          }
        }
        // Checked after this candidate's files but before its sub-menu. The dash candidate never
        // stops here, so its sub-menu comes ahead of a plain listed match.
        if (candidate.listedCheck && isListed && settings.acceptListed) {
          node.cycle.CheckResult = FalseValue;
          core.CommandWord = option;
          listed = true;
          return false;
        }
        const std::string subMenu = candidate.base + ".MNU";
        std::string subShown = subMenu;
        ChooseGraphicsVariant(node, subShown, WorkFile, true);
        if (node.cycle.CheckResult != 0) {
          menuFile = subMenu;
          shown = subShown;
          // From base MAIN, option 2 opens MAIN2-.MNU and the base becomes MAIN2, so option 5
          // there looks for MAIN25- first.
          base = candidate.dash ? candidate.base.substr(0, candidate.base.size() - 1) : candidate.base;
          if (candidate.dash) t.DashSubMenu = subMenu;
          found = true;
          break;
        }
      }
      if (found) continue;
      // A listed option that leads to no file or sub-menu is a gap in the menu's setup, so it is
      // logged as well as refused.
      if (isListed && !settings.mustBeListed && settings.listedCheck) {
        WriteCallersLog(node, "Option " + option + " on menu " + menuFile + " but not found", LogKind::TimedIfAllEvents);
      }
    }
    SendLine(node, t.HighlightColor[3] + "No such option " + t.HighlightColor[10] + option + t.NormalColor);
    // Answers stacked behind a refused option were meant for what it would have opened, so they
    // must not answer the repeated question.
    DiscardPendingInput(node);
  }
}

}  // namespace morv
