/*
 * Small helpers that take a text and return the result as a new one, leaving the caller's text
 * alone. Case changes work on ASCII letters only, so CP437 bytes above 127 pass through them
 * unchanged.
 */
#include "platform/text.h"

#include <utility>

#include "platform/numbers.h"

namespace morv {

std::string TrimBlanks(std::string text) {
  std::size_t first = text.find_first_not_of(' ');
  // An all-blank text must leave here, since substr throws when it starts at npos.
  if (first == std::string::npos) return std::string();
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string CutAtLastChar(std::string text, char c) {
  while (!text.empty() && text.back() == c) text.pop_back();
  return text;
}

std::string StripOutsideRange(std::string text, int low, int high) {
  std::string kept;
  kept.reserve(text.size());
  for (char c : text) {
    // Goes through unsigned char so that bytes from 128 up compare as 128 to 255, not as negative
    // numbers.
    int code = static_cast<unsigned char>(c);
    if (code > low && code < high) kept.push_back(c);
  }
  return kept;
}

std::optional<std::string> GetListItem(std::string_view number, std::string_view list) {
  long long wanted = RoundHalfEven(Val(number));
  if (wanted < 1) return std::nullopt;
  std::size_t start = 0;
  // In "a\rb\r" the second item ends at offset 3 and start becomes 4, the list's size, so the
  // closing CR opens no third item.
  for (long long index = 1; start < list.size(); ++index) {
    std::size_t end = list.find('\r', start);
    if (end == std::string_view::npos) end = list.size();
    if (index == wanted) return UpperCase(std::string(list.substr(start, end - start)));
    start = end + 1;
  }
  return std::nullopt;
}

std::string UpperCase(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

std::string ProperCase(std::string text) {
  text = UpperCase(std::move(text));
  // Starts at 1, so the first byte keeps its upper case.
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i - 1] != ' ' && text[i] >= 'A' && text[i] <= 'Z') {
      text[i] = static_cast<char>(text[i] - 'A' + 'a');
    }
  }
  return text;
}

// The original's shell sort, gap from half the length, halving each pass; for bytes the
// result is simply ascending order, whatever the sort's stability.
std::string SortLetters(std::string text) {
  auto code = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // Five bytes are sorted with gaps 2 and 1; the last pass is a plain insertion sort, which
  // guarantees the order. Texts of one byte or none skip the loop.
  for (std::size_t gap = text.size() / 2; gap > 0; gap /= 2) {
    for (std::size_t i = gap; i < text.size(); ++i) {
      for (std::size_t j = i; j >= gap && code(j - gap) > code(j); j -= gap) {
        std::swap(text[j], text[j - gap]);
      }
    }
  }
  return text;
}

std::string OffOnText(int flag) { return flag == 0 ? "Off" : "On"; }

}  // namespace morv
