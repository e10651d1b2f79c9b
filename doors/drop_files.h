// The drop files that tell a door who is on line: DOOR.SYS (52 lines, read back after a door
// of type "R") and the node's own DINF file (13 lines).
//
// DOOR.SYS keeps the layout doors read, the caller's password on line 14 included: the file
// is created readable by its owner only and its lines are never logged or shown.
#pragma once

#include <string>

namespace morv {

struct Node;

// "DOOR.SYS" in the node's work path.
std::string DoorSysFileName(const Node& node);
// "DINF" + node + ".DEF" in the current directory.
std::string DoorInfoFileName(const Node& node);
// "DOUT" + node + ".DEF" in the current directory: what the door hands back.
std::string DoorResultFileName(const Node& node);

// Whole minutes left (computed afresh), lowered to DoorTimeLimit when that is a positive
// number below them.
int DoorMinutesLeft(Node& node);

// The files' contents, each line ended by CR LF.
std::string DoorSysText(Node& node);
std::string DoorInfoText(Node& node);

// Writes the drop file DropFileType chooses ("R" or "S": DOOR.SYS, else DINF).
void WriteDoorInfoFile(Node& node);
void WriteDoorSysFile(Node& node);

// After a door of type "R", with the caller's record in the record buffer: the level (line
// 15) and the counters the door may have changed come back into the call and the record.
// A file that is missing, or that ends before the last line read back, gives nothing back.
void ReadDoorSysFile(Node& node);

}  // namespace morv
