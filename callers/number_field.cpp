/*
 * Loops over prompt, answer and range check until a number fits the question's bounds or the
 * caller quits or is gone. The result is only returned and left in ParsedNumber; the question's
 * current value is not changed.
 */
#include "callers/number_field.h"

#include "callers/logon_checks.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {

std::optional<int> EditNumberField(Node& node, const NumberFieldQuestion& q) {
  TerminalState& t = node.cycle.terminal;
  const int shift = q.shifted ? 1 : 0;
  for (;;) {
    if (node.gone()) return std::nullopt;
    // Words still waiting from an earlier input line answer the question, so its text is skipped.
    const bool stacked = t.WordLimit > t.WordIndex;
    if (!stacked) {
      std::string head = q.show ? "Change " + q.label + " from " + IntegerText(q.current) + " to ("
                                : q.label + " (";
      head += IntegerText(q.lowest + shift) + " -" + IntegerText(q.highest + shift);
      SendLineWithEnds(node, head, 0);
      if (node.gone()) return std::nullopt;
    }
    node.cycle.OutputLine = ", [Q]uit)";
    GetNextAnswer(node);
    std::string answer = node.gone() ? std::string() : UpperCase(TrimBlanks(CurrentAnswer(node)));
    if (const std::size_t blank = answer.find(' '); blank != std::string::npos) answer.resize(blank);
    // A word beginning with Q is no number: it quits like "Q" itself.
    if (node.gone() || answer.empty() || answer[0] == 'Q') {
      t.InputWordCount = 0;
      if (q.show && !node.gone()) SendLine(node, "Unchanged");
      return std::nullopt;
    }
    ParseLeadingNumber(node, answer);
    // Undoes the shift: with bounds 0 to 9 the prompt offers 1 to 10, and a typed 10 becomes 9.
    const Double value = node.cycle.ParsedNumber - shift;
    node.cycle.ParsedNumber = value;
    // Compared as a Double, so an oversized entry is refused before the conversion to int.
    if (value < q.lowest || value > q.highest) {
      // Drops the remaining stacked words, so the next round asks aloud.
      t.WordLimit = 0;
      SendLine(node, "Min " + IntegerText(q.lowest) + ", Max " + IntegerText(q.highest));
      continue;
    }
    const int number = ToInteger<int>(value);
    if (q.show) SendLine(node, "Set to " + IntegerText(number));
    return number;
  }
}

}  // namespace morv
