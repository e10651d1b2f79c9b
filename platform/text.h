// Small text helpers shared by the file, menu and command code. Texts are CP437 bytes;
// "blank" means the space byte only, and letters are the ASCII letters only.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morv {

// Removes blanks from both ends.
std::string TrimBlanks(std::string text);

// When the text ends with `c`, removes the whole trailing run of it ("C:\\BBS\\\\" loses
// both backslashes; a text made only of `c` becomes empty).
std::string CutAtLastChar(std::string text, char c);

// Keeps only the bytes whose code lies strictly between `low` and `high`.
std::string StripOutsideRange(std::string text, int low, int high);

// The item numbered by `number` (a number as text, from 1) of a list of items separated by
// CR, upper-cased; no value when the list has no such item. A CR at the very end of the
// list closes the last item and does not start an empty one.
std::optional<std::string> GetListItem(std::string_view number, std::string_view list);

// Upper-cases the letters a to z.
std::string UpperCase(std::string text);

// Upper-cases the text, then lower-cases every letter that follows a non-blank byte:
// "o'brien-SMITH" -> "O'brien-smith", "mary ann" -> "Mary Ann".
std::string ProperCase(std::string text);

// The bytes of the text in ascending code order.
std::string SortLetters(std::string text);

// "Off" for 0, "On" for any other flag.
std::string OffOnText(int flag);

}  // namespace morv
