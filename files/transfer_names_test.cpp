/*
 * Checks the name rules at two depths: TransferNameShape alone, and CheckTransferFileName with its
 * effects on the caller's state, the log and the screen. The extension test keeps one fixture and
 * changes the caller's level, ViolationText and the list step by step, so the order of its steps
 * matters.
 */
#include "files/transfer_names.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/node.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// Runs each name once as a caller and once as the sysop; the two columns differ only for names
// that carry a path without "..".
TEST(CheckTransferFileName, DevicesBadNamesAndPaths) {
  struct Case {
    const char* name;
    TransferNameKind caller;
    TransferNameKind sysop;
  } cases[] = {
      {"CON.TXT", TransferNameKind::Device, TransferNameKind::Device},
      {"COM1", TransferNameKind::Device, TransferNameKind::Device},
      {"LPT2.DAT", TransferNameKind::Device, TransferNameKind::Device},
      {"CONS.ZIP", TransferNameKind::Device, TransferNameKind::Device},
      {"CONFIG.SYS", TransferNameKind::Good, TransferNameKind::Good},
      {"A.B.C", TransferNameKind::Bad, TransferNameKind::Bad},
      {"NINECHARS.TXT", TransferNameKind::Bad, TransferNameKind::Bad},
      {"", TransferNameKind::Bad, TransferNameKind::Bad},
      {"A*B", TransferNameKind::Bad, TransferNameKind::Bad},
      {"SUB\\X.ZIP", TransferNameKind::Bad, TransferNameKind::Good},
      {"SUB/X.ZIP", TransferNameKind::Bad, TransferNameKind::Good},
      {"C:X.ZIP", TransferNameKind::Bad, TransferNameKind::Good},
      {"\\BOARD\\USERS", TransferNameKind::Bad, TransferNameKind::Good},
      {"..\\X.ZIP", TransferNameKind::Bad, TransferNameKind::Bad},
  };
  for (const Case& c : cases) {
    for (bool sysop : {false, true}) {
      // A new fixture for each run, because a device name changes the violation count and
      // ViolationText, which would carry over into the next case.
      TerminalFixture f;
      f.node.config.MaxViolations = 5;
      f.node.cycle.caller.SysopFlag = sysop;
      // Any text but "Upload " keeps the extension list out, so the form alone decides the result.
      f.node.cycle.caller.ViolationText = "Download ";
      const TransferNameKind want = sysop ? c.sysop : c.caller;
      EXPECT_EQ(CheckTransferFileName(f.node, c.name), want) << c.name << (sysop ? " sysop" : "");
      if (want == TransferNameKind::Device) {
        EXPECT_EQ(f.node.cycle.caller.SecurityViolationCount, 5) << c.name;
        // The code appends the name in upper case; this comparison holds because the device names
        // in the table are already written so.
        EXPECT_EQ(f.node.cycle.caller.ViolationText, std::string("Download ") + c.name);
      }
    }
  }
}

// The form alone (macro names): only the host's own device names are devices.
TEST(TransferNameShape, ForeignDeviceNamesOnlyWhereAsked) {
  EXPECT_EQ(TransferNameShape("CONS.MCR", false, true), TransferNameKind::Device);
  EXPECT_EQ(TransferNameShape("CONS.MCR", false, false), TransferNameKind::Good);
  EXPECT_EQ(TransferNameShape("SCRN", false, false), TransferNameKind::Good);
  // NUL is found through DosNames, which is asked whatever `foreignDevices` says.
  EXPECT_EQ(TransferNameShape("NUL.MCR", false, false), TransferNameKind::Device);
  EXPECT_EQ(TransferNameShape("SUB\\X.MCR", false, false), TransferNameKind::Bad);
  EXPECT_EQ(TransferNameShape("SUB\\X.MCR", true, false), TransferNameKind::Good);
}

TEST(CheckTransferFileName, BadExtensionsByLevel) {
  TerminalFixture f;
  ScratchCallersLog log(f.node);
  // Drive C: is the scratch directory, so the files written below are found as C:\BADEXTS and
  // C:\NOEXE.HLP.
  f.node.config.HelpFilePrefix = "C:\\";
  log.dir().Write("BADEXTS", "50,EXE,NOEXE.HLP\r\n");
  log.dir().Write("NOEXE.HLP", "No programs, please.\r\n");
  f.node.cycle.caller.ViolationText = "Upload ";
  // One below the line's level of 50, the highest level that is still refused.
  f.node.cycle.caller.CallerSecurity = 49;
  EXPECT_EQ(CheckTransferFileName(f.node, "FOO.EXE"), TransferNameKind::Bad);
  EXPECT_NE(f.port->output().find("No programs, please."), std::string::npos);
  // Must stop the test on failure, since back() on an empty vector is undefined.
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.Lines().back(), "Attempted bad upload FOO.EXE");
  // At 50 the comparison 50 > 50 fails and the same name passes.
  f.node.cycle.caller.CallerSecurity = 50;
  EXPECT_EQ(CheckTransferFileName(f.node, "FOO.EXE"), TransferNameKind::Good);
  // A download is not checked; a missing list is logged and the upload allowed.
  f.node.cycle.caller.CallerSecurity = 10;
  f.node.cycle.caller.ViolationText = "Download ";
  EXPECT_EQ(CheckTransferFileName(f.node, "FOO.EXE"), TransferNameKind::Good);
  // The list has to be gone, not just empty: an empty list is found and refuses nothing, but the
  // "NOT Found!" line expected below would not be logged.
  log.dir().Write("BADEXTS", "");
  ::unlink((log.dir() / "BADEXTS").c_str());
  f.node.cycle.caller.ViolationText = "Upload ";
  EXPECT_EQ(CheckTransferFileName(f.node, "FOO.EXE"), TransferNameKind::Good);
  EXPECT_EQ(log.Lines().back(), "C:\\BADEXTS NOT Found! - Extension Not Checked");
}

}  // namespace
}  // namespace morv
