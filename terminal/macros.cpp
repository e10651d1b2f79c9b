#include "terminal/macros.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "core/file_helpers.h"
#include "core/node.h"
#include "core/time_accounting.h"
#include "files/template_variables.h"
#include "files/transfer_names.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/display_files.h"
#include "terminal/input.h"
#include "terminal/input_text.h"
#include "terminal/output.h"
#include "terminal/smart_text.h"

namespace morv {

namespace {

constexpr int MacroFile = 6;
constexpr int WorkFile = 2;

enum class MacroCommand {
  ShowText = 1,      // *0
  ShowLine,          // *1
  ShowBlock,         // *B
  TypeFile,          // *F
  Wait,              // WT
  Append,            // >>
  StuffKeys,         // ST
  Select,            // ON
  Case,              // ==
  Chain,             // M!
  End,               // M@
  EchoOn,            // EY
  EchoOff,           // EN
  Comment,           // /*
  TurboKey,          // TK
  Listing,           // <<
  SetVariable,       // :=
  AllowList,         // LV
  NumberRange,       // NV
  TextRange,         // CV
  Location,          // LO
  AbandonUpload,     // AT
};

TerminalState& Term(Node& node) { return node.cycle.terminal; }

const std::string& Marker(Node& node) { return node.cycle.core.SmartTextMarker; }

bool BeginsWith(const std::string& text, const std::string& head) {
  return !head.empty() && text.compare(0, head.size(), head) == 0;
}

// The highest variable number the commands accept: MacroVariableCount, and never past the
// variables there are.
int VariableLimit(Node& node) {
  const int size = static_cast<int>(Term(node).MacroVariables.size()) - 1;
  return std::min<int>(node.config.MacroVariableCount, size);
}

// One line of a macro (or of a file it types): a line that begins with "|" is a comment,
// and a later "|" ends the line (the text before it trimmed). A keystroke line keeps its
// "|": there each stands for Enter. 0, or the error of the read.
int ReadMacroLine(Node& node, int fileNumber, std::string& line, bool keystrokeLines) {
  FileTable& files = NodeFiles(node);
  const std::string stuff = Marker(node) + "ST";
  for (;;) {
    const int error = files.ReadLine(fileNumber, line);
    if (error != 0) return error;
    if (!line.empty() && line[0] == '|') continue;
    if (keystrokeLines && BeginsWith(line, stuff)) return 0;
    const std::size_t bar = line.find('|');
    if (bar != std::string::npos) line = TrimBlanks(line.substr(0, bar));
    return 0;
  }
}

// A macro line's expansion: smart text first, then the template variables. `beforeVariables`
// keeps the line as it stood between the two, where the variable tokens still show.
void ExpandMacroLine(Node& node, std::string& line, std::string* beforeVariables = nullptr) {
  const bool fixedWidth = Term(node).MacroFixedWidth;
  ExpandSmartText(node, line, false, fixedWidth);
  if (beforeVariables != nullptr) *beforeVariables = line;
  ExpandTemplateVariables(node, line, fixedWidth);
}

// True when every macro variable that the text names as a token ("[n]", n 1-99) holds a bare
// name (or nothing): a file name a caller's answer went into reaches no other directory,
// drive or device.
bool VariablesAreBareNames(Node& node, const std::string& text) {
  const TerminalState& t = Term(node);
  const int limit = VariableLimit(node);
  for (std::size_t open = text.find('['); open != std::string::npos;
       open = text.find('[', open + 1)) {
    const std::size_t close = text.find(']', open + 1);
    if (close == std::string::npos) break;
    const std::string inner = text.substr(open + 1, close - open - 1);
    if (inner.empty() || inner.size() > 2 ||
        !std::all_of(inner.begin(), inner.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      continue;
    }
    const int n = std::stoi(inner);
    if ((n < 10) != (inner.size() == 1) || n < 1 || n > limit) continue;
    const std::string& value = t.MacroVariables[n];
    if (!value.empty() && !DosNames::IsBareName(value)) return false;
  }
  return true;
}

// A number text as a caller types one: a sign, digits, a point.
bool LooksNumeric(const std::string& word) {
  std::size_t i = 0;
  if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
  bool digits = false;
  for (; i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])); ++i) digits = true;
  if (i < word.size() && word[i] == '.') {
    for (++i; i < word.size() && std::isdigit(static_cast<unsigned char>(word[i])); ++i) {
      digits = true;
    }
  }
  return digits && i == word.size();
}

