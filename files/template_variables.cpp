#include "files/template_variables.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "core/node.h"
#include "platform/numbers.h"

namespace morv {
namespace {

// The keywords, found by their place in this text of 6-character cells; cell 1 is blank.
constexpr std::string_view KeywordCells = "      BAUD  CBAUD PORT  PORT# PARITYPROTO NODE  FILE  UPDIR ";

// A text grows no further than a string of the original could hold.
constexpr std::size_t MaxTextLength = 32767;

// The leading number of a text as a whole number; none when it is not a number or does not
// fit 16 bits.
bool LeadingNumber(std::string_view text, long long& value) {
  std::size_t from = text.find_first_not_of(' ');
  if (from == std::string_view::npos) {
    value = 0;
    return true;
  }
  text.remove_prefix(from);
  const Double number = Val(text.substr(0, text.find(' ')));
  if (number < -32768.5 || number > 32767.5) return false;
  value = RoundHalfEven(number);
  return true;
}

std::string KeywordValue(Node& node, int cell) {
  const NodeConfig& config = node.config;
  const TerminalState& terminal = node.cycle.terminal;
  const LibraryState& library = node.cycle.library;
  switch (cell) {
    case 2: return node.cycle.core.PortRateText;
    case 3: return terminal.CallerSpeedText;
    case 4: return config.PortName;
    case 5: return config.PortName.size() > 3 ? config.PortName.substr(3) : std::string();
    case 6: {
      const std::size_t comma = terminal.ConnectText.find(',');
      if (comma == std::string::npos || comma + 1 >= terminal.ConnectText.size()) return "";
      return terminal.ConnectText.substr(comma + 1, 1);
    }
    case 7: return library.UsedProtocolCode;
    case 8: return node.cycle.core.commandLine.NodeId;
    case 9:
      if (library.BatchUploadActive && !library.BidirectionalProtocol) return config.UploadPath + "\\";
      if (library.BidirectionalProtocol || library.BatchTransferActive) {
        return "@" + library.BatchDownloadListFile;
      }
      return terminal.WorkFileName;
    case 10: return config.UploadPath;
    default: return "";
  }
}

}  // namespace

void ExpandTemplateVariables(Node& node, std::string& text, bool fixedWidth) {
  const auto& variables = node.cycle.terminal.MacroVariables;
  const long long variableCount =
      std::min<long long>(node.config.MacroVariableCount, static_cast<long long>(variables.size()) - 1);
  std::size_t p = 0;
  while (p < text.size()) {
    const std::size_t open = text.find('[', p);
    if (open == std::string::npos) return;
    const std::size_t close = text.find(']', open);
    if (close == std::string::npos) return;
    const std::string inner = text.substr(open + 1, close - open - 1);

    std::string value;
    std::size_t tokenEnd = close;  // the token's last character
    long long n = 0;
    if (LeadingNumber(inner, n) && n >= 1 && n <= variableCount) {
      if (inner.size() != (n < 10 ? 1u : 2u)) {
        p = open + 1;
        continue;
      }
      value = variables[static_cast<std::size_t>(n)];
      // A part of the variable: "(start:length)" right after the bracket.
      const std::size_t paren = close + 1;
      if (paren < text.size() && text[paren] == '(') {
        const std::size_t shut = text.find(')', paren);
        const std::size_t colon = text.find(':', paren);
        if (shut != std::string::npos && colon != std::string::npos && colon < shut) {
          long long start = 0;
          if (LeadingNumber(std::string_view(text).substr(paren + 1), start) && start >= 1 &&
              start <= static_cast<long long>(value.size())) {
            tokenEnd = shut;
            long long length = 0;
            if (LeadingNumber(std::string_view(text).substr(colon + 1), length) && length >= 1 &&
                length <= static_cast<long long>(value.size())) {
              value = value.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(length));
            }
          }
        }
      }
    } else {
      const std::size_t q = inner.size() < 4 ? std::string_view::npos : KeywordCells.find(inner);
      if (q == std::string_view::npos) {
        p = open + 1;
        continue;
      }
      const std::size_t cell = q / 6 + 1;
      // A match that runs into the next cell is no keyword, and it ends the expansion.
      if ((q + 5) / 6 + 1 != cell) return;
      if (cell == 1) {
        p = close + 1;
        continue;
      }
      value = KeywordValue(node, static_cast<int>(cell));
    }

    // The scan goes on after the inserted value, never into it: a caller's answer "[FILE]"
    // or "[1]" kept in a variable stays as typed.
    const std::size_t tokenLength = tokenEnd - open + 1;
    if (fixedWidth) {
      if (value.size() < tokenLength) value.append(tokenLength - value.size(), ' ');
      const std::size_t written = std::min(value.size(), text.size() - open);
      text.replace(open, written, value.substr(0, written));
      p = open + written;
    } else {
      if (text.size() - tokenLength + value.size() > MaxTextLength) return;
      text.replace(open, tokenLength, value);
      p = open + value.size();
    }
  }
}

}  // namespace morv
