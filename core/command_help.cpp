/*
 * Turns the words a caller types after the help command, or in answer to its question, into help
 * file names and shows those files. `CommandHelp` collects the words and hands each to
 * `ShowHelpTopic`, which gets the name from `HelpNameOf` and reports a file that cannot be shown.
 * The caller can drop off during any output or input, so `node.gone()` is checked after each such
 * step.
 */
#include "core/command_help.h"

#include <vector>

#include "core/callers_log.h"
#include "core/command_lookup.h"
#include "core/node.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {

namespace {

// A topic names a DOS help file: its name part holds at most 8 characters.
constexpr std::size_t MaxTopicLength = 8;
// Which section's help a section letter opens: main, file, utility, library.
constexpr char SectionHelpLetters[] = "MFU@";

bool ShowHelpFile(Node& node, const std::string& name) {
  const NodeConfig& c = node.config;
  const std::string file = c.HelpFilePrefix + name + c.HelpFileExtension;
  return ShowDisplayFile(node, file, DisplayStyle::Stoppable);
}

// Copies the words from `from` to `to`, both included and counted from 1, stopping at the end of
// the array. The copy keeps the topics intact if `InputWords` changes while a file is shown.
std::vector<std::string> Words(const TerminalState& t, int from, int to) {
  std::vector<std::string> words;
  for (int i = from; i <= to && i < static_cast<int>(t.InputWords.size()); ++i) {
    words.push_back(t.InputWords[i]);
  }
  return words;
}

}  // namespace

std::string HelpNameOf(Node& node, const std::string& typed, int sectionStart) {
  std::string word = UpperCase(TrimBlanks(typed));
  if (word == "?") word = "H";
  if (word.size() > MaxTopicLength || !IsBareWord(word)) return "";
  if (word.size() > 1) return word;

  CoreState& s = node.cycle.core;
  const std::string savedWord = s.CommandWord;
  const int16_t savedNumber = s.CommandNumber;
  // `LookUpCommand` takes its letter from `CommandWord`, so the topic is put there for the call.
  // Both fields are restored before any return, which keeps the running help command's own word
  // and number.
  s.CommandWord = word;
  const int16_t n = LookUpCommand(node, sectionStart);
  s.CommandWord = savedWord;
  s.CommandNumber = savedNumber;
  if (n == 0) return "";
  const char scope = CommandScopeOf(node, n);
  if (IsGlobalOrSysopCommand(node, n)) {
    if (IsSysopCommand(node, n) && node.cycle.caller.SysopFlag == 0) return "";
    return std::string(1, scope);
  }
  const int16_t section = SectionOfCommand(node, n);
  const int index = section == MainSection ? 0 : section == FileSection ? 1
                    : section == UtilitySection ? 2 : 3;
  // A file-section command with scope letter "R", for example, gives "FR".
  return std::string{SectionHelpLetters[index], scope};
}

void ShowHelpTopic(Node& node, const std::string& word, int sectionStart) {
  const std::string name = HelpNameOf(node, word, sectionStart);
  if (name.empty() || node.gone()) return;
  if (ShowHelpFile(node, name)) return;
  // A display can also fail because the caller has gone; that is not logged as missing help.
  if (node.gone()) return;
  const std::string text = "No help for " + name;
  SendLine(node, text);
  WriteCallersLog(node, text, LogKind::Untimed);
}

Entry CommandHelp(Node& node, int sectionStart) {
  TerminalState& t = node.cycle.terminal;
  if (t.InputWordCount > 1) {
    // "H R": the words after the command are the topics, and they are used up here.
    const std::vector<std::string> topics = Words(t, 2, t.InputWordCount);
    // Moves the word index to the last word, so that the command loop does not take the topics for
    // further commands.
    t.WordIndex = t.InputWordCount;
    for (const std::string& topic : topics) {
      ShowHelpTopic(node, topic, sectionStart);
      if (node.gone()) return Entry::NegativeModeDispatch;
    }
    return Entry::CommandLoopTop;
  }
  ShowHelpFile(node, "HELP");
  for (;;) {
    if (node.gone()) return Entry::NegativeModeDispatch;
    node.cycle.OutputLine = std::string(HelpQuestion) + EnterQuitsSuffix;
    node.cycle.ModeWord = 1;
    ReadCallerLine(node);
    if (node.gone()) return Entry::NegativeModeDispatch;
    // Apart from a lost caller, an empty answer is the one way out of the question.
    if (t.InputWordCount == 0) return Entry::CommandLoopTop;
    for (const std::string& topic : Words(t, 1, t.InputWordCount)) {
      ShowHelpTopic(node, topic, sectionStart);
      if (node.gone()) return Entry::NegativeModeDispatch;
    }
  }
}

}  // namespace morv
