#include "core/message_file_lock.h"

#include "core/node.h"

namespace morv {

// These two are the only places the message file's users reach the node lock: they become
// the lock unit's actions 3 and 4 when it is in.
bool LockMessageFile(Node& node) { return !node.gone(); }

void ReleaseMessageFile(Node&) {}

}  // namespace morv