// The macro ends as at the end of its file.
void EndMacro(Node& node) {
  TerminalState& t = Term(node);
  t.MacroRunning = false;
  t.MacroEcho = true;
  NodeFiles(node).Close(MacroFile);
}

// "*F", steps 3 and 4: one page of file 2. True when the macro goes on with its next line;
// false when it returns (a page pause, or the caller gone).
bool TypeFilePage(Node& node) {
  TerminalState& t = Term(node);
  FileTable& files = NodeFiles(node);
  int error = 0;
  while (!files.Eof(WorkFile) && (t.NonStopOutput || t.LinesOnPage < t.PageLength) &&
         !node.gone() && !t.OutputStopped) {
    std::string line;
    error = ReadMacroLine(node, WorkFile, line, false);
    if (error != 0) break;
    ExpandMacroLine(node, line);
    node.cycle.OutputLine = line;
    EmitOutputLine(node, OutputMode::NoticeLineEndAfter);
  }
  t.MacroTypingPaused = false;
  if (node.gone()) return false;
  if (error != 0 || files.Eof(WorkFile) || t.OutputStopped) {
    files.Close(WorkFile);
    t.OutputStopped = false;
    return true;
  }
  t.MacroTypingPaused = true;
  ShowContinuePrompt(node);
  return false;
}

// "*F": true when the macro goes on with its next line.
bool StartTypingFile(Node& node, const std::string& name) {
  TerminalState& t = Term(node);
  OpenTextForInput(node, TrimBlanks(name), WorkFile);
  if (node.cycle.CheckResult != TrueValue) return true;
  t.LinesOnPage = 1;
  t.OutputStopped = false;
  t.NonStopOutput = t.NonStopOutput || t.PageLength < 1;
  return TypeFilePage(node);
}

// Reads (and expands) lines up to the one that begins with the marker + "END", handing each
// other line to `take`. False when the file ended first.
template <typename Take>
bool ReadBlock(Node& node, bool expand, Take take) {
  const std::string end = Marker(node) + "END";
  std::string line;
  while (!node.gone()) {
    if (ReadMacroLine(node, MacroFile, line, true) != 0) return false;
    if (expand) ExpandMacroLine(node, line);
    if (BeginsWith(line, end)) return true;
    take(line);
  }
  return false;
}

// ">>": the following lines up to the END line appended to the file under the append lock.
void AppendBlock(Node& node, std::string target, bool nameIsSafe) {
  TerminalState& t = Term(node);
  const std::size_t fixed = target.find(" /FL");
  if (fixed != std::string::npos) {
    t.MacroFixedWidth = true;
    target.erase(fixed, 4);
  }
  target = TrimBlanks(target);
  // A file that cannot be opened was let go of already (lock and file).
  const bool open = nameIsSafe && !target.empty() && OpenAppendLocked(node, target);
  if (!open) {
    if (node.gone()) return;
    t.MacroFixedWidth = false;
    ReadBlock(node, true, [](const std::string&) {});
    return;
  }
  ReadBlock(node, true, [&](const std::string& line) {
    if (node.cycle.ErrorCode == 0) WriteTextLine(node, WorkFile, line, false);
  });
  CloseAppendLocked(node);
  t.MacroFixedWidth = false;
}

