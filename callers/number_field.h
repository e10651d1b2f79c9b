// The number question every editor shares: a value asked within its bounds, "Q" or nothing
// typed leaving it as it was.
#pragma once

#include <optional>
#include <string>

namespace morv {

struct Node;

struct NumberFieldQuestion {
  std::string label;
  int current = 0;
  int lowest = 0;
  int highest = 0;
  bool show = false;     // "Change label from current to (...)", "Set to", "Unchanged"
  bool shifted = false;  // the line editor's extended mode: shown and typed one higher
};

// Asks until a number within the bounds is typed. No value when the caller typed nothing or
// "Q", or is gone (then ModeWord is negative); InputWordCount is 0 in those cases. The value
// is also left in ParsedNumber.
std::optional<int> EditNumberField(Node& node, const NumberFieldQuestion& question);

}  // namespace morv
