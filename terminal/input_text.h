// Small text and file routines that live with the line input: list search, character sets,
// word ends, replacement and highlighting spans, and the locked append file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morv {

struct Node;

// Index (1..n) of the first element of a 1-based list equal to the text upper-cased; 0 when
// none. The text itself is upper-cased.
int FindInList(std::string& text, const std::vector<std::string>& list, int n);
// Removes from the text every character that occurs in the set.
void RemoveCharsInSet(std::string& text, std::string_view set);
// First position (1-based) at or after start (never below 1) whose character is not in the
// set; 0 when past the end.
int SkipCharsInSet(std::string_view text, int start, std::string_view set);
// Position (1-based) of the last character of the word that starts at start: the text before
// the first delimiter at or after start (the text's length when there is none).
int FindWordEnd(std::string_view text, int start, std::string_view delimiters);
// Position (1-based, 0 when none) of the last occurrence of the pattern, and how many there
// are.
void FindLastOccurrence(std::string_view text, std::string_view pattern, int& position, int& count);
// Characters of the text, from its second on, that belong to the set.
int CountCharsInSet(std::string_view set, std::string_view text);
// Wraps characters from..to (1-based, inclusive) of the text between two texts.
void ReplaceSpan(std::string& text, int from, int to, std::string_view before, std::string_view after);
// Replaces every occurrence of old by new; with fixedWidth the new text is padded with
// blanks (or cut) to the old length and written over the text in place. The search goes on
// after the inserted text.
void ReplaceAll(std::string& text, std::string_view old, std::string_view replacement, bool fixedWidth);
// Upper-cases element n of a list in place.
void UpcaseArrayElement(std::vector<std::string>& list, int n);
// True when the file specification has a drive or directory part.
bool HasPathPart(std::string_view spec);

// File 2 for the line input's callers: opened for input after an existence check
// (`CheckResult` TRUE when open); its comma-separated items read to the end (at most
// kMaxFileItems), false on a read error.
constexpr int kMaxFileItems = 4096;
void OpenFile2ForInput(Node& node, const std::string& name);
bool ReadArrayFromFile2(Node& node, std::vector<std::string>& items);
// Takes the append lock (node lock action 9) and opens the file named by the shared file
// name as file 2 for appending; false when it cannot (ErrorCode set by the file layer).
bool OpenAppendLocked(Node& node, const std::string& name);
// Releases the append lock (action 10) and closes file 2.
void CloseAppendLocked(Node& node);

}  // namespace morv
