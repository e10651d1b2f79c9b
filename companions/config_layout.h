// The node configuration layouts the converter knows: the 17.4 layout it writes (315
// positions on 14 lines, each a text, a 16-bit integer or a single real) and, for each of the
// fifteen older layouts it reads, where each value of the old file goes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

enum class LayoutType : uint8_t { Text, Integer, Real };

constexpr int NewLayoutPositionCount = 315;
constexpr int NewLayoutLineCount = 14;

struct LayoutPosition {
  LayoutType type = LayoutType::Text;
  int line = 0;  // 1-14
};

// Entry n is position n (entry 0 is unused).
const std::array<LayoutPosition, NewLayoutPositionCount + 1>& NewLayout();
// First and last position of a line of the 17.4 layout.
int FirstPositionOfLine(int line);
int LastPositionOfLine(int line);

// Fifteen entries of six characters (a blank and the version filled out to five), and a
// closing blank; an entry's number is its VersionIndex (1 = 14.1D ... 15 = 17.3C).
constexpr std::string_view VersionList =
    " 14.1D 15.1A 15.1B 15.1C 16.1A 17.1A 17.1B 17.1C 17.1D 17.2A 17.2B 17.3  17.3A 17.3B 17.3C ";
constexpr int VersionCount = 15;
// The entry in which a match that begins at 0-based offset `offset` of VersionList begins.
constexpr int VersionIndexAt(std::size_t offset) { return static_cast<int>(offset / 6) + 1; }
// The five characters of an entry after its blank ("17.3 " for 12).
std::string VersionName(int versionIndex);

// What one run of values of an old file becomes.
enum class ReadKind : uint8_t {
  Position,      // values go to consecutive positions from `firstPosition`
  DropText,      // texts the 17.4 layout has no place for
  DropInteger,   // integers the 17.4 layout has no place for
  OldSpeedFlag,  // layouts before 16.1A: 0 no speed limit, -1 every caller, else new callers
  OldLocalAnsi,  // layouts before 16.1A: the value that becomes position 290
};

struct ReadRow {
  int firstValue = 0;  // 1-based numbers of values in the old file
  int lastValue = 0;
  ReadKind kind = ReadKind::Position;
  int firstPosition = 0;
};

// The rows of the layout of a VersionIndex, in file order, covering every value.
const std::vector<ReadRow>& ReadMap(int versionIndex);
// How many values that layout holds before its download paths.
int ReadMapValueCount(int versionIndex);
// The type a value is read with: its target position's, except the positions whose type
// changed in 17.4 (45, 198 and 199 were integers, 221 and 222 texts).
LayoutType ReadType(const ReadRow& row, int value);
LayoutType ReadTypeOfPosition(int position);

}  // namespace morv
