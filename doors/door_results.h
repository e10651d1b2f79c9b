// What a door hands back when it returns: the DOOR.SYS read-back of an "R" door and the pairs
// of the door's result file (a new security level, patches of the caller's record).
#pragma once

namespace morv {

struct Node;

// Applies the door's results to the caller and the caller's record, under the user-block lock;
// nothing unless ResumingSession is TRUE. Afterwards the call's settings and counters are
// taken from the record as the results left it, so the end-of-call save keeps them. The
// result file is deleted once read. True when the caller's record was read (the call's values
// are then the record's).
bool ApplyDoorResultFile(Node& node);

}  // namespace morv
