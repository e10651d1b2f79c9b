/*
 * Checks the layout tables for gaps and overlaps, by walking lines and read rows with the number
 * expected next, and checks the version list's fixed spacing. A slip in a hand-written row shows
 * up here as a broken sequence or a position filled twice.
 */
#include "companions/config_layout.h"

#include <gtest/gtest.h>

#include <set>

namespace morv {
namespace {

TEST(ConfigLayout, FourteenLinesOfTheirLengths) {
  // The counts add up to 315, so the walk must end at 316.
  const int counts[NewLayoutLineCount] = {32, 18, 18, 20, 20, 32, 18, 19, 12, 39, 18, 26, 23, 20};
  int next = 1;
  for (int line = 1; line <= NewLayoutLineCount; ++line) {
    EXPECT_EQ(FirstPositionOfLine(line), next) << line;
    EXPECT_EQ(LastPositionOfLine(line) - FirstPositionOfLine(line) + 1, counts[line - 1]) << line;
    for (int p = FirstPositionOfLine(line); p <= LastPositionOfLine(line); ++p) {
      EXPECT_EQ(NewLayout()[p].line, line) << p;
    }
    next = LastPositionOfLine(line) + 1;
  }
  EXPECT_EQ(next, NewLayoutPositionCount + 1);
  for (int p : {10, 67, 133}) EXPECT_EQ(NewLayout()[p].type, LayoutType::Real) << p;
}

TEST(ConfigLayout, EveryOldLayoutCoversItsValuesAndFillsEachPositionOnce) {
  // Entry 0 is a filler, so that the version index can be used directly.
  const int counts[VersionCount + 1] = {0,   186, 230, 230, 251, 294, 315, 315,
                                        315, 315, 315, 315, 315, 315, 315, 315};
  for (int version = 1; version <= VersionCount; ++version) {
    int next = 1;
    std::set<int> positions;
    for (const ReadRow& row : ReadMap(version)) {
      EXPECT_EQ(row.firstValue, next) << version;
      next = row.lastValue + 1;
      // Dropped values and the two old flags still count in the sequence but claim no position.
      if (row.kind != ReadKind::Position) continue;
      for (int v = row.firstValue; v <= row.lastValue; ++v) {
        const int p = row.firstPosition + v - row.firstValue;
        EXPECT_TRUE(p >= 1 && p <= NewLayoutPositionCount) << version << " " << v;
        EXPECT_TRUE(positions.insert(p).second) << version << " position " << p;
      }
    }
    EXPECT_EQ(ReadMapValueCount(version), counts[version]) << version;
  }
}

TEST(ConfigLayout, VersionEntries) {
  // Fifteen entries of six characters and the closing blank: 15 * 6 + 1 = 91.
  EXPECT_EQ(VersionList.size(), 91u);
  EXPECT_EQ(VersionName(1), "14.1D");
  EXPECT_EQ(VersionName(12), "17.3 ");
  EXPECT_EQ(VersionName(15), "17.3C");
  // The name is found at offset 73, one past its entry's blank; 73 / 6 + 1 still gives 13.
  EXPECT_EQ(VersionIndexAt(VersionList.find("17.3A")), 13);
}

}  // namespace
}  // namespace morv
