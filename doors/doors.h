// Doors: outside programs that take over the caller's line for a while. The sysop lists them
// in the door definition file (configuration position 313), one record of 11 values each:
// name, lowest level, questionnaire, run form ("S" a child of the node, else the exit to a
// batch file), command, password on return, return text, time limit, highest level, (unused),
// drop file type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

struct Node;

// One record of the door definition file, values as written (1-based: fields[1] .. [11]).
struct DoorRecord {
  std::vector<std::string> fields = std::vector<std::string>(12);
  const std::string& operator[](int field) const { return fields[static_cast<std::size_t>(field)]; }
};
constexpr int kDoorRecordFields = 11;

// The first record of the open file 2 whose field 1 is `name` exactly; none at the end of
// the file (a record cut short by the end does not count).
std::optional<DoorRecord> FindDoorRecord(Node& node, std::string_view name);

// Opens the door whose program file is named by CommandWord. With definedDoorsOnly a door
// without a record in the door definition file does not run and nothing is said. A child
// door runs on the caller's line and the call goes on; the exit form leaves the node.
void OpenDoor(Node& node, bool definedDoorsOnly = false);

// The sysop's remote DOS console: a shell on the caller's line, through the exit to a batch
// file (does not return when that exit is there).
void OpenRemoteDosConsole(Node& node);

}  // namespace morv
