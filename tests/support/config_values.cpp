/*
 * Rewrites chosen values of a comma and line separated text in one pass, copying everything else
 * through, and applies the same to a file.
 */
#include "tests/support/config_values.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace morv {

std::string SetConfigValues(std::string_view text, const ConfigValues& values) {
  std::string out;
  int position = 1;
  std::size_t i = 0;
  for (;;) {
    const std::size_t start = i;
    bool quoted = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      // Quotes stay part of the value, so a replacement must bring its own. In a,"b,c" followed by
      // a line end and d, position 2 is "b,c" and position 3 is d.
      if (c == '"') quoted = !quoted;
      if (!quoted && (c == ',' || c == '\r' || c == '\n')) break;
    }
    std::string value(text.substr(start, i - start));
    for (const auto& [at, replacement] : values) {
      // There is no break here, so the last of several replacements for one position wins.
      if (at == position) value = replacement;
    }
    out += value;
    if (i >= text.size()) break;
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\r\n";
      i += 2;
    } else {
      out += text[i++];
    }
    if (i >= text.size()) break;  // a final line end closes the last value
    ++position;
  }
  for (const auto& [at, replacement] : values) {
    if (at < 1 || at > position) {
      ADD_FAILURE() << "the configuration has no position " << at << " (it ends at " << position
                    << ")";
    }
  }
  return out;
}

void SetConfigValuesInFile(const std::string& path, const ConfigValues& values) {
  std::string text;
  {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      ADD_FAILURE() << "no configuration file " << path;
      return;
    }
    // Read in binary, as it is written below, so that CR LF pairs survive unchanged.
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << SetConfigValues(text, values);
}

}  // namespace morv
