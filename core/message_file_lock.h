// The message-file lock that brackets every change of a shared record of the message file
// (node records, headers, the checkpoint), so that nodes never write over each other.
#pragma once

namespace morv {

struct Node;

// Takes the lock ("LM"). False when the lock service reports the caller gone: ModeWord is
// then negative and the caller returns at once.
bool LockMessageFile(Node& node);
// Releases it ("UM").
void ReleaseMessageFile(Node& node);

}  // namespace morv
