/*
 * File 2 serves two uses here: a list read item by item into a vector, and appending between
 * taking and releasing the append lock.
 */
#include "terminal/input_text.h"

#include "core/file_helpers.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "core/shared_steps.h"
#include "platform/dos_files.h"

namespace morv {

void OpenFile2ForInput(Node& node, const std::string& name) { OpenTextForInput(node, name, 2); }

bool ReadArrayFromFile2(Node& node, std::vector<std::string>& items) {
  items.clear();
  FileTable& files = NodeFiles(node);
  std::string item;
  // Reaching kMaxFileItems ends the loop as end of file does: the result is true and later items
  // stay unread.
  while (static_cast<int>(items.size()) < kMaxFileItems && !files.Eof(2)) {
    node.cycle.ErrorCode = files.ReadItem(2, item);
    if (node.cycle.ErrorCode != 0) return false;
    items.push_back(item);
  }
  return true;
}

bool OpenAppendLocked(Node& node, const std::string& name) {
  node.cycle.core.AppendLockTarget = name;
  if (!NodeLockAction(node, LockAction::LockAppend)) return false;
  OpenTextFile(node, 2, name, 1);
  if (node.cycle.ErrorCode == 0) return true;
  // The lock is given back here, so only a true result needs CloseAppendLocked.
  NodeLock(node, LockAction::ReleaseAppend);
  return false;
}

void CloseAppendLocked(Node& node) {
  NodeLock(node, LockAction::ReleaseAppend);
  NodeFiles(node).Close(2);
}

}  // namespace morv
