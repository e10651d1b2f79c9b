// The line editor's text tools. For now: re-flowing lines to a width, keeping quote
// prefixes (the reader's quoting, the editor's replace, imports).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace morv {

// Re-flows `lines` to `width` columns. A line too long gives its last word (after a blank
// at or beyond the minimum break column, about 0.4 of the width) to the next line when that
// line continues the paragraph (no two leading blanks, the same quote prefix), else to a new
// line inserted after it; a line without such a blank is cut before its last column with
// "-". The text never grows past `maxLines` lines: what would is dropped and the result
// says so. Always ends: a blank inside the quote prefix is no break point, and a prefix
// that leaves no room on the line is not carried.
struct RewrapResult {
  bool truncated = false;
};
RewrapResult RewrapLines(int width, std::vector<std::string>& lines, std::size_t maxLines);

// The quote prefix of a line: initials and a run of ">" from column 3, else a run of ">"
// from column 1, with one blank after it; "" when there is none.
std::string QuotePrefix(const std::string& line);

}  // namespace morv
