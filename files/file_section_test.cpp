/*
 * Feeds two error numbers to the error trap of one file step and checks what each leaves behind:
 * 53 keeps the result at done and the log empty, while 57 sets the trapped result and is reported.
 */
#include "files/file_section.h"

#include <gtest/gtest.h>

#include "core/node.h"
#include "files/directory_listing.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

TEST(FileSectionError, AMissingDirectoryEndsQuietlyAnythingElseIsTrapped) {
  TerminalFixture f;
  ScratchCallersLog log{f.node};
  f.node.cycle.core.commandLine.DebugMode = true;
  f.node.cycle.core.FileSectionCode = FileResultDone;
  FileSectionError(f.node, FileStepReadDirectoryLine, 53);
  EXPECT_EQ(f.node.cycle.core.FileSectionCode, FileResultDone);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_NE(f.console->text().find("MORVSUB5 DEBUG Error Trap Entry ERL= 20126 ERR= 53"), std::string::npos);

  // Same step, other number: now one line reaches the callers log and the caller. rfind from
  // position 0 tests a prefix only.
  FileSectionError(f.node, FileStepReadDirectoryLine, 57);
  EXPECT_EQ(f.node.cycle.core.FileSectionCode, FileResultTrapped);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].rfind("+++ Error  57 line  20126", 0), 0u) << "[" << log.Lines()[0] << "]";
  EXPECT_NE(f.port->TakeOutput().find("+++ Error  57 line  20126"), std::string::npos);
  EXPECT_EQ(f.node.cycle.ErrorCode, 0);
}

}  // namespace
}  // namespace morv