// "<<": true when the macro goes on with its next line, false when the listing waits at a
// page end (or the caller is gone).
bool StartListing(Node& node, const std::string& commandLine, bool nameIsSafe) {
  TerminalState& t = Term(node);
  // The command line split as a typed line is, into words of its own: the caller's
  // pending answers stay as they are.
  const std::string savedLine = t.TypedLine;
  const std::vector<std::string> savedWords = t.InputWords;
  const int16_t savedCount = t.InputWordCount, savedMax = t.MaxWords;
  const bool savedNonStop = t.NonStopOutput, savedAutoLogoff = t.AutoLogoffRequested;
  t.TypedLine = commandLine;
  t.InputWordCount = 1;
  t.MaxWords = 1;
  std::fill(t.InputWords.begin(), t.InputWords.end(), std::string());
  // Only the listing's words are looked at: no option word of a caller's line is acted on.
  t.NoContinuousWord = true;
  SplitStackedAnswers(node);
  std::vector<std::string> words(t.InputWords.begin(), t.InputWords.begin() + 7);
  const int wordCount = t.InputWordCount;
  t.TypedLine = savedLine;
  t.InputWords = savedWords;
  t.InputWordCount = savedCount;
  t.MaxWords = savedMax;
  t.NonStopOutput = savedNonStop;
  t.AutoLogoffRequested = savedAutoLogoff;

  // The template, read without expansion.
  std::string templateText;
  ReadBlock(node, false, [&](const std::string& line) {
    if (templateText.size() < static_cast<std::size_t>(MaxLineLength)) {
      templateText += line + "\r\n";
    }
  });
  if (node.gone() || wordCount < 4) return true;
  const std::string name = TrimBlanks(words[2]);
  const bool lineMode = UpperCase(TrimBlanks(words[3])) != "/F";
  const long long count = RoundHalfEven(Val(words[4]));
  const bool fixedWidth = UpperCase(TrimBlanks(words[5])) == "/FL";
  const bool onePerPage = UpperCase(TrimBlanks(words[6])) == "/1";
  if (count < 1 || (!lineMode && count > VariableLimit(node)) || !nameIsSafe || name.empty()) {
    t.MacroTemplate.clear();
    return true;
  }
  OpenFile2ForInput(node, name);
  if (node.cycle.CheckResult != TrueValue) {
    t.MacroTemplate.clear();
    return true;
  }
  t.MacroTemplate = templateText;
  t.MacroListingLineMode = lineMode;
  t.MacroListingCount = static_cast<int16_t>(count);
  t.MacroListingFixedWidth = fixedWidth;
  t.MacroListingOnePerPage = onePerPage;
  ShowPagedLines(node, t.MacroTemplate, lineMode, static_cast<int>(count), fixedWidth, onePerPage);
  return t.MacroTemplate.empty() && !node.gone();
}

bool ContinueListing(Node& node) {
  TerminalState& t = Term(node);
  ShowPagedLines(node, t.MacroTemplate, t.MacroListingLineMode, t.MacroListingCount,
                 t.MacroListingFixedWidth, t.MacroListingOnePerPage);
  return t.MacroTemplate.empty() && !node.gone();
}

// "NV" and "CV": the range from the argument's two words.
void SetAnswerRange(Node& node, const std::string& argument, bool numeric) {
  TerminalState& t = Term(node);
  const std::string text = TrimBlanks(argument);
  const std::size_t blank = text.find(' ');
  if (blank == std::string::npos) return;
  t.AnswerLow = TrimBlanks(text.substr(0, blank));
  t.AnswerHigh = TrimBlanks(text.substr(blank + 1));
  t.AllowedAnswers.clear();
  t.NumericAnswerRange = numeric;
  t.AnswerCheckPending = true;
}

