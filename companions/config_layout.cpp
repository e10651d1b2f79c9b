/*
 * Holds the tables that tie each old configuration layout to the positions of the 17.4 layout, and
 * answers lookups on them. The run table is spread once into an array indexed by position, which
 * gives a position's type and line, while the line lookups scan the runs themselves. A version
 * index selects a list of read rows; a row together with a value number leads to a target
 * position, and through it to the type the value is read with. The tables stay constant, so a
 * lookup depends on its arguments alone.
 */
#include "companions/config_layout.h"

namespace morv {
namespace {

constexpr LayoutType S = LayoutType::Text;
constexpr LayoutType I = LayoutType::Integer;
constexpr LayoutType R = LayoutType::Real;

// Consecutive positions of one line that share a type, both ends included. A new line needs a new
// run even when the type goes on, as between 88 and 89, because the line lookups take their
// answers from the run ends.
struct Run {
  int line;
  int first;
  int last;
  LayoutType type;
};

// The 17.4 layout, line by line.
constexpr Run Runs[] = {
    {1, 1, 6, S},       {1, 7, 9, I},       {1, 10, 10, R},     {1, 11, 12, I},
    {1, 13, 13, S},     {1, 14, 18, I},     {1, 19, 25, S},     {1, 26, 31, I},
    {1, 32, 32, S},     {2, 33, 41, S},     {2, 42, 42, I},     {2, 43, 45, S},
    {2, 46, 48, I},     {2, 49, 50, S},     {3, 51, 59, S},     {3, 60, 66, I},
    {3, 67, 67, R},     {3, 68, 68, S},     {4, 69, 71, I},     {4, 72, 72, S},
    {4, 73, 73, I},     {4, 74, 74, S},     {4, 75, 82, I},     {4, 83, 83, S},
    {4, 84, 88, I},     {5, 89, 108, I},    {6, 109, 132, I},   {6, 133, 133, R},
    {6, 134, 135, I},   {6, 136, 136, S},   {6, 137, 138, I},   {6, 139, 140, S},
    {7, 141, 141, I},   {7, 142, 142, S},   {7, 143, 144, I},   {7, 145, 146, S},
    {7, 147, 151, I},   {7, 152, 158, S},   {8, 159, 166, I},   {8, 167, 170, S},
    {8, 171, 173, I},   {8, 174, 177, S},   {9, 178, 181, S},   {9, 182, 183, I},
    {9, 184, 184, S},   {9, 185, 186, I},   {9, 187, 187, S},   {9, 188, 189, I},
    {10, 190, 197, I},  {10, 198, 201, S},  {10, 202, 202, I},  {10, 203, 203, S},
    {10, 204, 219, I},  {10, 220, 220, S},  {10, 221, 222, I},  {10, 223, 228, S},
    {11, 229, 230, S},  {11, 231, 232, I},  {11, 233, 233, S},  {11, 234, 238, I},
    {11, 239, 242, S},  {11, 243, 243, I},  {11, 244, 246, S},  {12, 247, 254, I},
    {12, 255, 255, S},  {12, 256, 259, I},  {12, 260, 264, S},  {12, 265, 272, I},
    {13, 273, 275, I},  {13, 276, 285, S},  {13, 286, 294, I},  {13, 295, 295, S},
    {14, 296, 305, S},  {14, 306, 312, I},  {14, 313, 315, S},
};

std::array<LayoutPosition, NewLayoutPositionCount + 1> BuildLayout() {
  std::array<LayoutPosition, NewLayoutPositionCount + 1> layout{};
  for (const Run& run : Runs) {
    for (int p = run.first; p <= run.last; ++p) layout[p] = {run.type, run.line};
  }
  return layout;
}

constexpr ReadKind P = ReadKind::Position;
constexpr ReadKind DropS = ReadKind::DropText;
constexpr ReadKind DropI = ReadKind::DropInteger;
constexpr ReadKind Flag = ReadKind::OldSpeedFlag;
constexpr ReadKind Ansi = ReadKind::OldLocalAnsi;

// A row's values keep their distance from its first one: {23, 50, P, 25} sends value 23 to
// position 25 and value 50 to 52. Rows follow the old file's order, so targets may jump back, as
// with value 97 to position 131 and value 98 to 129.
const std::vector<ReadRow> Map141D = {
    {1, 22, P, 2},      {23, 50, P, 25},
    // Nine texts of which the 3rd, 4th, 7th and 9th are kept.
    {51, 52, DropS, 0}, {53, 54, P, 53},    {55, 56, DropS, 0}, {57, 57, P, 55},
    {58, 58, DropS, 0}, {59, 59, P, 56},    {60, 91, P, 57},    {92, 96, P, 90},
    {97, 97, P, 131},   {98, 98, P, 129},   {99, 101, P, 95},   {102, 102, P, 122},
    {103, 104, P, 98},  {105, 105, P, 102}, {106, 107, P, 100}, {108, 110, P, 103},
    {111, 111, P, 132}, {112, 112, P, 130}, {113, 113, DropS, 0}, {114, 116, P, 108},
    {117, 117, DropI, 0}, {118, 119, P, 111}, {120, 120, DropI, 0}, {121, 122, P, 114},
    {123, 124, DropI, 0}, {125, 125, P, 117}, {126, 126, P, 127}, {127, 128, P, 120},
    {129, 130, DropI, 0}, {131, 131, P, 123}, {132, 132, DropI, 0}, {133, 133, P, 124},
    {134, 134, DropI, 0}, {135, 136, P, 125}, {137, 137, P, 118}, {138, 138, P, 128},
    {139, 140, DropI, 0}, {141, 148, P, 133}, {149, 160, DropS, 0}, {161, 169, P, 247},
    {170, 170, Flag, 0}, {171, 171, Ansi, 0}, {172, 186, P, 258},
};

const std::vector<ReadRow> Map151AB = {
    {1, 22, P, 2},       {23, 103, P, 25},    {104, 104, DropS, 0}, {105, 109, P, 108},
    {110, 114, P, 114},  {115, 153, P, 120},  {154, 204, P, 178},   {205, 213, P, 247},
    {214, 214, Flag, 0}, {215, 215, Ansi, 0}, {216, 230, P, 258},
};

const std::vector<ReadRow> Map151C = {
    {1, 105, P, 2},      {106, 106, DropS, 0}, {107, 111, P, 108}, {112, 116, P, 114},
    {117, 225, P, 120},  {226, 234, P, 247},   {235, 235, Flag, 0}, {236, 236, Ansi, 0},
    {237, 251, P, 258},
};

// Value 1 lands on position 2 and value 294 on 295, so position 1 and positions 296 to 315 get
// nothing from the old file.
const std::vector<ReadRow> Map161A = {{1, 294, P, 2}};

const std::vector<ReadRow> Map17 = {{1, 315, P, 1}};

}  // namespace

const std::array<LayoutPosition, NewLayoutPositionCount + 1>& NewLayout() {
  static const auto layout = BuildLayout();
  return layout;
}

// Depends on the runs standing in ascending order, so that the first match holds the line's lowest
// position. A line outside 1-14 gives 0.
int FirstPositionOfLine(int line) {
  for (const Run& run : Runs) {
    if (run.line == line) return run.first;
  }
  return 0;
}

int LastPositionOfLine(int line) {
  int last = 0;
  for (const Run& run : Runs) {
    // Later runs of the same line overwrite earlier ones, which leaves the end of the last.
    if (run.line == line) last = run.last;
  }
  return last;
}

std::string VersionName(int versionIndex) {
  if (versionIndex < 1 || versionIndex > VersionCount) return {};
  // Entry 12 starts at offset 66, so its name is the five characters from 67, "17.3 " with the
  // closing blank kept.
  return std::string(VersionList.substr(static_cast<std::size_t>(versionIndex - 1) * 6 + 1, 5));
}

const std::vector<ReadRow>& ReadMap(int versionIndex) {
  switch (versionIndex) {
    case 1: return Map141D;
    case 2:
    case 3: return Map151AB;
    case 4: return Map151C;
    case 5: return Map161A;
    // Indexes 6 to 15 share the one-to-one map; an index out of range gets it too.
    default: return Map17;
  }
}

// Correct only while the last row of a map also holds the highest value number.
int ReadMapValueCount(int versionIndex) { return ReadMap(versionIndex).back().lastValue; }

// The position must be 1-315, since it indexes the layout array directly.
LayoutType ReadTypeOfPosition(int position) {
  switch (position) {
    case 45:
    case 198:
    case 199: return LayoutType::Integer;
    case 221:
    case 222: return LayoutType::Text;
  }
  return NewLayout()[position].type;
}

LayoutType ReadType(const ReadRow& row, int value) {
  switch (row.kind) {
    // In the 14.1D map value 43 falls in {23, 50, P, 25}, giving 25 + 43 - 23 = 45, which is read
    // as an integer although 17.4 holds a text there.
    case ReadKind::Position: return ReadTypeOfPosition(row.firstPosition + value - row.firstValue);
    case ReadKind::DropText: return LayoutType::Text;
    default: return LayoutType::Integer;
  }
}

}  // namespace morv
