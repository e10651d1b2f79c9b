// The full-screen editor's screen output: it remembers where the terminal's cursor stands
// and which colour was last chosen, builds the shortest cursor sequence for every move,
// sends a colour sequence only on a change, and keeps an image of every row so that a
// redraw sends only the rows whose text changed. Callers are on slow lines: every byte
// saved here is one they do not wait for.
#pragma once

#include <array>
#include <string>

namespace morv {

struct Node;

constexpr int EditorRows = 24;
constexpr int EditorColumns = 79;
constexpr int EditorLineSlots = 99;     // message lines the editor keeps (1-based)
constexpr int NormalColour = 99;        // the caller's normal colour
constexpr int TextColour = 33;          // message text, bold
constexpr int EndMarkColour = 36;
constexpr int TitleColour = 34;         // bold
constexpr int StatusColour = 37;
inline constexpr char EndOfMessageText[] = "[* End of Message *]";

// The cursor sequence from (row, column) to the target; the current position becomes the
// target. (0, 0) is an unknown position; a target of (0, 0) sends nothing.
std::string BuildCursorMoveSequence(int& row, int& column, int targetRow, int targetColumn);

class EditorScreen {
 public:
  explicit EditorScreen(Node& node) : node_(node) {}

  // Writes a text after the colour sequence it needs; the tracked cursor moves on.
  void WriteEditorText(const std::string& text, int colour, bool bold);
  void MoveEditorCursor(int row, int column);
  void ClearRowFrom(int row, int column);
  // Clears the whole screen; the sysop's status line is drawn again.
  void PaintEditorScreen();
  // Row 1 (title), and with mode 1 row 2 (receiver, subject, insert or overwrite).
  void DrawTitleRows(int mode, const std::string& addressee, const std::string& subject,
                     bool insertMode);
  // Rows 3-24 where they differ from the image: row r shows lines[topLine + r - 3]; the line
  // after maxLines is the end mark. The cursor goes back to (row, column) afterwards.
  void DrawEditorRows(const std::array<std::string, EditorLineSlots + 1>& lines, int topLine,
                      int maxLines, int row, int column);

  // What each row (1-24) now shows.
  std::array<std::string, EditorRows + 1> ScreenImage;
  int CursorRow = 0;
  int CursorColumn = 0;

 private:
  void Send(const std::string& text);

  Node& node_;
  int lastColour_ = 99;
  int lastBold_ = 99;
};

// The title row and the status row as drawn.
std::string EditorTitleRow();
std::string EditorStatusRow(const std::string& addressee, const std::string& subject,
                            bool insertMode);

}  // namespace morv
