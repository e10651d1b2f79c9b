// Security levels and violations: a caller asking for something above the level, the
// automatic lock-out after too many violations, the level written into the caller's record,
// and the dropped-carrier count.
#pragma once

#include <cstdint>

namespace morv {

struct Node;

// Called with `ViolationText` set whenever a check of the caller's level fails: the help
// file (or "Sorry, ..."), the callers-log line, the count; past `MaxViolations` (not 0) a
// caller with a record is locked out (`LockOutPending`, level -32767, the message in
// `OutputLine`). The caller of this then calls WriteCallerSecurity and refuses with reason 5.
void RecordSecurityViolation(Node& node);

// Sends the pending line, sets reason 5 and stores `CallerSecurity` in the caller's record
// on disk: read again under the user-block lock, only the level changed, written back.
void WriteCallerSecurity(Node& node);

// Once when the carrier drops during a call (not when the caller left through a door):
// without a dropped-carrier limit in the caller's password-file entry the count grows, and
// with it the count the end-of-call save writes (as the smaller of it and 255: one byte).
void CountDroppedCarrier(Node& node);

}  // namespace morv
