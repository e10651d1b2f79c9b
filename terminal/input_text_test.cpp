#include "terminal/input_text.h"

#include <gtest/gtest.h>

#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

TEST(InputText, FindInListUpperCasesAndSearchesOneToN) {
  std::vector<std::string> list = {"", "ALPHA", "BETA", "GAMMA", "DELTA"};
  std::string text = "beta";
  EXPECT_EQ(FindInList(text, list, 4), 2);
  EXPECT_EQ(text, "BETA");
  text = "delta";
  EXPECT_EQ(FindInList(text, list, 3), 0);  // only elements 1..n count
  EXPECT_EQ(list.size(), 5u);
}

TEST(InputText, CharacterSets) {
  std::string text = "a-b_c-d";
  RemoveCharsInSet(text, "-_");
  EXPECT_EQ(text, "abcd");
  EXPECT_EQ(SkipCharsInSet("  ab", 1, " "), 3);
  EXPECT_EQ(SkipCharsInSet("  ab", -5, " "), 3);
  EXPECT_EQ(SkipCharsInSet("ab  ", 3, " "), 0);
  EXPECT_EQ(CountCharsInSet(";", ";a;b;"), 2);  // from the second character on
  EXPECT_EQ(CountCharsInSet(";", ""), 0);
}

TEST(InputText, WordEndAndLastOccurrence) {
  EXPECT_EQ(FindWordEnd("ONE TWO,THREE", 5, " ,"), 7);
  EXPECT_EQ(FindWordEnd("ONE TWO", 5, " ,"), 7);
  EXPECT_EQ(FindWordEnd("ONE TWO", 4, " ,"), 3);
  int position = -1, count = -1;
  FindLastOccurrence("a.b.c.d", ".", position, count);
  EXPECT_EQ(position, 6);
  EXPECT_EQ(count, 3);
  FindLastOccurrence("abc", "x", position, count);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(count, 0);
}

TEST(InputText, SpansAndReplacement) {
  std::string text = "find the word here";
  ReplaceSpan(text, 10, 13, "<", ">");
  EXPECT_EQ(text, "find the <word> here");
  text = "a%N%b%N%";
  ReplaceAll(text, "%N%", "Bob", false);
  EXPECT_EQ(text, "aBobbBob");
  text = "[1]x[1]";
  ReplaceAll(text, "[1]", "ABCDE", true);  // fixed width: cut or padded to the old length
  EXPECT_EQ(text, "ABCxABC");
  text = "[1]x";
  ReplaceAll(text, "[1]", "A", true);
  EXPECT_EQ(text, "A  x");
  text = "aa";
  ReplaceAll(text, "a", "aa", false);  // the search goes on after the inserted text
  EXPECT_EQ(text, "aaaa");
  std::vector<std::string> list = {"", "low"};
  UpcaseArrayElement(list, 1);
  EXPECT_EQ(list[1], "LOW");
}

TEST(InputText, PathParts) {
  EXPECT_TRUE(HasPathPart("C:NAME"));
  EXPECT_TRUE(HasPathPart("\\DIR\\NAME"));
  EXPECT_TRUE(HasPathPart("dir/name"));
  EXPECT_FALSE(HasPathPart("NAME.EXT"));
}

TEST(InputText, FileTwoAppendsUnderTheAppendLockAndReadsBack) {
  TerminalFixture f;
  ScratchDir dir;
  f.node.platform.names = std::make_unique<DosNames>(dir.path());
  f.node.files->SetNames(f.node.platform.names.get());
  OpenFile2ForInput(f.node, "LIST.TXT");
  EXPECT_EQ(f.node.cycle.CheckResult, FalseValue);

  for (const char* line : {"\"ONE\",TWO\r\n", "THREE\r\n"}) {
    ASSERT_TRUE(OpenAppendLocked(f.node, "LIST.TXT"));
    EXPECT_EQ(f.node.cycle.core.AppendLockHeld, "LIST.TXT");
    f.node.files->Write(2, line);
    CloseAppendLocked(f.node);
    EXPECT_TRUE(f.node.cycle.core.AppendLockHeld.empty());
  }
  OpenFile2ForInput(f.node, "LIST.TXT");
  ASSERT_EQ(f.node.cycle.CheckResult, TrueValue);
  std::vector<std::string> items;
  EXPECT_TRUE(ReadArrayFromFile2(f.node, items));
  EXPECT_EQ(items, (std::vector<std::string>{"ONE", "TWO", "THREE"}));
}

}  // namespace
}  // namespace morv
