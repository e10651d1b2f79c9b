/*
 * Checks line and item reading from two kinds of source: each table case is read once from a whole
 * buffer and once from a source that gives one byte per refill, and both must yield the same list.
 * The other tests mix item and line reads on one text, and cover number values, reads past the end
 * and lines over the length limit.
 */
#include "platform/text_input.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace morv {
namespace {

// Takes the reader by value and reads it to its end, so a temporary can be passed straight in.
std::vector<std::string> AllLines(TextInput in) {
  std::vector<std::string> lines;
  std::string line;
  while (in.ReadLine(line)) lines.push_back(line);
  return lines;
}

std::vector<std::string> AllItems(TextInput in) {
  std::vector<std::string> items;
  std::string item;
  while (in.ReadItem(item)) items.push_back(item);
  return items;
}

// Hands the bytes out one at a time, so that every CR LF pair is split across refills.
TextInput Trickle(std::string bytes) {
  // The position is shared because std::function may copy the lambda; copies then go on from the
  // same place, and the lambda can advance it without being mutable.
  auto pos = std::make_shared<std::size_t>(0);
  return TextInput([bytes, pos](std::string& more) {
    if (*pos >= bytes.size()) return false;
    more.push_back(bytes[(*pos)++]);
    return true;
  });
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(TextInput, LinesEndAtCrLfLfOrCrAndCtrlZEndsTheText) {
  // Only a CR followed by an LF counts as one end: in "a\n\rb" the LF ends "a" and the CR ends an
  // empty line. "ab\x1a" and "cd" are separate literals because c and d are hex digits and would
  // join the escape.
  const std::vector<LineCase> cases = {
      {"crlf", "one\r\ntwo\r\n", {"one", "two"}},
      {"lone lf", "one\ntwo\n", {"one", "two"}},
      {"lone cr", "one\rtwo", {"one", "two"}},
      {"no final end", "one\r\ntwo", {"one", "two"}},
      {"empty lines count", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"lf cr is two ends", "a\n\rb", {"a", "", "b"}},
      {"ctrl-z ends", "one\r\n\x1aignored\r\n", {"one"}},
      {"ctrl-z inside a line", "ab\x1a" "cd", {"ab"}},
      {"empty", "", {}},
      {"only ctrl-z", "\x1a", {}},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(AllLines(TextInput(c.bytes)), c.lines) << c.name;
    EXPECT_EQ(AllLines(Trickle(c.bytes)), c.lines) << c.name << " (trickled)";
  }
}

struct ItemCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> items;
};

TEST(TextInput, ItemsFollowTheCommaSeparatedRules) {
  // In "a,,b\r\n,\r\n" the second line holds two empty items, one closed by its comma and one by
  // its line end, which makes five in all.
  const std::vector<ItemCase> cases = {
      {"plain", "a,b,c\r\n", {"a", "b", "c"}},
      {"line ends separate", "a\r\nb\r\n", {"a", "b"}},
      {"leading blanks skipped, trailing trimmed", "  a b  ,  c  \r\n", {"a b", "c"}},
      {"quoted keeps commas and blanks", "\" x, y \",z\r\n", {" x, y ", "z"}},
      {"text after the closing quote dropped", "\"ab\"cd,e\r\n", {"ab", "e"}},
      {"unclosed quote ends at the line end", "\"ab,c\r\nd\r\n", {"ab,c", "d"}},
      {"empty values keep their places", "a,,b\r\n,\r\n", {"a", "", "b", "", ""}},
      {"empty line is an empty item", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"lf only", "a,b\nc\n", {"a", "b", "c"}},
      {"ctrl-z ends", "a,b\x1a,c", {"a", "b"}},
      {"no final end", "a,b", {"a", "b"}},
  };
  for (const ItemCase& c : cases) {
    EXPECT_EQ(AllItems(TextInput(c.bytes)), c.items) << c.name;
    EXPECT_EQ(AllItems(Trickle(c.bytes)), c.items) << c.name << " (trickled)";
  }
}

TEST(TextInput, AnItemEndingAtACommaLeavesTheRestOfItsLineForReadLine) {
  TextInput in("0012,DISK12,Games and more\r\n0013,DISK13\r\nUtilities\r\n");
  std::string number, path, description;
  ASSERT_TRUE(in.ReadItem(number));
  ASSERT_TRUE(in.ReadItem(path));
  // The path ended at a comma, so the rest of the same line is still there to read.
  ASSERT_TRUE(in.ReadLine(description));
  EXPECT_EQ(number, "0012");
  EXPECT_EQ(path, "DISK12");
  EXPECT_EQ(description, "Games and more");
  ASSERT_TRUE(in.ReadItem(number));
  ASSERT_TRUE(in.ReadItem(path));
  // Here the path ended at the line end, which ReadItem took with it, so ReadLine returns the
  // whole next line.
  ASSERT_TRUE(in.ReadLine(description));
  EXPECT_EQ(path, "DISK13");
  EXPECT_EQ(description, "Utilities");
  EXPECT_TRUE(in.AtEnd());
}

TEST(TextInput, NumbersAreTheValueOfTheItem) {
  TextInput in(" 12, -3.5,abc,\r\n7");
  std::vector<double> values;
  // 99 is none of the expected values, so a read that succeeded without setting the value would
  // show.
  double value = 99;
  while (in.ReadNumber(value)) values.push_back(value);
  // "abc" gives the first 0; the second comes from the empty item between the last comma and the
  // line end.
  EXPECT_EQ(values, (std::vector<double>{12, -3.5, 0, 0, 7}));
}

TEST(TextInput, AtEndAndPastEnd) {
  TextInput in("x\r\n");
  EXPECT_FALSE(in.AtEnd());
  std::string line = "kept";
  ASSERT_TRUE(in.ReadLine(line));
  EXPECT_TRUE(in.AtEnd());
  EXPECT_FALSE(in.ReadLine(line));
  EXPECT_FALSE(in.ReadItem(line));
  // Both failed reads must leave the string as the last good read set it.
  EXPECT_EQ(line, "x");
}

TEST(TextInput, OverlongLinesAreCutIntoPieces) {
  const std::string big(TextInput::MaxLength + 10, 'a');
  const auto lines = AllLines(TextInput(big + "\r\nb\r\n"));
  ASSERT_EQ(lines.size(), 3u);
  // The first piece stops at the limit without meeting a line end, so the ten bytes left over come
  // out as a line of their own, and "b" still follows whole.
  EXPECT_EQ(lines[0].size(), TextInput::MaxLength);
  EXPECT_EQ(lines[1], std::string(10, 'a'));
  EXPECT_EQ(lines[2], "b");
}

}  // namespace
}  // namespace morv
