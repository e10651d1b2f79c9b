/*
 * Builds and sends the editor's terminal output while tracking the cursor position, the last
 * colour and the text shown on each row. Moves and texts go through Send, which picks the local or
 * the caller's output path and then sets ModeWord back to 0, so an outcome kept in ModeWord must
 * be stored after the last output. PaintEditorScreen resets the tracked state, after which
 * DrawTitleRows and DrawEditorRows fill the screen again.
 */
#include "messages/editor_screen.h"

#include <algorithm>

#include "core/node.h"
#include "terminal/output.h"

namespace morv {

namespace {

std::string Number(int value) { return std::to_string(std::clamp(value, 0, 99)); }

}  // namespace

std::string BuildCursorMoveSequence(int& row, int& column, int targetRow, int targetColumn) {
  if (targetRow == 0 && targetColumn == 0) return "";
  std::string sequence;
  // Home is tested before the unchanged position, so a move to (1, 1) sends its sequence even when
  // the cursor is already tracked there.
  if (targetRow == 1 && targetColumn == 1) {
    sequence = "\x1b[H";
  } else if (targetRow == row && targetColumn == column) {
    return "";
  } else if (targetColumn == column) {
    // Relative moves carry the distance: row 5 to row 3 in the same column sends 2 and A. From the
    // unknown position (0, 0) a real target matches neither row nor column and gets the absolute
    // form.
    sequence = row > targetRow ? "\x1b[" + Number(row - targetRow) + "A"
                               : "\x1b[" + Number(targetRow - row) + "B";
  } else if (targetRow == row) {
    sequence = targetColumn > column ? "\x1b[" + Number(targetColumn - column) + "C"
                                     : "\x1b[" + Number(column - targetColumn) + "D";
  } else {
    sequence = "\x1b[" + Number(targetRow) + ";" + Number(targetColumn) + "H";
  }
  row = targetRow;
  column = targetColumn;
  return sequence;
}

std::string EditorTitleRow() {
  std::string row = "RERIVI v2.44a";
  // The name padded to 51 columns and the 28 characters of the hint make exactly 79.
  row.resize(51, ' ');
  row += "* Press ESC Twice for Menu *";
  return row;
}

std::string EditorStatusRow(const std::string& addressee, const std::string& subject,
                            bool insertMode) {
  std::string row = "\xCD To: " + addressee + " \xCD Re: " + subject + " \xCD";
  if (row.size() < EditorColumns) row.resize(EditorColumns, '\xCD');
  // The cut to 79 stops a long subject from running over the row, and the fixed length lets the
  // mode word go to offset 73, over any text there.
  row.resize(EditorColumns);
  row.replace(73, 5, insertMode ? " Ins " : " Ovw ");
  return row;
}

void EditorScreen::Send(const std::string& text) {
  if (text.empty() || node_.gone()) return;
  if (node_.cycle.core.LocalSession) {
    SendLineWithEnds(node_, text, 0);
  } else {
    node_.cycle.OutputLine = text;
    EmitOutputLine(node_, OutputMode::NoLineEnd);
  }
  if (!node_.gone()) node_.cycle.ModeWord = 0;
}

void EditorScreen::WriteEditorText(const std::string& text, int colour, bool bold) {
  std::string out;
  const int boldValue = bold ? 1 : 0;
  if (colour == NormalColour) {
    out = node_.cycle.terminal.NormalColor;
  } else if (colour != lastColour_ || boldValue != lastBold_) {
    out = "\x1b[";
    // A 0 resets the colour along with bold, so the colour number has to follow it.
    if (boldValue != lastBold_) out += bold ? "1;" : "0;";
    out += std::to_string(colour) + "m";
  }
  Send(out + text);
  // A sequence inside the text may move the cursor, so the position becomes unknown and the next
  // move does not rely on it.
  if (text.find("\x1b[") != std::string::npos) {
    CursorRow = CursorColumn = 0;
  } else if (CursorRow != 0) {
    CursorColumn += static_cast<int>(text.size());
    if (CursorColumn > 80) CursorRow = CursorColumn = 0;
  }
  lastColour_ = colour;
  lastBold_ = boldValue;
}

void EditorScreen::MoveEditorCursor(int row, int column) {
  Send(BuildCursorMoveSequence(CursorRow, CursorColumn, row, column));
}

void EditorScreen::ClearRowFrom(int row, int column) {
  MoveEditorCursor(row, column);
  Send("\x1b[K");
}

void EditorScreen::PaintEditorScreen() {
  // With empty images the next DrawEditorRows sends each row that holds text.
  for (std::string& row : ScreenImage) row.clear();
  Send("\x1b[2J\x1b[0m");
  RedrawStatusLine(node_);
  Send("\x1b[0m\x1b[3;1H" + node_.cycle.terminal.NormalColor);
  CursorRow = 3;
  CursorColumn = 1;
  // 99 equals no bold value and no drawn colour, so the next coloured text sends its full
  // sequence.
  lastColour_ = lastBold_ = 99;
}

void EditorScreen::DrawTitleRows(int mode, const std::string& addressee,
                                 const std::string& subject, bool insertMode) {
  MoveEditorCursor(1, 1);
  WriteEditorText(EditorTitleRow(), TitleColour, true);
  ScreenImage[1] = EditorTitleRow();
  if (mode != 1) return;
  MoveEditorCursor(2, 1);
  const std::string status = EditorStatusRow(addressee, subject, insertMode);
  WriteEditorText(status, StatusColour, false);
  ScreenImage[2] = status;
}

void EditorScreen::DrawEditorRows(const std::array<std::string, EditorLineSlots + 1>& lines,
                                  int topLine, int maxLines, int row, int column) {
  for (int r = 3; r <= EditorRows; ++r) {
    const int line = topLine + r - 3;
    std::string& image = ScreenImage[r];
    if (line == maxLines + 1) {
      ClearRowFrom(r, 1);
      WriteEditorText(EndOfMessageText, EndMarkColour, false);
      image = "\x1a";  // equals no line: a line shown here later is drawn
    } else if (line > maxLines + 1 || line > EditorLineSlots) {
      if (!image.empty()) {
        ClearRowFrom(r, 1);
        image.clear();
      }
    } else if (lines[line] != image) {
      const std::string& text = lines[line];
      if (text.find_first_not_of(' ') == std::string::npos) {
        ClearRowFrom(r, 1);
      } else {
        MoveEditorCursor(r, 1);
        WriteEditorText(text, TextColour, true);
        // Clearing after the text removes the tail of a longer line shown here before.
        Send("\x1b[K");
      }
      image = text;
    }
    if (node_.gone()) return;
  }
  MoveEditorCursor(row, column);
}

}  // namespace morv
