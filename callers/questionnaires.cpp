/*
 * Loads a questionnaire script into a table of entries, carries out its lines by their first
 * character, and appends the answers to the script's answer file once the run reaches the end.
 * RunQuestionnaireCommand picks a name from the menu, RunQuestionnaire starts the run and stores a
 * changed level, and RunQuestionnaireScript loops over the chain: load, RunLines, SaveAnswers.
 * Results travel back in the call's state: CheckResult, QuestionnaireAborted and SecurityChanged.
 * Loading and saving share one file number, so the script has to be closed before its answers are
 * written.
 */
#include "callers/questionnaires.h"

#include <algorithm>
#include <string>
#include <vector>

#include "callers/logon_checks.h"
#include "callers/user_record.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/seams.h"
#include "core/section_prompts.h"
#include "core/time_accounting.h"
#include "files/template_variables.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "transfers/protocols.h"
#include "terminal/caller_text.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/input_text.h"
#include "terminal/macros.h"
#include "terminal/menus.h"
#include "terminal/output.h"
#include "terminal/macros.h"
#include "terminal/smart_text.h"
#include "terminal/voice.h"

namespace morv {

namespace {

// A script that runs this many lines without asking the caller anything loops: it ends as a
// faulty script would. Likewise a chain of more questionnaires than this.
constexpr long MaxLinesWithoutQuestion = 100000;
constexpr int MaxChainedQuestionnaires = 100;
// "[n]" names at most two digits.
constexpr int MaxNamedVariables = 99;
// File 2, the work file: the script while it loads, the answer file while it is written.
constexpr int WorkFile = 2;
// The macro unit's own variables: never fewer than it started the call with.
constexpr std::size_t MacroVariableSlots = 61;

// The trailing blank belongs to the set, so a number typed in groups passes.
inline constexpr char TelephoneCharacters[] = "()1234567890- ";

// A configured count of 120 gives 99, and a negative one gives 0, which leaves no variable for a
// script to name.
int VariableCount(const Node& node) {
  return std::clamp<int>(node.config.MacroVariableCount, 0, MaxNamedVariables);
}

// The leading variable number of a question or variable line: n and its digit count, or 0
// when the text names none.
int LeadingVariable(Node& node, const std::string& text, std::size_t& digits) {
  digits = 0;
  if (text.empty() || text[0] < '1' || text[0] > '9') return 0;
  ParseLeadingNumber(node, text);
  const Double n = node.cycle.ParsedNumber;
  // With 30 variables "12Your town?" gives 12 and two digits, while "99 bottles?" gives 0 and no
  // digits, so its text is shown whole.
  if (n < 1 || n > VariableCount(node)) return 0;
  digits = n > 9 ? 2 : 1;
  return ToInteger<int>(n);
}

// Variable n lives in slot n and slot 0 is not used. The table grows when n lies beyond it, and a
// number below 1 is ignored.
void SetVariable(Node& node, int n, const std::string& value) {
  std::vector<std::string>& variables = node.cycle.terminal.MacroVariables;
  if (n < 1) return;
  if (variables.size() <= static_cast<std::size_t>(n)) variables.resize(static_cast<std::size_t>(n) + 1);
  variables[static_cast<std::size_t>(n)] = value;
}

// "/FL" asks for fixed width; then the template variables and the smart-text codes.
std::string Prepare(Node& node, std::string text) {
  bool fixedWidth = false;
  if (text.rfind("/FL", 0) == 0) {
    text.erase(0, 3);
    fixedWidth = true;
  }
  // The variables go first, so the smart-text pass also works on whatever they put into the text.
  // That is one reason why AskQuestion filters an answer before it becomes a variable.
  ExpandTemplateVariables(node, text, fixedWidth);
  ExpandSmartText(node, text, true, fixedWidth);
  return text;
}

// Gives a jump's target the same form the loader gives a label line, trimmed and in upper case;
// FindLabel compares exactly.
std::string LabelName(Node& node, const std::string& text) {
  return UpperCase(TrimBlanks(Prepare(node, text)));
}

// A chained name that a template variable helped to build may not leave the directory the
// sysop wrote: the part the variables filled must be a bare name (no drive, no "\" or "/",
// no "..", no device).
bool SafeChainedName(const std::string& written, const std::string& name) {
  if (written.find('[') == std::string::npos) return true;
  // The directory part is measured in the text as written, before any variable is filled in:
  // "SUB\[1].DEF" has the fixed part "SUB\", and "[1].DEF" has none.
  const std::size_t cut = written.find_last_of(":\\/");
  const std::string fixed = cut == std::string::npos ? std::string() : written.substr(0, cut + 1);
  // A variable inside the directory part is refused whatever its value.
  if (fixed.find('[') != std::string::npos) return false;
  // The prepared name must still begin with the fixed part; what follows it is then tested as a
  // bare name. For "[1].DEF" the answer NEXT gives "NEXT.DEF", which passes, and "SUB\NEXT" leaves
  // a "\" in the name, which does not.
  if (name.compare(0, fixed.size(), fixed) != 0) return false;
  return DosNames::IsBareName(name.substr(fixed.size()));
}

// Save means that the lines ran to their end. NothingSaved covers "@", a faulty line and the line
// limit, and Gone a caller who left; the script runner treats these two alike.
enum class LinesEnd { Save, NothingSaved, Gone };

// The script is held by reference, so answers put in during the run are there for SaveAnswers
// afterwards.
struct Run {
  QuestionnaireScript& script;
  std::string chainedName;  // the "&" line's name as prepared, if there was one
  std::string chainedText;  // and as the script wrote it
};

// Asks until something other than blanks is typed. If the caller leaves, it returns before the
// slot is filled, so the question counts as unanswered.
void AskQuestion(Node& node, QuestionnaireScript& script, int at, bool turbo) {
  TerminalState& t = node.cycle.terminal;
  std::string prompt = Prepare(node, script.entries[static_cast<std::size_t>(at)].substr(1));
  std::size_t digits = 0;
  const int variable = LeadingVariable(node, prompt, digits);
  prompt.erase(0, digits);
  std::string answer;
  do {
    node.cycle.OutputLine = prompt;
    // Single-key answers need both a "T" line before this question and the caller's own TurboKey
    // setting.
    t.PromptTurboKey = turbo && t.CallerTurboKey ? 1 : 0;
    t.WholeLineAnswer = true;
    node.cycle.ModeWord = 1;
    ReadCallerLine(node);
    if (node.gone()) return;
    answer = t.TypedLine;
  } while (TrimBlanks(answer).empty());
  // The loader put a slot after each question, so this index exists. Asking the same question
  // again overwrites the earlier answer.
  script.entries[static_cast<std::size_t>(at) + 1] = "!" + answer;
  // The answer can be shown again through "[n]": as other callers' text is.
  if (variable > 0) SetVariable(node, variable, FilterCallerText(answer));
}

// Where the label named by `label` stands (the line after it runs next), or 0.
int FindLabel(const QuestionnaireScript& script, const std::string& label) {
  // The search starts behind the header line, which is why 0 can stand for not found. Among equal
  // labels the first wins. An answer typed as ":END" cannot pass for a label, since its slot
  // begins with "!".
  const std::string wanted = ":" + label;
  for (std::size_t i = 2; i < script.entries.size(); ++i) {
    if (script.entries[i] == wanted) return static_cast<int>(i);
  }
  return 0;
}

// The label of an alternative list "=" + selector + label ...: the first whose selector is
// `selector`, else the last one's.
std::string ChooseAlternative(const std::string& line, char selector, bool bySelector) {
  // The line "=YGOOD=NBAD" splits into "YGOOD" and "NBAD". Selector Y gives GOOD, N gives BAD, and
  // any other letter falls to the last one, BAD.
  std::vector<std::string> alternatives;
  for (std::size_t at = line.find('='); at != std::string::npos;) {
    const std::size_t next = line.find('=', at + 1);
    alternatives.push_back(line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  if (alternatives.empty()) return "";
  if (bySelector) {
    for (const std::string& alternative : alternatives) {
      // The match is exact and the selector comes in upper case, so the letter in the script has
      // to be upper case as well.
      if (!alternative.empty() && alternative[0] == selector) {
        return alternative.substr(1);
      }
    }
  }
  // The last alternative loses its first character too, even when that was not matched: "XNOPHONE"
  // gives NOPHONE.
  const std::string& last = alternatives.back();
  return last.empty() ? "" : last.substr(1);
}

void ChangeLevel(Node& node, const std::string& text, int sign) {
  CallerState& caller = node.cycle.caller;
  const std::string word = TrimBlanks(text).substr(0, TrimBlanks(text).find(' '));
  // Text that does not start like a number, as in "+x", changes no level. A lone sign or point
  // does not count as a number either.
  const bool number = !word.empty() && (std::isdigit(static_cast<unsigned char>(word[0])) ||
                                        ((word[0] == '+' || word[0] == '-' || word[0] == '.') &&
                                         word.size() > 1));
  if (number) {
    ParseLeadingNumber(node, text);
    const Double level = caller.CallerSecurity + sign * node.cycle.ParsedNumber;
    // A result above the script's highest level is dropped, not cut down to it. With highest 10
    // and level 7, "+5" leaves 7 and "+3" gives 10.
    if (level <= caller.ScriptMaxLevel) {
      caller.CallerSecurity = ToInt16(level);
      caller.CallerLogonLevel = caller.CallerSecurity;
      // This mark makes RunQuestionnaire write the level to the caller's record.
      caller.SecurityChanged = true;
    }
  }
  const MessageState& messages = node.cycle.messages;
  // Runs even when the level did not change: in the main message base, the main board's level is
  // brought into step with the current one.
  if (messages.MessageFileName == messages.MainMessageFileName) {
    caller.MainBoardSecurity = caller.CallerSecurity;
  }
}

LinesEnd RunLines(Node& node, Run& run) {
  QuestionnaireScript& script = run.script;
  const int entries = static_cast<int>(script.entries.size()) - 1;
  // Zero means that no question has been asked yet; this decides how choices and unknown labels
  // are handled.
  int lastQuestion = 0;
  bool turbo = false;
  long withoutQuestion = 0;
  for (int i = 2; i <= entries;) {
    // Checked before each line, so a script that loops without asking anything still ends when the
    // caller drops.
    if (CallerGone(node)) return LinesEnd::Gone;
    if (++withoutQuestion > MaxLinesWithoutQuestion) return LinesEnd::NothingSaved;
    // A reference into the table, so no entry may be added or removed during the run. AskQuestion
    // only overwrites an existing slot.
    const std::string& entry = script.entries[static_cast<std::size_t>(i)];
    // An empty line counts as a blank in column 1, which is not a valid kind, so it ends the
    // script as faulty.
    const char kind = entry.empty() ? ' ' : entry[0];
    int next = i + 1;
    std::string jump;
    bool jumping = false;
    switch (kind) {
      case ':':
      case '!':
        break;
      case '*': {
        const std::string text = Prepare(node, entry.substr(1));
        PauseForMore(node, "", false, true, false);
        SendLine(node, text);
        break;
      }
      case '?':
        AskQuestion(node, script, i, turbo);
        if (node.gone()) return LinesEnd::Gone;
        // A "T" line serves just the next question.
        turbo = false;
        lastQuestion = i;
        // Only a stretch of lines without a question counts toward the limit, so a script may
        // return to its questions as often as it likes.
        withoutQuestion = 0;
        break;
      case '=': {
        const std::string line = "=" + Prepare(node, entry.substr(1));
        if (line.size() > 1 && line[1] == '#') {
          // This is the entry directly above, not the last question: the test works on an answer
          // only when the line follows its question. The first character, "!" for an answer, is
          // skipped, and an empty answer passes.
          const std::string& before = script.entries[static_cast<std::size_t>(i - 1)];
          const bool telephone =
              before.size() < 2 || before.find_first_not_of(TelephoneCharacters, 1) == std::string::npos;
          if (telephone) {
            // From "=#PHONE=XNOPHONE" a telephone number takes PHONE, the text between "#" and the
            // next "=". Any other answer takes the last alternative, NOPHONE.
            const std::size_t end = line.find('=', 2);
            jump = line.substr(2, end == std::string::npos ? std::string::npos : end - 2);
          } else {
            jump = ChooseAlternative(line, 0, false);
          }
        } else {
          char selector = 0;
          if (lastQuestion > 0) {
            const std::string& slot = script.entries[static_cast<std::size_t>(lastQuestion) + 1];
            // The answer's last character selects, in upper case: "y" gives Y, but "YES" gives S.
            // A slot without an answer leaves the selector at 0, which falls to the last
            // alternative.
            if (slot.size() > 1) selector = UpperCase(slot.substr(slot.size() - 1))[0];
          }
          jump = ChooseAlternative(line, selector, lastQuestion > 0);
        }
        jumping = true;
        break;
      }
      case '>':
        jump = entry.substr(1);
        jumping = true;
        break;
      case '<': {
        const std::string text = Prepare(node, entry.substr(1));
        std::size_t digits = 0;
        const int variable = LeadingVariable(node, text, digits);
        // One separating character after the number is skipped, so "3 Ann" stores "Ann" in
        // variable 3. A number with nothing behind it empties the variable.
        if (variable > 0) SetVariable(node, variable, text.size() > digits + 1 ? text.substr(digits + 1) : "");
        break;
      }
      case '+':
      case '-':
        ChangeLevel(node, Prepare(node, entry.substr(1)), kind == '+' ? 1 : -1);
        break;
      case 'T':
        Prepare(node, entry.substr(1));
        turbo = true;
        break;
      case 'M':
        TryStartMacro(node, entry.substr(1));
        if (node.gone()) return LinesEnd::Gone;
        break;
      case '&':
        // The chain is only noted here; the remaining lines still run and the answers are saved
        // first. The name is prepared now, with the variables as they stand at this line, and a
        // later "&" line replaces it.
        run.chainedText = entry.substr(1);
        run.chainedName = Prepare(node, run.chainedText);
        break;
      case '@':
        Prepare(node, entry.substr(1));
        return LinesEnd::NothingSaved;
      default:
        SendLine(node, InvalidScriptLineText + std::string(entry.empty() ? "" : entry.substr(0, 1)) +
                           InvalidScriptLineEnd);
        return LinesEnd::NothingSaved;
    }
    if (jumping) {
      const std::string label = LabelName(node, jump);
      const int at = FindLabel(script, label);
      if (at > 0) {
        // The label line itself does nothing, so the run goes on behind it.
        next = at + 1;
      } else {
        SendLine(node, label + " not found!");
        // With an unknown label the caller gets the last question again, and a different answer
        // may lead elsewhere. Before any question there is nothing to return to, so the script
        // ends.
        if (lastQuestion == 0) return LinesEnd::NothingSaved;
        next = lastQuestion;
      }
    }
    if (node.gone()) return LinesEnd::Gone;
    i = next;
  }
  return LinesEnd::Save;
}

// Appends the answers under the append lock; false when they could not be stored.
bool SaveAnswers(Node& node, const QuestionnaireScript& script, bool header) {
  if (!OpenAppendLocked(node, script.answerFile)) {
    SendLine(node, "Fatal Error in script!");
    // The close is also needed when the open failed, to end what OpenAppendLocked began.
    CloseAppendLocked(node);
    return false;
  }
  FileTable& files = NodeFiles(node);
  std::string label;
  int error = 0;
  // After the first failed write the later ones do nothing, so the error kept is the first.
  auto write = [&](const std::string& text) {
    if (error == 0) error = files.Write(WorkFile, text + "\r\n");
  };
  for (std::size_t i = 1; i < script.entries.size() && error == 0; ++i) {
    const std::string& entry = script.entries[i];
    if (i == 1) {
      if (header) write(entry);
    } else if (!entry.empty() && entry[0] == ':') {
      // A label holds until the next one: two questions under it are both saved with its name, and
      // a question before any label gets an empty line.
      label = entry.substr(1);
    } else if (entry.size() > 1 && entry[0] == '!') {
      write(label);
      write(entry.substr(1));
    }
  }
  if (error != 0) SendLine(node, "Unrecoverable failure in script!");
  CloseAppendLocked(node);
  return error == 0;
}

std::string HeaderLine(Node& node) {
  // The clock is read once, so the date and the time cannot fall on two sides of midnight.
  const LocalTime now = node.platform.clock->Now();
  return node.cycle.caller.CallerName + " " + LongDateText(now) + " " + ClockTimeText(now);
}

}  // namespace

bool LoadQuestionnaireScript(Node& node, const std::string& header, QuestionnaireScript& script) {
  FileTable& files = NodeFiles(node);
  std::string level;
  if (files.ReadItem(WorkFile, script.answerFile) != 0) return false;
  if (files.ReadItem(WorkFile, level) != 0) return false;
  level = TrimBlanks(level);
  const std::size_t blank = level.find(' ');
  // The highest level is the number before the blank (the number reader would run the two
  // numbers together).
  script.maxLevel = ToInt16(RoundHalfEven(Val(level.substr(0, blank))));
  // "10 8" gives highest 10 and lowest 8. "10" alone sets no lower limit.
  script.hasLowestLevel = blank != std::string::npos;
  if (script.hasLowestLevel) script.lowestLevel = ToInt16(RoundHalfEven(Val(level.substr(blank + 1))));
  // Entry 0 is a filler that makes the indexes count from 1.
  script.entries.assign(1, "");
  script.entries.push_back(header);
  const bool upperCase = node.cycle.terminal.UpperCaseOnly;
  std::string line;
  // Lines beyond the table are left out without an error, and the load still succeeds.
  while (static_cast<int>(script.entries.size()) - 1 < MaxScriptEntries && !files.Eof(WorkFile) &&
         files.ReadLine(WorkFile, line) == 0) {
    if (!line.empty() && line[0] == ':') line = ":" + UpperCase(TrimBlanks(line.substr(1)));
    if (upperCase) line = UpperCase(line);
    const bool question = !line.empty() && line[0] == '?';
    // A question needs the entry after it for its answer.
    if (question && static_cast<int>(script.entries.size()) - 1 + 2 > MaxScriptEntries) break;
    script.entries.push_back(line);
    if (question) script.entries.push_back("!");
  }
  return true;
}

void RunQuestionnaireScript(Node& node) {
  CallerState& caller = node.cycle.caller;
  TerminalState& t = node.cycle.terminal;
  caller.QuestionnaireAborted = false;
  // Clears what an earlier questionnaire left. It stands before the loop, so the scripts of one
  // chain share their variables. One slot more than the count is needed because slot 0 is not
  // used.
  t.MacroVariables.assign(std::max<std::size_t>(MacroVariableSlots, VariableCount(node) + 1), "");
  std::string name = t.WorkFileName;
  std::string previousAnswerFile;
  for (int link = 0;; ++link) {
    // Reset for each link, so a chained script that cannot be found ends with FALSE, even though
    // the answers of the links before it are already stored.
    node.cycle.CheckResult = FalseValue;
    if (link >= MaxChainedQuestionnaires) return;
    ChooseDisplayFile(node, name, false);
    if (node.cycle.CheckResult != TrueValue) return;
    QuestionnaireScript script;
    const bool loaded = LoadQuestionnaireScript(node, HeaderLine(node), script);
    // Closed before the run, because SaveAnswers uses the same file number.
    NodeFiles(node).Close(WorkFile);
    node.cycle.ErrorCode = 0;
    if (!loaded) {
      caller.QuestionnaireAborted = true;
      return;
    }
    caller.ScriptMaxLevel = script.maxLevel;
    // Compared with the level as it is now, which an earlier script of the chain may have changed.
    if (script.hasLowestLevel && caller.CallerSecurity < script.lowestLevel) {
      SendLine(node, "Higher security needed for questionnaire");
      caller.QuestionnaireAborted = true;
      return;
    }
    Run run{script, {}, {}};
    const LinesEnd end = RunLines(node, run);
    if (end != LinesEnd::Save) {
      // Nothing is stored: the callers log must not say these answers were given.
      caller.QuestionnaireAborted = true;
      return;
    }
    // The header goes in when the answer file differs from the one last saved to, so a chain into
    // one file has a single header. After a failed save the name is not remembered, and the next
    // link writes a header again.
    if (SaveAnswers(node, script, script.answerFile != previousAnswerFile)) {
      previousAnswerFile = script.answerFile;
    } else {
      caller.QuestionnaireAborted = true;
    }
    node.cycle.ErrorCode = 0;
    if (CallerGone(node)) return;
    if (run.chainedText.empty() && run.chainedName.empty()) break;
    if (!SafeChainedName(run.chainedText, run.chainedName)) {
      // A refused name is reported like a script that is not there.
      node.cycle.CheckResult = FalseValue;
      return;
    }
    name = run.chainedName;
    t.WorkFileName = name;
  }
  node.cycle.CheckResult = TrueValue;
  t.WordLimit = 0;
  t.InputWordCount = 0;
}

bool RunQuestionnaire(Node& node, const std::string& name) {
  if (node.gone() || name.empty()) return false;
  CallerState& caller = node.cycle.caller;
  node.cycle.terminal.WorkFileName = name;
  RunQuestionnaireScript(node);
  if (node.cycle.CheckResult != TrueValue) return false;
  if (caller.SecurityChanged) {
    // The sysop's lent privileges never reach the record.
    const int16_t level = caller.SysopPrivilegesLent ? caller.CallerLogonLevel : caller.CallerSecurity;
    if (caller.CallerRecordNumber >= 1) {
      // Changes the one field in the record on disk, so what another node has written to the other
      // fields meanwhile stays.
      PatchCallerRecord(node, [level](Record& record) { record.SetInt16(user_columns::Security, level); });
    }
    // The copy in memory needs the same level, or a later save from it would bring back the old
    // one.
    caller.UserRecordBuffer.SetUserRecSecurity(level);
    if (node.gone()) return false;
    ShowSectionPrompts(node);
    ChooseTransferProtocol(node, 2);
    WarnOfEvent(node);
    node.cycle.ErrorCode = 0;
  }
  if (node.gone()) return false;
  // Set again because the calls above may have changed it.
  node.cycle.CheckResult = TrueValue;
  return true;
}

Entry RunQuestionnaireCommand(Node& node, int16_t) {
  TerminalState& t = node.cycle.terminal;
  SpeakPhrase(node, 13);
  // A second typed word already names the questionnaire, so just that one is run and the menu does
  // not come back.
  const bool single = t.InputWordCount > 1;
  std::string menu = node.config.QuestionnaireMenuFile;
  const MenuOptionSettings settings =
      QuestionnaireMenuOptions(node, "Which questionnaire(s), L)ist ([ENTER] quits)");
  for (;;) {
    bool listed = false;
    if (!FindMenuOption(node, menu, settings, listed)) break;
    if (node.gone()) break;
    // The name and the option word are copied because the run changes WorkFileName when it chains,
    // and the caller's answers go through the same input state before the log line is written.
    const std::string chosen = t.WorkFileName;
    const std::string option = node.cycle.core.CommandWord;
    RunQuestionnaire(node, chosen);
    NodeFiles(node).Close(WorkFile);
    WriteCallersLog(node,
                    option + " questionnaire " +
                        (node.cycle.caller.QuestionnaireAborted ? "aborted" : "answered"),
                    LogKind::Untimed);
    if (single || node.gone()) break;
  }
  return node.gone() ? Entry::NegativeModeDispatch : Entry::CommandLoopTop;
}

}  // namespace morv
