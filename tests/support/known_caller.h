// A caller of the board placed in a copy of the sample's user file, in the slot where the
// logon's look-up finds him: the known caller the end-to-end calls log on as.
#pragma once

#include <cstdint>

#include "callers/user_record.h"
#include "tests/support/scratch_dir.h"

namespace morv {

// JOHN SMITH, password SECRET, level 20, five calls, expert, line feeds on, from HOMETOWN, last
// on 12-31-25 09:00, every counter at 0.
UserRecord KnownCaller();
// Writes the record into the directory's USERS at its name's hash slot; returns the slot.
int16_t PlaceInUserFile(const ScratchDir& dir, const UserRecord& record);

}  // namespace morv
