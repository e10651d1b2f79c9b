// Edits a node configuration file by position, as a sysop with an editor would: the values
// are separated by commas and line ends (CR LF counts once), a quoted value keeps its commas,
// and every byte not replaced stays as it was.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morv {

using ConfigValues = std::vector<std::pair<int, std::string>>;  // 1-based position, value

// The configuration text with the values at those positions replaced. A position the text
// does not reach fails the test.
std::string SetConfigValues(std::string_view text, const ConfigValues& values);
// The same, on the file at this host path.
void SetConfigValuesInFile(const std::string& path, const ConfigValues& values);

}  // namespace morv
