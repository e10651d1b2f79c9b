// Door state of one call cycle: the door record taken last.
#pragma once

#include <cstdint>
#include <string>

namespace morv {

struct DoorState {
  // The door's name (its program's name part); also kept across an exit to the door.
  std::string CurrentDoorName;
  // The rest stays as the last door record found left it: a door without a record changes
  // only the name.
  std::string DoorReturnFile;  // text shown after the door
  int16_t DoorTimeLimit = 0;   // minutes; a positive value below the minutes left replaces them
  std::string DropFileType;    // "R" DOOR.SYS read back, "S" DOOR.SYS only, else DINF

  // Back from an exit (doors/door_exit): the upload directory file the call had, and whether
  // it was the file section's default one; for the upload's return half.
  std::string RestoredUploadDirFileName;
  bool RestoredFmsUpload = false;
  // The restore read the caller's record: the call's counters and minutes are the record's.
  bool RestoredRecordLoaded = false;
};

}  // namespace morv
