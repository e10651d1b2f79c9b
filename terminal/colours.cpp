/*
 * Turns configured colour sequences into the strings that output inserts, colours prompts and
 * found text with them, and tests at connect what the caller's terminal can show. ReadColourConfig
 * changes only the node configuration; SetHighlightStrings then copies those values into the
 * terminal state, so a newly read file has no effect until it runs. The two highlighters read that
 * state and edit a line in place. DetectGraphics sets the colour flag and, through
 * SetColourStrings, the mode and letter, but does not fill the strings itself.
 */
#include "terminal/colours.h"

#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/time_accounting.h"
#include "platform/dos_files.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"

namespace morv {

namespace {

constexpr char Esc = '\x1b';
constexpr int WorkFile = 2;
constexpr int CallersLogFile = 4;
constexpr int ColourLines = 23;

// Inserts `before` at a and `after` behind b (0-based, b included); returns the new length
// of the wrapped part.
void Wrap(std::string& line, std::size_t a, std::size_t b, const std::string& before,
          const std::string& after) {
  // The rear insertion comes first; inserting at a first would shift b.
  line.insert(b + 1, after);
  line.insert(a, before);
}

// The configuration is read before the callers log opens at start-up: the line then goes to
// the sysop's screen alone, not into an error about the log.
void ReportColourFile(Node& node, const std::string& text, bool lineEnd) {
  WriteLocalText(node, lineEnd ? text + "\r\n" : text);
  if (NodeFiles(node).IsOpen(CallersLogFile)) WriteCallersLog(node, text, LogKind::Untimed);
}

}  // namespace

void SetHighlightStrings(Node& node, bool colorsOff) {
  TerminalState& t = node.cycle.terminal;
  const NodeConfig& c = node.config;
  t.ColorsOff = colorsOff && !c.ConfiguredEmphasis.empty();
  if (t.ColorsOff) {
    t.EmphasisColor.clear();
    t.NormalColor.clear();
    for (std::string& colour : t.TextColor) colour.clear();
    for (std::string& colour : t.HighlightColor) colour.clear();
    return;
  }
  t.EmphasisColor = c.ConfiguredEmphasis;
  // Slot 0 stays empty so that colours 1-4 are indexed by their own numbers;
  // ExpandHighlightMarkers takes slot 4 for options.
  t.TextColor = {"", c.ConfiguredColor1, c.ConfiguredColor2, c.ConfiguredColor3, c.ConfiguredColor4};
  t.HighlightColor = c.ConfiguredHighlight;
}

void SetColourStrings(Node& node, int16_t mode) {
  TerminalState& t = node.cycle.terminal;
  t.GraphicsMode = mode;
  // RIP outranks the mode: mode 2 gives "R" rather than "C" once RipEnabled is set, so that flag
  // must be set before this call.
  if (t.RipEnabled) {
    t.GraphicsLetter = "R";
  } else {
    t.GraphicsLetter = mode == 1 ? "G" : mode == 2 ? "C" : "";
  }
}

void ReadColourConfig(Node& node) {
  NodeConfig& c = node.config;
  const std::string& name = c.ColorConfigFileName;
  // Cleared ahead of the early returns, so highlights of an earlier read never survive a missing
  // file. Colours 1-4 are not cleared and keep their values until a line replaces them.
  c.ConfiguredHighlight.fill("");
  if (name.empty() || !FileExists(node, name)) {
    node.cycle.ErrorCode = 0;
    ReportColourFile(node, "Color Configuration file " + name + " missing", true);
    return;
  }
  OpenTextFile(node, WorkFile, name, 0);
  if (node.cycle.ErrorCode > 0) {
    ReportColourFile(node, "Color Configuration file " + name + " improper format", true);
    node.cycle.ErrorCode = 0;
    return;
  }
  std::string* const targets[4] = {&c.ConfiguredColor1, &c.ConfiguredColor2, &c.ConfiguredColor3,
                                   &c.ConfiguredColor4};
  for (int i = 0; i < ColourLines; ++i) {
    ReadTextLines(node, WorkFile, 1);
    if (node.cycle.ErrorCode > 0) break;
    // The file holds the sequences without their escape character: "[1;32m" is stored as
    // ESC[1;32m.
    const std::string colour = std::string(1, Esc) + node.cycle.OutputLine;
    if (i < 4) {
      *targets[i] = colour;
    } else {
      c.ConfiguredHighlight[i - 4] = colour;
    }
  }
  NodeFiles(node).Close(WorkFile);
  if (node.cycle.ErrorCode > 0) {
    ReportColourFile(node, "Color Configuration file " + name + " improper format", false);
    node.cycle.ErrorCode = 0;
  }
}

void HighlightSearchText(Node& node, std::string& line, std::string_view search,
                         std::string colourAfter) {
  if (search.empty()) return;
  const TerminalState& t = node.cycle.terminal;
  // Only the copy is upper-cased, so the caller's text keeps its case. The change is ASCII and
  // byte for byte, which makes a position in the copy valid in the line too.
  std::string upper = line;
  for (char& ch : upper) {
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  }
  const std::size_t p = upper.find(search);
  if (p == std::string::npos) return;
  if (colourAfter.empty()) {
    colourAfter = t.NormalColor;
    // Looks back for the last escape before the match. A match at 0 has nothing before it, and p -
    // 1 would wrap around there, hence the separate case.
    const std::size_t esc = line.rfind(Esc, p == 0 ? std::string::npos : p - 1);
    if (p > 0 && esc != std::string::npos && esc < p) {
      // The sequence counts only if its "m" also lies before the match. In ESC[0;32mFILE the
      // escape is at 0 and the "m" at 6, so 7 characters are copied; otherwise NormalColor stays.
      const std::size_t m = line.find('m', esc);
      if (m != std::string::npos && m < p) colourAfter = line.substr(esc, m - esc + 1);
    }
  }
  Wrap(line, p, p + search.size() - 1, t.EmphasisColor, colourAfter);
}

void ExpandHighlightMarkers(Node& node, std::string& line) {
  const TerminalState& t = node.cycle.terminal;
  if (t.ColorsOff) return;
  const std::string& emphasis = t.EmphasisColor;
  const std::string& normal = t.NormalColor;
  const std::string& option = t.TextColor[4];
  // Noted before anything is inserted, because the inserted colours bring escapes of their own.
  const bool hadEsc = line.find(Esc) != std::string::npos;

  // Square brackets, unless an angle-bracket pair leads the way.
  std::size_t a = line.find('<');
  if (a == std::string::npos) {
    std::size_t open = line.find('[');
    std::size_t close = open == std::string::npos ? open : line.find(']', open);
    if (close != std::string::npos) {
      // Moves to the innermost opening bracket: "[[Y]" wraps "[Y]" from index 1. Only the first
      // closed pair is coloured.
      open = line.rfind('[', close);
      Wrap(line, open, close, emphasis, normal);
    }
    if (hadEsc) return;
    a = line.find('<');
  }
  if (a != std::string::npos) {
    const std::size_t b = line.find('>', a);
    if (b != std::string::npos) {
      Wrap(line, a, b, option, normal);
      // The first word and the text up to the pair take their own colours.
      const std::string& word = t.HighlightColor[7];
      // c is the first blank, and it must lie before the pair. Once the word colour stands in
      // front, the pair begins at a + word.size(), which is the limit that d is checked against.
      const std::size_t c = line.find(' ');
      if (c != std::string::npos && c > 0 && c < a) {
        line.insert(0, word);
        const std::size_t d = line.find(' ', c + 1);
        if (d != std::string::npos && d > 0 && d < a + word.size()) {
          line.insert(d + 1, t.HighlightColor[4]);
          line += normal;
        }
      }
      return;
    }
  }
  if (line.find("More") != std::string::npos) {
    line = option + line.substr(0, 4) + normal + line.substr(std::min<std::size_t>(4, line.size()));
  }
  if (line.find("End list.") != std::string::npos) {
    line = option + line.substr(0, 9) + normal + line.substr(std::min<std::size_t>(9, line.size()));
  }

  // Option letters: short upper-case items before ")" or between commas. Positions are
  // 1-based as the rule reads; 0 means none.
  auto findFrom = [&line](char ch, long p) -> long {
    const std::size_t at = line.find(ch, static_cast<std::size_t>(p - 1));
    return at == std::string::npos ? 0 : static_cast<long>(at) + 1;
  };
  long p = 1;
  bool found = false;
  for (;;) {
    const long length = static_cast<long>(line.size());
    if (length < p) break;
    long r = findFrom(')', p);
    const long comma = findFrom(',', p);
    // The nearer of ")" and "," ends the item.
    if (r == 0 || (comma > 0 && comma < r)) r = comma;
    if (r < 1) {
      if (!found) break;
      // Once one option was found, the end of the line closes the last item, as for Q in "Y,N,Q".
      // A line without options is left alone.
      r = length + 1;
    }
    // Walks back to the start of the item. If no separator is met, p stays just behind the
    // previous delimiter, or at the start of the line.
    for (long q = r - 1; q >= 1; --q) {
      const char ch = line[static_cast<std::size_t>(q - 1)];
      if (ch == '\r' || ch == '\n' || ch == ' ' || ch == ',' || ch == '(') {
        p = q + 1;
        break;
      }
    }
    // Items of one or two characters qualify, and a lower-case letter rules them out. An empty
    // item counts as found but gets no colour.
    if (r - p < 3) {
      bool lower = false;
      for (long q = p; q < r; ++q) {
        const char ch = line[static_cast<std::size_t>(q - 1)];
        if (ch >= 'a' && ch <= 'z') lower = true;
      }
      if (!lower && r > p) {
        found = true;
        line.insert(static_cast<std::size_t>(r - 1), normal);
        line.insert(static_cast<std::size_t>(p - 1), option);
        // Moves r along with its delimiter, so the scan resumes behind it. With "{T4}" and "{N}",
        // the first comma of "Y,N,Q" goes from 2 to 9.
        r += static_cast<long>(option.size() + normal.size());
      } else if (!lower) {
        found = true;
      }
    }
    p = r + 1;
  }
}

void DetectGraphics(Node& node) {
  TerminalState& t = node.cycle.terminal;
  const NodeConfig& c = node.config;
  auto noGraphics = [&]() {
    t.ColorsOff = true;
    SetColourStrings(node, 0);
  };
  const int wait = c.GraphicsTestWait;
  if (wait < 1) return noGraphics();
  auto ask = [&](const char* query) {
    // Earlier input is drained first, so it can't pass for the answer to this query.
    ReadPendingInput(node);
    SendToCaller(node, query);
    WaitSeconds(node, wait);
    EraseCallerLine(node, 5);
    std::string answer = ReadPendingInput(node);
    EraseCallerLine(node, 5);
    return answer;
  };
  if (node.cycle.core.LocalSession) {
    // The local screen gets no cursor query; the configuration answers for it.
    if (c.LocalScreenAnsi == 0) return noGraphics();
  } else {
    SendLine(node, GraphicsTestText);
    SendLineEnds(node, 1);
    if (node.gone()) return;
    const std::string answer = ask(CursorReportRequest);
    if (node.gone()) return;
    // A report is ESC [ row ; column R, and its R within the first eight characters.
    const std::size_t start = answer.find("\x1b[");
    const std::size_t r = start == std::string::npos ? start : answer.find('R', start);
    // The index counts from the start of the answer, not from the escape: ESC[12;40R has its R at
    // 7 and passes, while two stray characters in front move it to 9 and fail.
    if (r == std::string::npos || r >= 8) return noGraphics();
  }
  const std::string answer = ask(RipQuery);
  if (node.gone()) return;
  if (answer.find("RIPSCRIP") != std::string::npos) {
    SendLine(node, "RIP detected!");
    // Must precede SetColourStrings, which then picks "R" instead of "C".
    t.RipEnabled = true;
  } else {
    SendLine(node, "ANSI detected!");
  }
  SetColourStrings(node, 2);
  t.ColorsOff = false;
  t.GraphicsDetected = true;
}

}  // namespace morv
