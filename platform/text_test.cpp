/*
 * Pins down the edge cases of the string helpers with literal inputs and expected results, without
 * a fixture or shared state. The cases dwell on empty input, runs of one character and bytes above
 * 127, which are negative where plain char is signed. Some literals are split in two because a hex
 * escape would otherwise swallow a following letter that is also a hex digit.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace morv {
namespace {

TEST(TrimBlanks, BothEndsOnlyBlanks) {
  EXPECT_EQ(TrimBlanks("  A B  "), "A B");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(TrimBlanks(""), "");
  // A tab does not count as a blank, so it stays at both ends.
  EXPECT_EQ(TrimBlanks("\tX\t"), "\tX\t");
}

TEST(CutAtLastChar, RemovesTheWholeTrailingRun) {
  EXPECT_EQ(CutAtLastChar("C:\\BBS\\\\", '\\'), "C:\\BBS");
  EXPECT_EQ(CutAtLastChar("C:\\BBS", '\\'), "C:\\BBS");
  EXPECT_EQ(CutAtLastChar("\\\\\\", '\\'), "");
  EXPECT_EQ(CutAtLastChar("", '\\'), "");
  // A leading match stays when another character follows it; the cut is made at the end of the
  // text.
  EXPECT_EQ(CutAtLastChar("\\A", '\\'), "\\A");
}

TEST(StripOutsideRange, KeepsStrictlyBetween) {
  // Both bounds are exclusive: 31, the blank (32), 127 and 0xE3 (227) go here, while bounds of 31
  // and 256 let 227 through.
  EXPECT_EQ(StripOutsideRange("a\x1F" "b \x7F" "c\xE3", 32, 127), "abc");
  EXPECT_EQ(StripOutsideRange("a\xE3" "b", 31, 256), "a\xE3" "b");
}

TEST(GetListItem, NumberedFromOneAndUpperCased) {
  const std::string list = "zmodem\rYmodem\r\rkermit\r";
  EXPECT_EQ(GetListItem("1", list), "ZMODEM");
  EXPECT_EQ(GetListItem(" 2", list), "YMODEM");
  // Two CRs in a row enclose an empty item, which is found; item 5, past the final CR, does not
  // exist.
  EXPECT_EQ(GetListItem("3", list), "");
  EXPECT_EQ(GetListItem("4", list), "KERMIT");
  EXPECT_EQ(GetListItem("5", list), std::nullopt);
  EXPECT_EQ(GetListItem("0", list), std::nullopt);
  EXPECT_EQ(GetListItem("-1", list), std::nullopt);
  EXPECT_EQ(GetListItem("X", list), std::nullopt);
  EXPECT_EQ(GetListItem("2", "one\rtwo"), "TWO");  // last item without a CR
  EXPECT_EQ(GetListItem("1", ""), std::nullopt);
}

TEST(CaseHelpers, UpperAndProperCase) {
  EXPECT_EQ(UpperCase("abc xyz \x81\xA4 1"), "ABC XYZ \x81\xA4 1");
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"john smith", "John Smith"},
      {"O'BRIEN", "O'brien"},  // a letter after an apostrophe follows a non-blank
      {"smith-jones", "Smith-jones"},
      {"mary  ann", "Mary  Ann"},
      {" lead", " Lead"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ProperCase(in), out) << in;
}

TEST(SortLetters, AscendingByByteCode) {
  EXPECT_EQ(SortLetters("DCBA"), "ABCD");
  EXPECT_EQ(SortLetters("?Z\xE3" "a!Z"), "!?ZZa\xE3");  // bytes above 127 sort last
  EXPECT_EQ(SortLetters(""), "");
  std::string all;
  // Builds the 256 byte values in descending order, so the sort has to reverse the whole input.
  for (int i = 255; i >= 0; --i) all.push_back(static_cast<char>(i));
  std::string sorted = SortLetters(all);
  EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end(),
                             [](char a, char b) { return static_cast<unsigned char>(a) <
                                                         static_cast<unsigned char>(b); }));
}

TEST(OffOnText, TwoOrThreeLetters) {
  EXPECT_EQ(OffOnText(0), "Off");
  EXPECT_EQ(OffOnText(-1), "On");
  EXPECT_EQ(OffOnText(1), "On");
}

}  // namespace
}  // namespace morv