// The first line: the level and the context the macro runs in. True when it may run.
bool MayRun(Node& node, const std::string& firstLine) {
  const std::string line = TrimBlanks(firstLine);
  const std::string word = line.substr(0, line.find(' '));
  const Double level = Val(word);
  if (level > 32767 || level < -32768) return false;
  if (RoundHalfEven(level) > node.cycle.caller.CallerSecurity) return false;
  const std::size_t slash = word.find('/');
  if (slash == std::string::npos) return true;
  std::string context = UpperCase(word.substr(slash + 1));
  const std::string current = UpperCase(node.cycle.core.CommandContext);
  if (!context.empty() && context.back() == '/') {
    context.pop_back();
    return TrimBlanks(current) == context;
  }
  return current.compare(0, context.size(), context) == 0;
}

}  // namespace

bool StartMacro(Node& node, const std::string& name) {
  TerminalState& t = Term(node);
  std::string directory = DosDirectoryPart(name);
  std::string file = DosFileNamePart(name);
  if (file.find('.') == std::string::npos) file += node.config.MacroExtension;
  if (directory.empty()) directory = node.config.MacroDirectory;
  std::string full = directory + file;
  // A device counts as no file here, and no violation either; another system's device names
  // are plain names.
  if (TransferNameShape(file, false, false) != TransferNameKind::Good ||
      !CheckFileNameCharacters(full) || static_cast<int>(full.size()) > MaxMacroPathLength) {
    return false;
  }
  // Looked for before file 6 is touched: a macro not found leaves a running one going.
  ChooseGraphicsVariant(node, full, MacroFile, true);
  if (node.cycle.CheckResult != TrueValue) return false;
  FileTable& files = NodeFiles(node);
  node.cycle.ErrorCode = files.Open(MacroFile, full, FileMode::Input);
  std::string first;
  if (node.cycle.ErrorCode != 0 || ReadMacroLine(node, MacroFile, first, false) != 0 ||
      !MayRun(node, first)) {
    files.Close(MacroFile);
    t.MacroRunning = false;
    return false;
  }
  t.MacroRunning = true;
  t.MacroEcho = true;
  return true;
}

bool TryStartMacro(Node& node, const std::string& name) {
  if (!StartMacro(node, TrimBlanks(name))) return false;
  ReadLineNoPrompt(node);
  return true;
}

bool MacroFileAtEnd(Node& node) {
  FileTable& files = NodeFiles(node);
  return !files.IsOpen(MacroFile) || files.Eof(MacroFile);
}

