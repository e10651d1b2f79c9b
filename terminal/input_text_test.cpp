/*
 * Appends to a scratch file twice under the lock, then reads it back through file 2 as one flat
 * list.
 */
#include "terminal/input_text.h"

#include <gtest/gtest.h>

#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

TEST(InputText, FileTwoAppendsUnderTheAppendLockAndReadsBack) {
  TerminalFixture f;
  ScratchDir dir;
  f.node.platform.names = std::make_unique<DosNames>(dir.path());
  f.node.files->SetNames(f.node.platform.names.get());
  // Nothing has written the file yet, so the existence check fails.
  OpenFile2ForInput(f.node, "LIST.TXT");
  EXPECT_EQ(f.node.cycle.CheckResult, FalseValue);

  // The second pass must keep the first one's text: two items from the first line and one from the
  // second make three.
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
