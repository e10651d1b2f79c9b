/*
 * Turns a node's command tail into a set of values, working on an upper-cased copy that shrinks as
 * its parts are recognised. The switches are cut off first, then the words DEBUG and LOCAL are
 * taken out, and what remains yields the node number and configuration name. The order matters,
 * since the number and name are read by position from what the earlier steps left.
 */
#include "core/command_line.h"

#include <algorithm>
#include <vector>

#include "platform/numbers.h"
#include "platform/text.h"

namespace morv {
namespace {

// Position of `word` as a whole blank-separated word, or npos.
size_t FindWord(std::string_view text, std::string_view word) {
  size_t at = 0;
  while ((at = text.find(word, at)) != std::string_view::npos) {
    bool startOk = at == 0 || text[at - 1] == ' ';
    size_t after = at + word.size();
    bool endOk = after == text.size() || text[after] == ' ';
    if (startOk && endOk) return at;
    // Going on by one character still finds a later whole word: in "LOCALS LOCAL" position 0 fails
    // on the "S" and the search ends at 7.
    at += 1;
  }
  return std::string_view::npos;
}

// Removes a whole word; the words only count on their own, so a configuration path such as
// C:\LOCAL\MORV1.DEF does not make the node local.
bool TakeWord(std::string& text, std::string_view word) {
  size_t at = FindWord(text, word);
  if (at == std::string::npos) return false;
  text.erase(at, word.size());
  return true;
}

// The text after `key` up to the next "/" or the end.
std::string NamedValue(const std::string& switches, std::string_view key) {
  size_t at = switches.find(key);
  if (at == std::string::npos) return {};
  size_t from = at + key.size();
  size_t to = switches.find('/', from);
  return switches.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

}  // namespace

bool HasWord(std::string_view text, std::string_view word) {
  return FindWord(text, word) != std::string_view::npos;
}

void ParseCommandLine(std::string_view tail, CommandLineValues& v) {
  std::string rest = UpperCase(std::string(tail));
  rest.erase(0, std::min(rest.size(), rest.find_first_not_of(' ')));
  // Cleared first because the switch code fills only what it finds.
  v.DebugMode = false;
  v.LocalWord = false;
  v.HandedOverMinutesText.clear();
  v.HandedOverSpeedText.clear();
  v.HandedOverConnectText.clear();
  v.CallerSpeedText.clear();

  size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    std::string switches = rest.substr(slash);
    rest.erase(slash);

    bool named = false;
    size_t colon = switches.find(':');
    if (colon != std::string::npos && colon + 1 >= 3) {
      size_t r = switches.find("/R:");
      if (r != std::string::npos) {
        std::string after = switches.substr(r + 3);
        // Searching from 1 steps over the opening "/": "/R:/CONNECT 2400/" gives "CONNECT 2400".
        // Without both slashes all switches are read by position instead.
        size_t close = after.size() > 1 ? after.find('/', 1) : std::string::npos;
        if (!after.empty() && after[0] == '/' && close != std::string::npos) {
          named = true;
          v.HandedOverConnectText = after.substr(1, close - 1);
          v.HandedOverMinutesText = NamedValue(switches, "/T:");
          v.HandedOverSpeedText = NamedValue(switches, "/B:");
          v.CallerSpeedText = NamedValue(switches, "/C:");
        }
      }
    }
    if (!named) {
      // Fields are what follows each "/".
      std::vector<std::string> fields;
      // The text begins with "/", so there is at least one field, an empty one for a lone "/".
      size_t from = 1;
      while (true) {
        size_t to = switches.find('/', from);
        fields.push_back(switches.substr(from, to == std::string::npos ? std::string::npos
                                                                       : to - from));
        if (to == std::string::npos) break;
        from = to + 1;
      }
      v.HandedOverMinutesText = fields[0];
      if (fields.size() >= 2) v.HandedOverSpeedText = fields[1];
      if (fields.size() >= 3) v.HandedOverConnectText = fields[2];
      if (fields.size() > 3) v.CallerSpeedText = NumberText(Val(fields.back()));
    }
  }
  v.HandedOverMinutesText = TrimBlanks(v.HandedOverMinutesText);
  v.HandedOverSpeedText = TrimBlanks(v.HandedOverSpeedText);
  v.HandedOverConnectText = TrimBlanks(v.HandedOverConnectText);
  v.CallerSpeedText = TrimBlanks(v.CallerSpeedText);

  // Taking a word leaves its blanks behind, hence the trim afterwards: "1 LOCAL DEBUG" shrinks to
  // "1".
  v.DebugMode = TakeWord(rest, "DEBUG");
  v.LocalWord = TakeWord(rest, "LOCAL");
  rest = TrimBlanks(rest);

  Double n = RoundHalfEven(Val(rest));
  // The upper limit keeps node + 1 within int16_t. 40000 falls back to node 1 but, with n above 0,
  // still replaces the configuration name; "0" keeps it.
  int node = (n < 1 || n > 32766) ? 1 : ToInteger<int>(n);
  v.NodeRecordNumber = static_cast<int16_t>(node + 1);
  v.NodeText = TrimBlanks(IntegerText(node)).substr(0, 4);
  v.NodeId = v.NodeText;
  v.NodeSuffix = v.NodeText == "1" ? "" : v.NodeText;

  // A name is taken only when the blank is at index 1: "3 C:\BOARD\NODE.DEF" qualifies, while "12
  // A.DEF" gets MORV12.DEF.
  if (rest.size() > 4 && rest[1] == ' ') {
    v.NodeConfigName = TrimBlanks(rest.substr(2));
  } else if (n > 0) {
    v.NodeConfigName = "MORV" + v.NodeText + ".DEF";
  }
  v.NodeOwnConfigName = v.NodeConfigName;
}

}  // namespace morv