void RunMacroLines(Node& node) {
  TerminalState& t = Term(node);
  if (node.gone()) return;
  // 1. A page pause answered: the listing or the typing goes on.
  if (!t.MacroTemplate.empty()) {
    if (!ContinueListing(node)) return;
  } else if (t.MacroTypingPaused) {
    if (!TypeFilePage(node)) return;
  }
  const std::string& marker = Marker(node);
  int chains = 0;
  for (;;) {
    if (node.gone()) return;
    // 2.
    std::string line;
    std::string beforeVariables;
    if (ReadMacroLine(node, MacroFile, line, true) != 0) {
      EndMacro(node);
      return;
    }
    ExpandMacroLine(node, line, &beforeVariables);
    // 3. Skipping the cases of a select block that do not apply.
    if (t.MacroSelect > 0 && !t.MacroSelectMatched) {
      if (BeginsWith(line, marker + "==")) {
        t.MacroSelectMatched = line.substr(3) == UpperCase(t.MacroVariables[t.MacroSelect]);
      } else if (BeginsWith(line, marker + "END ON")) {
        t.MacroSelect = 0;
      }
      continue;
    }
    // 4. An answer line.
    if (line.size() < 3 || !BeginsWith(line, marker)) {
      node.cycle.OutputLine = line;
      return;
    }
    // 5. A numbered prompt: the number fills the two characters after the marker.
    const char d1 = line[1], d2 = line[2];
    if (std::isdigit(static_cast<unsigned char>(d1)) &&
        (d2 == ' ' || std::isdigit(static_cast<unsigned char>(d2)))) {
      const int n = (d2 == ' ') ? d1 - '0' : (d1 - '0') * 10 + (d2 - '0');
      if (n >= 1 && n <= VariableLimit(node)) {
        node.cycle.OutputLine = line.substr(3);
        t.AnyKeyPrompt = true;
        t.MacroPromptVariable = static_cast<int16_t>(n);
        t.LinesOnPage = 1;
        t.NonStopOutput = t.PageLength < 1;
        return;
      }
    }
    // 6.
    if (BeginsWith(line, marker + "END ON")) {
      t.MacroSelect = 0;
      continue;
    }
    // 7. A command pair.
    const std::size_t at = std::string_view(MacroCommands).find(line.substr(1, 2));
    if (at == std::string_view::npos) {
      node.cycle.OutputLine = line;
      return;
    }
    const auto command = static_cast<MacroCommand>((static_cast<int>(at) + 2) / 2);
    const std::string argument = line.substr(3);
    // A file name that a caller's answer went into must stay a bare name.
    const bool nameIsSafe =
        VariablesAreBareNames(node, beforeVariables.size() > 3 ? beforeVariables.substr(3) : "");
    switch (command) {
      case MacroCommand::ShowText:
        node.cycle.OutputLine = argument;
        EmitOutputLine(node, OutputMode::NoLineEnd);
        break;
      case MacroCommand::ShowLine:
        PauseForMore(node, "", false, true, true);
        if (node.gone()) return;
        node.cycle.OutputLine = argument;
        EmitOutputLine(node, OutputMode::LineEndAfter);
        break;
      case MacroCommand::ShowBlock:
        ReadBlock(node, true, [&](const std::string& text) {
          node.cycle.OutputLine = text;
          EmitOutputLine(node, OutputMode::LineEndAfter);
        });
        break;
      case MacroCommand::TypeFile:
        if (nameIsSafe && !StartTypingFile(node, argument)) return;
        break;
      case MacroCommand::Wait: {
        // In one-second steps, so that a caller who hangs up is not waited for.
        const std::string word = TrimBlanks(argument);
        if (!LooksNumeric(word.substr(0, word.find(' ')))) break;
        for (Double left = Val(word); left >= 1 && !CallerGone(node); left -= 1) {
          WaitSeconds(node, 1);
        }
        break;
      }
      case MacroCommand::Append:
        AppendBlock(node, argument, nameIsSafe);
        break;
      case MacroCommand::StuffKeys: {
        std::string keys = argument;
        std::replace(keys.begin(), keys.end(), '|', '\r');
        if (t.TypeAhead.size() + keys.size() < static_cast<std::size_t>(MaxLineLength)) {
          t.TypeAhead += keys + "\r";
        }
        break;
      }
      case MacroCommand::Select: {
        const long long n = RoundHalfEven(Val(argument));
        t.MacroSelect = (n >= 1 && n <= VariableLimit(node)) ? static_cast<int16_t>(n) : 0;
        t.MacroSelectMatched = false;
        break;
      }
      case MacroCommand::Case:
        if (t.MacroSelect > 0) {
          t.MacroSelectMatched = argument == UpperCase(t.MacroVariables[t.MacroSelect]);
        }
        break;
      case MacroCommand::Chain: {
        const std::string name = TrimBlanks(argument);
        if (!nameIsSafe) break;
        if (StartMacro(node, name)) {
          if (++chains >= MaxMacroChains) {
            EndMacro(node);
            return;
          }
        } else if (!t.MacroRunning) {
          return;  // found but refused: this macro is over
        }
        break;
      }
      case MacroCommand::End:
        t.MacroRunning = false;
        NodeFiles(node).Close(MacroFile);
        return;
      case MacroCommand::EchoOn:
        t.MacroEcho = true;
        break;
      case MacroCommand::EchoOff:
        t.MacroEcho = false;
        break;
      case MacroCommand::Comment:
        break;
      case MacroCommand::TurboKey:
        t.PromptTurboKey = t.CallerTurboKey ? 1 : 0;
        break;
      case MacroCommand::Listing:
        if (!StartListing(node, line, nameIsSafe)) return;
        break;
      case MacroCommand::SetVariable: {
        const std::string text = TrimBlanks(argument);
        const std::size_t blank = text.find(' ');
        if (blank == std::string::npos) break;
        const long long n = RoundHalfEven(Val(text.substr(0, blank)));
        if (n >= 1 && n <= VariableLimit(node)) t.MacroVariables[n] = text.substr(blank + 1);
        break;
      }
      case MacroCommand::AllowList:
        t.AllowedAnswers = TrimBlanks(argument);
        t.AnswerCheckPending = true;
        break;
      case MacroCommand::NumberRange:
        SetAnswerRange(node, argument, true);
        break;
      case MacroCommand::TextRange:
        SetAnswerRange(node, argument, false);
        break;
      case MacroCommand::Location:
        t.MacroLocation = TrimBlanks(argument);
        break;
      case MacroCommand::AbandonUpload:
        if (node.cycle.core.FileSectionCode > 0) node.cycle.library.UploadAbandoned = true;
        break;
    }
  }
}

