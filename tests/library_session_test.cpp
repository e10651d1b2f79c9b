// The node program on a modem line, in the library section of the sample board: a caller
// chooses library disk 12, has it archived by Debian's zip and receives DK0012A.ZIP with rx;
// on the node's CD-ROM list a caller receives a file of disk 2, copied through the node's
// own work directory.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "tests/support/line_node.h"

namespace morv {
namespace {

bool Have(const char* program) { return ::access((std::string("/usr/bin/") + program).c_str(), X_OK) == 0; }

class LibrarySession : public LineBoardTest {
 protected:
  LibrarySession() : LineBoardTest("L: LIBRARY\r\nE: CDROM\r\n") {}

  // The call answered and the known caller at the LIBR prompt.
  void LogOnToLibrary() {
    ASSERT_NO_FATAL_FAILURE(CallAndLogOn());
    ASSERT_NO_FATAL_FAILURE(TypeAndSee("@", "LIBR command"));
  }
};

TEST_F(LibrarySession, ArchivesDiskTwelveAndSendsOneSubdirectory) {
  if (!Have("rx") || !Have("zip") || !Have("unzip")) GTEST_SKIP() << "lrzsz, zip or unzip missing";
  // Without the node's CD-ROM list the library section serves the library disks.
  ASSERT_EQ(::unlink((dir / "CDR1.CFG").c_str()), 0);
  ASSERT_NO_FATAL_FAILURE(LogOnToLibrary());
  std::size_t from = modem.ReceivedData().size();
  Type("C 12\r");
  ASSERT_TRUE(CallerSees("Library disk 0012 selected - Games, one in each of three subdirectories", from))
      << Since(from);
  from = modem.ReceivedData().size();
  Type("A\r");
  ASSERT_TRUE(CallerSees("Archive files in Library disk - 0012 for download (Y,[N])", from)) << Since(from);
  Type("Y\r");
  ASSERT_TRUE(CallerSees("Disk - 0012; Subdirectory - 3 archived for download", from, 60000)) << Since(from);
  ASSERT_TRUE(CallerSees("DK0012C.ZIP ready for transmission!", from)) << Since(from);
  EXPECT_NE(Since(from).find(" 3 Subdirectories on Library disk - 0012"), std::string::npos);

  from = modem.ReceivedData().size();
  Type("D DK0012A.ZIP X\r");
  ASSERT_TRUE(CallerSees("AutoLogOff command", from)) << Since(from);
  Type("\r");
  ASSERT_TRUE(CallerSees("<Ctrl X> aborts", from)) << Since(from);
  EXPECT_EQ(RunOnLine("rx -b -q --delay-startup 1 GOT.ZIP", dir.path()), 0);
  ASSERT_TRUE(node->WaitFor("Download successful!", 30000)) << PlainScreen(node->Output());
  const std::string listed = UpperCase(CommandOutput("unzip -Z1 " + dir.path() + "/GOT.ZIP"));
  EXPECT_EQ(listed, "ADVENT.DAT\nADVENT.DOC\n");

  // The next prompt lists the archives still to fetch: DK0012A is gone.
  from = modem.ReceivedData().size();
  Type("\r");
  ASSERT_TRUE(CallerSees("DK0012C.ZIP ready for transmission!", from)) << Since(from);
  const std::string ready = Since(from);
  EXPECT_NE(ready.find("DK0012.ZIP ready for transmission!"), std::string::npos);
  EXPECT_NE(ready.find("DK0012B.ZIP ready for transmission!"), std::string::npos);
  EXPECT_EQ(ready.find("DK0012A.ZIP ready"), std::string::npos) << ready;
  ASSERT_NO_FATAL_FAILURE(LogOff());
  EXPECT_NE(dir.Read("CALLERS").find("DK0012A.ZIP Downloaded"), std::string::npos);
}

TEST_F(LibrarySession, SendsACdRomFileThroughTheNodesWorkDirectory) {
  if (!Have("rx")) GTEST_SKIP() << "lrzsz is not installed";
  ASSERT_NO_FATAL_FAILURE(LogOnToLibrary());
  std::size_t from = modem.ReceivedData().size();
  Type("C\r");
  ASSERT_TRUE(CallerSees("List which CD-ROM [ENTER] = Quit", from)) << Since(from);
  EXPECT_NE(Since(from).find("Shareware CD volume 2"), std::string::npos);
  Type("2\r");
  ASSERT_TRUE(CallerSees("LIBR command", from)) << Since(from);

  from = modem.ReceivedData().size();
  Type("D CDREADME.TXT X\r");
  ASSERT_TRUE(CallerSees("AutoLogOff command", from)) << Since(from);
  Type("\r");
  ASSERT_TRUE(CallerSees("<Ctrl X> aborts", from)) << Since(from);
  EXPECT_NE(PlainScreen(Since(from)).find("Please be patient..Copying CDREADME.TXT from CD-ROM to Download Directory..."),
            std::string::npos)
      << Since(from);
  EXPECT_EQ(RunOnLine("rx -b -q --delay-startup 1 GOT.TXT", dir.path()), 0);
  ASSERT_TRUE(node->WaitFor("Download successful!", 30000)) << PlainScreen(node->Output());
  const std::string sent = dir.Read("CDROM/DISK2/CDREADME.TXT");
  const std::string got = dir.Read("GOT.TXT");
  ASSERT_GE(got.size(), sent.size());
  EXPECT_EQ(got.substr(0, sent.size()), sent);
  EXPECT_FALSE(dir.Exists("CDWORKE.WRK")) << "the drive is free again";
  ASSERT_NO_FATAL_FAILURE(LogOff());
  EXPECT_NE(dir.Read("CALLERS").find("CDREADME.TXT Downloaded"), std::string::npos);
}

}  // namespace
}  // namespace morv
