// The view command: the caller names archives (several at once, by listing number, or one
// after another), each is found like a download and its listing typed. The listing comes
// from the sysop's viewer batch file (VIEW.BAT, or V + extension + .BAT) when there is one,
// else from the built-in lister (files/archive_lister) for ARC, PAK, ZIP and LZH.
#pragma once

namespace morv {

struct Node;

// Works on the stacked answers after the command word. ModeWord is negative afterwards when
// the caller went; LockOutPending tells the caller of this about a lock-out.
void ViewArchive(Node& node);

}  // namespace morv
