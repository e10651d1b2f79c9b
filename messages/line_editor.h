// The line editor every caller has: lines typed one after another with word wrap at the right
// margin, and the edit menu (abort, import, continue, delete, edit, insert, list, margin,
// subject, save, help). Also the text tools other units share: re-flowing lines to a width
// keeping quote prefixes (the reader's quoting, imports) and the line reader of the
// operator's line chat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morv {

struct Node;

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

// How typing one line ended.
enum class LineReadEnd {
  Line,      // Enter, or the line reached its width
  TimedOut,  // no key for KeyboardTimeout seconds: the line keeps what was typed
  Escape,    // the sysop's Esc at the console
  Gone,      // the caller is gone or must be forced off (ModeWord negative)
};
// Types line `n` (0-based) of `lines`, after the text already in it (a word carried from the
// line before), up to `width` columns. A word the wrap carries goes into line n + 1 (added
// when missing) as its start, unless `mayCarry` is false: the line then stays whole.
LineReadEnd ReadMessageLine(Node& node, std::vector<std::string>& lines, std::size_t n, int width,
                            bool mayCarry = true);

// What the message entry tells the editor about the text it edits.
struct EditorTarget {
  std::string work = "message";  // "message" or "comment", in the editor's texts
  bool description = false;      // an upload description: numbers shown one higher
  bool forward = false;          // a forwarded message: the list shows its heading
  bool reply = false;
  std::string receiver;          // for the list heading
  std::string subject;
  int protectedLines = 0;        // leading lines the caller may not change
  // The menu's R: the subject question of the entry. Returns an exit code (0 to go on).
  std::function<int16_t()> reviseSubject;
};

// How the editor was left.
enum class EditorEnd { Save, Abort, Exit };
struct EditorResult {
  EditorEnd end = EditorEnd::Abort;
  int16_t exitCode = 0;  // with Exit
};

// The entry loop and the edit menu on `MessageLines`: typing first (at the end of the
// text) when `startTyping`, else the menu first. S returns Save, A (answered yes) Abort;
// a lost caller while typing Exit 10, in a line-number question Exit 2, a forced-off
// caller Exit 7.
EditorResult RunLineEditor(Node& node, EditorTarget& target, bool startTyping);

// The right margin question (entry 13 and the menu's M).
int16_t SetRightMargin(Node& node);

// The search-and-replace dialogue on line `n` (1-based) of `MessageLines`.
int16_t EditMessageLine(Node& node, int n);

// Appends a text file's lines (asked for; the sysop or a local call only), up to `limit`
// lines in all, then re-wraps everything to `width`. Returns the number of lines added, or
// nothing when the caller is gone.
std::optional<int> ImportTextFile(Node& node, int limit, int width, std::vector<std::string>& lines);

// A question answered with a whole line (blanks and ";" kept); nothing when the caller is
// gone. `turbo`: a single key for callers who use TurboKey.
std::optional<std::string> AskWholeLine(Node& node, const std::string& prompt, bool turbo = false);

// The ruler above the typed lines: "[" + (margin - 2) "-" + "]".
std::string EditorRuler(int rightMargin);

}  // namespace morv