void CheckAnswerInRange(Node& node) {
  TerminalState& t = Term(node);
  node.cycle.CheckResult = TrueValue;
  if (!t.AnswerCheckPending) return;
  const std::string answer = UpperCase(t.InputWordCount > 0 ? t.InputWords[1] : std::string());
  bool accepted;
  if (!t.AllowedAnswers.empty()) {
    const std::string separator(1, t.AllowedAnswers[0]);
    accepted = (t.AllowedAnswers + separator).find(separator + answer + separator) !=
               std::string::npos;
  } else if (t.NumericAnswerRange) {
    const std::string text = TrimBlanks(t.TypedLine);
    const std::string word = text.substr(0, text.find(' '));
    ParseLeadingNumber(node, word);
    const Double value = node.cycle.ParsedNumber;
    accepted = LooksNumeric(word) && value >= Val(t.AnswerLow) && value <= Val(t.AnswerHigh);
  } else {
    accepted = t.AnswerLow <= answer && answer <= t.AnswerHigh;
  }
  if (!accepted) {
    node.cycle.CheckResult = FalseValue;
    return;
  }
  t.AllowedAnswers.clear();
  t.AnswerCheckPending = false;
  t.NumericAnswerRange = false;
}

void ShowPagedLines(Node& node, std::string& templateText, bool lineMode, int count,
                    bool fixedWidth, bool onePerPage) {
  TerminalState& t = Term(node);
  FileTable& files = NodeFiles(node);
  for (bool readError = false;;) {
    // 1.
    if (readError || files.Eof(WorkFile) || node.gone() || t.OutputStopped) {
      templateText.clear();
      files.Close(WorkFile);
      return;
    }
    // 2. One record into the variables.
    if (lineMode) {
      std::string line;
      readError = ReadMacroLine(node, WorkFile, line, false) != 0;
      if (readError) continue;
      t.MacroVariables[1] = line;
    } else {
      ReadStringTable(node, WorkFile, t.MacroVariables, std::min(count, VariableLimit(node)), 1);
      readError = node.cycle.ErrorCode != 0;
      if (readError) continue;
    }
    // 3.
    std::string copy = templateText;
    ExpandSmartText(node, copy, true, fixedWidth);
    ExpandTemplateVariables(node, copy, fixedWidth);
    EmitMultiLineText(node, copy);
    if (node.gone()) continue;
    // 4.
    if ((t.PageLength > 0 && t.LinesOnPage >= t.PageLength - 1) || onePerPage) {
      ShowContinuePrompt(node);
      return;
    }
  }
}

}  // namespace morv
