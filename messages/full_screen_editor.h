// The full-screen message editor for callers whose terminal understands ANSI: 22 lines of
// the message on a 24-row screen, free cursor movement by control keys or cursor keys,
// insert or overwrite typing with word wrap at the right margin, deletes of characters,
// words, lines and blocks, re-flow and justification, import and a new subject.
#pragma once

#include <cstdint>
#include <string>

namespace morv {

struct Node;

// Edits `MessageLines` and returns the outcome (also left in ModeWord): 1 saved (the line
// count set), 2 aborted, -1 the carrier was lost, -2 sleep time-out, or another negative
// value a sysop key left (the caller is forced off; nothing is saved). `subject` comes
// back in upper case.
int16_t RunFullScreenEditor(Node& node, const std::string& addressee, std::string& subject,
                            int protectedLines);

// Word positions: mode 0 the last word start before `column` (else 1); any other mode the
// first word start after it (else one past the text's end). Blanks and the pad byte 250
// separate words.
int FindWrapColumn(const std::string& text, int mode, int column);
// The column of the separator before the text's last word; 1 or less: no place to break.
int FindWrapPoint(const std::string& text);

}  // namespace morv
