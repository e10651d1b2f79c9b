#include "terminal/input_text.h"

#include <algorithm>

#include "core/file_helpers.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "core/shared_steps.h"
#include "platform/dos_files.h"
#include "platform/text.h"

namespace morv {

int FindInList(std::string& text, const std::vector<std::string>& list, int n) {
  text = UpperCase(text);
  for (int i = 1; i <= n && i < static_cast<int>(list.size()); ++i) {
    if (list[i] == text) return i;
  }
  return 0;
}

void RemoveCharsInSet(std::string& text, std::string_view set) {
  text.erase(std::remove_if(text.begin(), text.end(),
                            [set](char c) { return set.find(c) != std::string_view::npos; }),
             text.end());
}

int SkipCharsInSet(std::string_view text, int start, std::string_view set) {
  for (int i = std::max(start, 1); i <= static_cast<int>(text.size()); ++i) {
    if (set.find(text[i - 1]) == std::string_view::npos) return i;
  }
  return 0;
}

int FindWordEnd(std::string_view text, int start, std::string_view delimiters) {
  start = std::max(start, 1);
  for (int i = start; i <= static_cast<int>(text.size()); ++i) {
    if (delimiters.find(text[i - 1]) != std::string_view::npos) return i - 1;
  }
  return static_cast<int>(text.size());
}

void FindLastOccurrence(std::string_view text, std::string_view pattern, int& position, int& count) {
  position = 0;
  count = 0;
  if (pattern.empty()) return;
  for (std::size_t p = text.find(pattern); p != std::string_view::npos; p = text.find(pattern, p + 1)) {
    ++count;
    position = static_cast<int>(p) + 1;
  }
}

int CountCharsInSet(std::string_view set, std::string_view text) {
  if (text.size() < 2) return 0;
  return static_cast<int>(std::count_if(text.begin() + 1, text.end(), [set](char c) {
    return set.find(c) != std::string_view::npos;
  }));
}

void ReplaceSpan(std::string& text, int from, int to, std::string_view before, std::string_view after) {
  const int length = static_cast<int>(text.size());
  from = std::max(from, 1);
  to = std::min(to, length);
  if (from > to) return;
  text.insert(static_cast<std::size_t>(to), after);
  text.insert(static_cast<std::size_t>(from - 1), before);
}

void ReplaceAll(std::string& text, std::string_view old, std::string_view replacement, bool fixedWidth) {
  if (old.empty()) return;
  std::string fitted(replacement);
  if (fixedWidth) fitted.resize(old.size(), ' ');
  std::size_t p = text.find(old);
  while (p != std::string::npos) {
    text.replace(p, old.size(), fitted);
    p = text.find(old, p + fitted.size());
  }
}

void UpcaseArrayElement(std::vector<std::string>& list, int n) {
  if (n >= 0 && n < static_cast<int>(list.size())) list[n] = UpperCase(list[n]);
}

bool HasPathPart(std::string_view spec) {
  return spec.find_first_of(":\\/") != std::string_view::npos;
}

void OpenFile2ForInput(Node& node, const std::string& name) { OpenTextForInput(node, name, 2); }

bool ReadArrayFromFile2(Node& node, std::vector<std::string>& items) {
  items.clear();
  FileTable& files = NodeFiles(node);
  std::string item;
  while (static_cast<int>(items.size()) < kMaxFileItems && !files.Eof(2)) {
    node.cycle.ErrorCode = files.ReadItem(2, item);
    if (node.cycle.ErrorCode != 0) return false;
    items.push_back(item);
  }
  return true;
}

bool OpenAppendLocked(Node& node, const std::string& name) {
  node.cycle.core.AppendLockTarget = name;
  if (!NodeLockAction(node, lock_action::LockAppend)) return false;
  OpenTextFile(node, 2, name, 1);
  if (node.cycle.ErrorCode == 0) return true;
  NodeLock(node, lock_action::ReleaseAppend);
  return false;
}

void CloseAppendLocked(Node& node) {
  NodeLock(node, lock_action::ReleaseAppend);
  NodeFiles(node).Close(2);
}

}  // namespace morv
