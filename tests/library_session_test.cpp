// The node program on a modem line, in the library section of the sample board: a caller
// chooses library disk 12, has it archived by Debian's zip and receives DK0012A.ZIP with rx;
// on the node's CD-ROM list a caller receives a file of disk 2, copied through the node's
// own work directory.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "callers/user_record.h"
#include "platform/text.h"
#include "tests/support/config_values.h"
#include "tests/support/known_caller.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"

namespace morv {
namespace {

// Only /usr/bin is searched, so a tool installed elsewhere counts as missing and the test is
// skipped.
bool Have(const char* program) { return ::access((std::string("/usr/bin/") + program).c_str(), X_OK) == 0; }

// The waiting helpers use both `modem` and `node`, and `node` stays null until LogOnToLibrary
// starts the program. CallerSees, WaitEvent and Run must therefore not be called before that
// point.
class LibrarySession : public ::testing::Test {
 protected:
  LibrarySession() : modem(dir / "modem-line") {
    CopySampleBoard(dir.path());
    dir.MakeDir("UPLOAD");
    SetConfigValuesInFile(dir / "MORV1.DEF", {{41, "\"COM1\""}, {214, "1"}, {249, "0"}, {248, "0"}, {250, "-1"}});
    // The COM1 entry names the same modem-line that the scripted modem was given above. If the two
    // names differ, the node and the modem never meet.
    dir.Write("DRIVES.MAP", "C: .\r\nL: LIBRARY\r\nE: CDROM\r\nCOM1: modem-line\r\n");
    UserRecord john = KnownCaller();
    john.SetUserRecSecurity(100);
    PlaceInUserFile(dir, john);
  }

  // Take `from` before typing, so that an earlier prompt with the same words does not count as the
  // answer. The bound counts rounds of 50, not clock time: 20000 allows 400 rounds. The result of
  // the node wait is ignored; it only gives the node's own terminal a turn while the line is
  // watched.
  bool CallerSees(const std::string& text, std::size_t from, int boundMillis = 20000) {
    for (int waited = 0; waited < boundMillis; waited += 50) {
      if (modem.ReceivedData().find(text, from) != std::string::npos) return true;
      modem.WaitFor("DATA ", 50);
      node->WaitFor("\x01\x02", 1);
    }
    return false;
  }
  // Returns the whole event with its prefix, or an empty string when the bound runs out.
  std::string WaitEvent(const std::string& prefix, int boundMillis = 30000) {
    for (int waited = 0; waited < boundMillis; waited += 100) {
      std::string event = modem.WaitFor(prefix, 100);
      if (!event.empty()) return event;
      node->WaitFor("\x01\x02", 1);
    }
    return "";
  }
  // A failed ASSERT_TRUE here leaves only Type. The caller goes on, and the test is still marked
  // as failed.
  void Type(const std::string& text) { ASSERT_TRUE(modem.Command("SEND", text)); }
  // Runs a program on the modem's side and returns its exit code, read after the four characters
  // of "RAN ", so "RAN 0" gives 0. A command that could not be posted gives -2, and no result
  // within the bound gives -3.
  int Run(const std::string& args) {
    if (!modem.Post("RUN " + args)) return -2;
    const std::string ran = WaitEvent("RAN ", 120000);
    return ran.empty() ? -3 : std::atoi(ran.c_str() + 4);
  }
  std::string Since(std::size_t from) { return modem.ReceivedData().substr(from); }

  // The call answered and the known caller at the LIBR prompt.
  void LogOnToLibrary() {
    ASSERT_TRUE(modem.ready());
    // The answer is set before the node starts, so it is in place when the ring is answered.
    ASSERT_TRUE(modem.Command("ANSWER", "\r\nCONNECT 14400\r\n"));
    node = std::make_unique<PtyProcess>(BuiltProgram("morv-pc"), std::vector<std::string>{"1"}, dir.path());
    // The reset command shows that the node has reached the modem; ringing starts only after it.
    ASSERT_EQ(WaitEvent("CMD ATZ"), "CMD ATZ") << PlainScreen(node->Output());
    ASSERT_TRUE(modem.RingUntilAnswered([this] { node->WaitFor("\x01\x02", 1); })) << node->Output();
    ASSERT_FALSE(WaitEvent("CONNECTED").empty());
    std::size_t from = modem.ReceivedData().size();
    ASSERT_TRUE(CallerSees("FIRST name", from));
    Type("john\r");
    ASSERT_TRUE(CallerSees("LAST name", from));
    Type("smith\r");
    ASSERT_TRUE(CallerSees("Password", from));
    Type("secret\r");
    const std::size_t logon = modem.ReceivedData().size();
    bool prompt = false;
    // The number of questions between the password and the command prompt is not fixed here, so
    // Enter is sent after each 3000 ms bound without a prompt, at most 20 times. `logon` stays
    // where it is, so a prompt that arrives just after an Enter is still found in the next round.
    for (int i = 0; i < 20 && !prompt; ++i) {
      prompt = CallerSees(" command <", logon, 3000);
      if (!prompt) Type("\r");
    }
    ASSERT_TRUE(prompt) << Since(logon);
    from = modem.ReceivedData().size();
    Type("@\r");
    ASSERT_TRUE(CallerSees("LIBR command", from)) << Since(from);
  }
  // The first G brings up the logoff menu and the second one chooses to leave. Waiting for the DTR
  // drop means that the tests read CALLERS after the hang-up.
  void Hangup() {
    const std::size_t from = modem.ReceivedData().size();
    Type("G\r");
    ASSERT_TRUE(CallerSees("Enter Choice", from));
    Type("G\r");
    ASSERT_FALSE(WaitEvent("DTRDROP").empty());
  }

