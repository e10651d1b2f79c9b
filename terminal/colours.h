// Colours and the graphics test: the colour texts every output concatenates (empty for a
// caller without colour), their sources, the graphics letter of display-file variants, the
// highlighting of prompts and found texts, and the terminal test at connect.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

struct Node;

// ColorsOff := colorsOff, unless no emphasis colour is configured; then the colour texts
// are emptied (colour off) or filled from the configuration and the ColorConfigFile.
void SetHighlightStrings(Node& node, bool colorsOff);
// GraphicsMode := mode and the graphics letter for it ("R" while RipEnabled).
void SetColourStrings(Node& node, int16_t mode);
// Reads the ColorConfigFile: colours 1-4 and highlight colours 0-18.
void ReadColourConfig(Node& node);
// Wraps the first occurrence of the (upper-case) search text in the emphasis colour and the
// colour in force there (or colourAfter when it is given).
void HighlightSearchText(Node& node, std::string& line, std::string_view search,
                         std::string colourAfter = "");
// Colours the markers of a prompt or menu line: [brackets], <angle pairs>, More, End list.
// and option letters.
void ExpandHighlightMarkers(Node& node, std::string& line);
// The connect-time terminal test: ANSI by a cursor report, then RIPscrip by its query.
void DetectGraphics(Node& node);

// The texts of the test.
inline constexpr char GraphicsTestText[] = "Testing GRAPHICS, Please Wait...";
inline constexpr char CursorReportRequest[] = "\x1b[6n";
inline constexpr char RipQuery[] = "\x1b[!\b";

}  // namespace morv
