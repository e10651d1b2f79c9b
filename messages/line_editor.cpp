#include "messages/line_editor.h"

#include <algorithm>
#include <cmath>

namespace morv {

namespace {

void TrimRight(std::string& text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
}

// The prefix without its blank: what two lines must share to be one paragraph.
std::string PrefixCore(const std::string& prefix) {
  std::string core = prefix;
  TrimRight(core);
  return core;
}

}  // namespace

std::string QuotePrefix(const std::string& line) {
  std::size_t start = std::string::npos;
  if (line.size() >= 3 && line[2] == '>') start = 2;
  else if (!line.empty() && line[0] == '>') start = 0;
  if (start == std::string::npos) return "";
  std::size_t end = start;
  while (end < line.size() && line[end] == '>') ++end;
  if (end < line.size() && line[end] == ' ') ++end;
  return line.substr(0, end);
}

RewrapResult RewrapLines(int width, std::vector<std::string>& lines, std::size_t maxLines) {
  RewrapResult result;
  if (width < 2) return result;
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t minimumBreak =
      static_cast<std::size_t>(std::lround(0.4 * width + 1.0));  // 1-based column
  if (lines.size() > maxLines) {
    lines.resize(maxLines);
    result.truncated = true;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    for (;;) {
      std::string& line = lines[i];
      TrimRight(line);
      if (line.size() <= w) break;
      const std::string prefix = QuotePrefix(line);
      const std::string core = PrefixCore(prefix);
      const bool continues = i + 1 < lines.size() && !lines[i + 1].empty() &&
                             lines[i + 1].rfind("  ", 0) != 0 &&
                             PrefixCore(QuotePrefix(lines[i + 1])) == core;
      std::string carried;
      const std::size_t blank = line.find_last_of(' ');
      if (blank != std::string::npos && blank + 1 >= minimumBreak && blank >= prefix.size()) {
        carried = line.substr(blank + 1);
        line.erase(blank);
      } else {
        carried = line.substr(w - 1);
        line.erase(w - 1);
        line += '-';
      }
      // A prefix that fills the line would come back with every carry: the rest goes on
      // without it.
      const std::string carriedPrefix = prefix.size() + 1 < w - 1 ? prefix : "";
      if (continues) {
        std::string rest = lines[i + 1].substr(QuotePrefix(lines[i + 1]).size());
        lines[i + 1] = carriedPrefix + carried + " " + rest;
      } else if (lines.size() < maxLines) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i) + 1, carriedPrefix + carried);
      } else {
        result.truncated = true;  // no room for another line: the overflow goes
      }
    }
  }
  return result;
}

}  // namespace morv