  // The order of these members matters: the modem needs a path inside `dir`, so `dir` is built
  // first. Destruction runs backwards, so the node goes before the modem and the directory it
  // uses.
  ScratchDir dir;
  ScriptedModem modem;
  std::unique_ptr<PtyProcess> node;
};

TEST_F(LibrarySession, ArchivesDiskTwelveAndSendsOneSubdirectory) {
  if (!Have("rx") || !Have("zip") || !Have("unzip")) GTEST_SKIP() << "lrzsz, zip or unzip missing";
  // Without the node's CD-ROM list the library section serves the library disks.
  ASSERT_EQ(::unlink((dir / "CDR1.CFG").c_str()), 0);
  LogOnToLibrary();
  // An ASSERT inside LogOnToLibrary returns only from that function, so the test has to stop
  // itself here.
  if (HasFatalFailure()) return;
  std::size_t from = modem.ReceivedData().size();
  Type("C 12\r");
  ASSERT_TRUE(CallerSees("Library disk 0012 selected - Games, one in each of three subdirectories", from))
      << Since(from);
  from = modem.ReceivedData().size();
  Type("A\r");
  ASSERT_TRUE(CallerSees("Archive files in Library disk - 0012 for download (Y,[N])", from)) << Since(from);
  Type("Y\r");
  // Subdirectory 3 is the last of the disk, so its message means that the archiving has finished.
  // The longer bound leaves time for three real zip runs.
  ASSERT_TRUE(CallerSees("Disk - 0012; Subdirectory - 3 archived for download", from, 60000)) << Since(from);
  ASSERT_TRUE(CallerSees("DK0012C.ZIP ready for transmission!", from)) << Since(from);
  EXPECT_NE(Since(from).find(" 3 Subdirectories on Library disk - 0012"), std::string::npos);

  from = modem.ReceivedData().size();
  Type("D DK0012A.ZIP X\r");
  ASSERT_TRUE(CallerSees("AutoLogOff command", from)) << Since(from);
  Type("\r");
  ASSERT_TRUE(CallerSees("<Ctrl X> aborts", from)) << Since(from);
  // An XMODEM transfer is started by the receiver, so rx is run only after the node has shown its
  // abort line.
  EXPECT_EQ(Run("DIR=" + dir.path() + " rx -b -q --delay-startup 1 GOT.ZIP"), 0);
  ASSERT_TRUE(node->WaitFor("Download successful!", 30000)) << PlainScreen(node->Output());
  // Upper case makes the comparison independent of how the names were stored. Comparing the
  // complete list also shows that no file of another subdirectory got into the archive.
  const std::string listed = UpperCase(CommandOutput("unzip -Z1 " + dir.path() + "/GOT.ZIP"));
  EXPECT_EQ(listed, "ADVENT.DAT\nADVENT.DOC\n");

  // The next prompt lists the archives still to fetch: DK0012A is gone.
  from = modem.ReceivedData().size();
  Type("\r");
  ASSERT_TRUE(CallerSees("DK0012C.ZIP ready for transmission!", from)) << Since(from);
  // The copy is taken once DK0012C has shown. The check that DK0012A is absent relies on the list
  // naming it before DK0012C.
  const std::string ready = Since(from);
  EXPECT_NE(ready.find("DK0012.ZIP ready for transmission!"), std::string::npos);
  EXPECT_NE(ready.find("DK0012B.ZIP ready for transmission!"), std::string::npos);
  EXPECT_EQ(ready.find("DK0012A.ZIP ready"), std::string::npos) << ready;
  Hangup();
  EXPECT_NE(dir.Read("CALLERS").find("DK0012A.ZIP Downloaded"), std::string::npos);
}

TEST_F(LibrarySession, SendsACdRomFileThroughTheNodesWorkDirectory) {
  if (!Have("rx")) GTEST_SKIP() << "lrzsz is not installed";
  LogOnToLibrary();
  if (HasFatalFailure()) return;
  std::size_t from = modem.ReceivedData().size();
  // C without a number brings up the list of CD-ROMs to choose from, where the other test names
  // its disk at once.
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
  EXPECT_EQ(Run("DIR=" + dir.path() + " rx -b -q --delay-startup 1 GOT.TXT"), 0);
  ASSERT_TRUE(node->WaitFor("Download successful!", 30000)) << PlainScreen(node->Output());
  const std::string sent = dir.Read("CDROM/DISK2/CDREADME.TXT");
  const std::string got = dir.Read("GOT.TXT");
  // XMODEM fills up its last block, so the received file may be longer than the one sent: 300
  // bytes in 128-byte blocks arrive as 384. Only the length of the original is compared.
  ASSERT_GE(got.size(), sent.size());
  EXPECT_EQ(got.substr(0, sent.size()), sent);
  EXPECT_FALSE(dir.Exists("CDWORKE.WRK")) << "the drive is free again";
  Hangup();
  EXPECT_NE(dir.Read("CALLERS").find("CDREADME.TXT Downloaded"), std::string::npos);
}

}  // namespace
}  // namespace morv
