// The node program on a modem line with lrzsz as the caller's transfer programs: a download
// by the node's Xmodem to rx, an upload by sx to the node's CRC Xmodem, described before
// the transfer, tested by the sample board's ZIP batch and entered in the sample's upload
// directory file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "callers/user_record.h"
#include "tests/support/config_values.h"
#include "tests/support/line_node.h"

namespace morv {
namespace {

bool HaveLrzsz() { return ::access("/usr/bin/rx", X_OK) == 0 && ::access("/usr/bin/sx", X_OK) == 0; }

class TransferLine : public LineBoardTest {};

TEST_F(TransferLine, DownloadToRxAndUploadFromSx) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is not installed";
  ASSERT_NO_FATAL_FAILURE(CallAndLogOn());

  // The download in the file section: names and the protocol letter on the command line,
  // no question.
  std::size_t from = modem.ReceivedData().size();
  Type("F\r");
  ASSERT_TRUE(CallerSees("FILE command", from)) << modem.ReceivedData().substr(from);
  from = modem.ReceivedData().size();
  Type("D ARCHIVE.ZIP X\r");
  ASSERT_TRUE(CallerSees("AutoLogOff command", from)) << modem.ReceivedData().substr(from);
  Type("\r");
  ASSERT_TRUE(CallerSees("<Ctrl X> aborts", from))
      << modem.ReceivedData().substr(from) << "\n---\n" << PlainScreen(node->Output()).substr(PlainScreen(node->Output()).size() > 1500 ? PlainScreen(node->Output()).size() - 1500 : 0);
  EXPECT_EQ(RunOnLine("rx -b -q --delay-startup 1 GOT.ZIP", dir.path()), 0);
  // What the node sends right after the transfer may reach the caller's program, not its
  // screen: the sysop's screen tells.
  ASSERT_TRUE(node->WaitFor("Download successful!", 30000)) << PlainScreen(node->Output());
  const std::string sent = dir.Read("FILES/ARCHIVE.ZIP");
  const std::string got = dir.Read("GOT.ZIP");
  ASSERT_GE(got.size(), sent.size());
  EXPECT_EQ(got.substr(0, sent.size()), sent);

  // The upload, a real archive that passes the board's test batch: described first, then
  // sent by sx.
  const std::string zip = dir.Read("FILES/GAMES.ZIP");
  dir.Write("NEWFILE.ZIP", zip);
  from = modem.ReceivedData().size();
  Type("U NEW.ZIP C\r");
  ASSERT_TRUE(CallerSees("Describe ", from)) << modem.ReceivedData().substr(from);
  ASSERT_TRUE(CallerSees("? ", from));
  Type("An upload over the modem line\r");
  const bool ready = AnswerUploadQuestions("", "<Ctrl X> aborts", from);
  ASSERT_TRUE(ready) << modem.ReceivedData().substr(from);
  EXPECT_EQ(RunOnLine("sx -b -q NEWFILE.ZIP", dir.path()), 0);
  ASSERT_TRUE(node->WaitFor("Thanks for the upload!", 30000)) << PlainScreen(node->Output());
  const std::string arrived = dir.Read("UPLOAD/NEW.ZIP");
  ASSERT_GE(arrived.size(), zip.size());
  EXPECT_EQ(arrived.substr(0, zip.size()), zip);
  EXPECT_FALSE(dir.Exists("UPLOAD/NEW.ZIP.UP~"));
  EXPECT_NE(dir.Read("FILES/UPLOAD.DIR").find("An upload over the modem line"), std::string::npos)
      << dir.Read("FILES/UPLOAD.DIR") << "\n---\n" << modem.ReceivedData().substr(from);

  ASSERT_NO_FATAL_FAILURE(LogOff());
  const std::string log = dir.Read("CALLERS");
  EXPECT_NE(log.find("ARCHIVE.ZIP Downloaded"), std::string::npos);
  EXPECT_NE(log.find("NEW.ZIP >> uploaded <<"), std::string::npos);
}

// Described after the transfer, on a board that credits upload time generously: the entry
// reaches the directory file, the log and the counters, and the caller is told of the time.
TEST_F(TransferLine, AnUploadDescribedAfterTheTransferEarnsTime) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is not installed";
  SetConfigValuesInFile(dir / "MORV1.DEF", {{323, "0"}, {133, "6000"}});
  ASSERT_NO_FATAL_FAILURE(CallAndLogOn(true));
  std::size_t from = modem.ReceivedData().size();
  Type("F\r");
  ASSERT_TRUE(CallerSees("FILE command", from));

  const std::string zip = dir.Read("FILES/GAMES.ZIP");
  dir.Write("LATER.ZIP", zip);
  from = modem.ReceivedData().size();
  Type("U LATER.ZIP C\r");
  ASSERT_TRUE(CallerSees("<Ctrl X> aborts", from)) << modem.ReceivedData().substr(from);
  EXPECT_EQ(modem.ReceivedData().find("Describe ", from), std::string::npos) << "asked after";
  EXPECT_EQ(RunOnLine("sx -b -q LATER.ZIP", dir.path()), 0);
  // The questions after the transfer: the addressee, the description and what follows it.
  bool described = false;
  const bool thanked = AnswerUploadQuestions("Described once it arrived", "Thanks for the upload!", from, &described);
  EXPECT_TRUE(described) << modem.ReceivedData().substr(from);
  ASSERT_TRUE(thanked) << modem.ReceivedData().substr(from);
  const std::string told = modem.ReceivedData().substr(from);
  EXPECT_NE(told.find("Increased session time by"), std::string::npos) << told;
  // A credit larger than the time on so far leaves the caller more time, not none.
  EXPECT_EQ(modem.ReceivedData().find("You have no time left", from), std::string::npos);
  EXPECT_NE(dir.Read("FILES/UPLOAD.DIR").find("Described once it arrived"), std::string::npos)
      << dir.Read("FILES/UPLOAD.DIR");
  const std::string arrived = dir.Read("UPLOAD/LATER.ZIP");
  ASSERT_GE(arrived.size(), zip.size());
  EXPECT_EQ(arrived.substr(0, zip.size()), zip);

  ASSERT_NO_FATAL_FAILURE(LogOff());
  EXPECT_NE(dir.Read("CALLERS").find("LATER.ZIP >> uploaded <<"), std::string::npos);
  const std::string users = dir.Read("USERS");
  const std::size_t john = users.find("JOHN SMITH ");
  ASSERT_NE(john, std::string::npos);
  EXPECT_EQ(UserRecord(users.substr(john, UserRecordLength)).UserRecUploads(), 1);
}

// An Overwrite cut short by a hang-up: the caller's sx stops after three blocks, the line
// drops, and the board keeps the file it had.
TEST_F(TransferLine, AnOverwriteCutByAHangUpLeavesTheOldFile) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is not installed";
  dir.Write("UPLOAD/NEW.ZIP", "the old file");
  dir.Write("NEWFILE.ZIP", dir.Read("FILES/GAMES.ZIP"));
  dir.Write("CUT.SH", "sx -b -q NEWFILE.ZIP | head -c 400\n");
  ASSERT_NO_FATAL_FAILURE(CallAndLogOn());
  ASSERT_NO_FATAL_FAILURE(TypeAndSee("F", "FILE command"));
  const std::size_t from = Mark();
  ASSERT_NO_FATAL_FAILURE(TypeAndSee("U NEW.ZIP C", "Overwrite file (Y,[N])"));
  Type("Y\r");
  ASSERT_TRUE(AnswerUploadQuestions("A newer version", "<Ctrl X> aborts", from)) << Since(from);
  EXPECT_EQ(RunOnLine("sh CUT.SH", dir.path()), 0);
  ASSERT_TRUE(modem.Command("HANGUP"));
  // The node is back waiting for the next call once the cut upload is dealt with.
  ASSERT_EQ(WaitEvent("CMD ATZ"), "CMD ATZ") << Screen();
  EXPECT_EQ(dir.Read("UPLOAD/NEW.ZIP"), "the old file");
  EXPECT_FALSE(dir.Exists("UPLOAD/NEW.ZIP.UP~"));
  EXPECT_EQ(dir.Read("CALLERS").find("NEW.ZIP >> uploaded <<"), std::string::npos);
  EXPECT_EQ(dir.Read("FILES/UPLOAD.DIR").find("A newer version"), std::string::npos);
}

// Two files marked at a listing, by number and by name, downloaded as "M" by Xmodem: the
// AutoLogOff menu before each file, M)ark there adds a third one in front, each file is
// received by rx, and nothing stays marked. Then G)oodbye at the menu ends the call after
// the transfer.
TEST_F(TransferLine, MarkedFilesByXmodemWithTheAutoLogoffMenuBeforeEach) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is not installed";
  // Level 100: 60 minutes a call, one second before an auto-logoff.
  SetConfigValuesInFile(dir / "MORV1.DEF", {{83, "\"PWD\""}});
  dir.Write("PWD", ",100,60,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1\r\n");
  ASSERT_NO_FATAL_FAILURE(CallAndLogOn(true));
  std::size_t from = modem.ReceivedData().size();
  Type("F\r");
  ASSERT_TRUE(CallerSees("FILE command", from));
  from = modem.ReceivedData().size();
  Type("L\r");
  ASSERT_TRUE(CallerSees("Directory (L)ist", from)) << modem.ReceivedData().substr(from);
  Type("general\r");
  ASSERT_TRUE(CallerSees("M)ark", from)) << modem.ReceivedData().substr(from);
  from = modem.ReceivedData().size();
  // The second name of the listing by its number, another by its name.
  Type("m 2 modems.txt\r");
  ASSERT_TRUE(CallerSees("2 file(s) now marked", from)) << modem.ReceivedData().substr(from);
  for (int i = 0; i < 5 && !CallerSees("FILE command", from, 2000); ++i) Type("\r");

  from = modem.ReceivedData().size();
  Type("D M X\r");
  ASSERT_TRUE(CallerSees("AutoLogOff command", from)) << modem.ReceivedData().substr(from);
  from = modem.ReceivedData().size();
  Type("M\r");
  ASSERT_TRUE(CallerSees("Mark what", from)) << modem.ReceivedData().substr(from);
  std::size_t screen = node->Output().size();
  Type("ziputil.zip\r");
  // Started again with the whole list, the new mark first. What the node sends right after
  // a transfer may reach rx rather than the caller's screen: the sysop's screen tells.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"ZIPUTIL.ZIP", "GOT1"}, {"BBSLIST.TXT", "GOT2"}, {"MODEMS.TXT", "GOT3"}};
  for (const auto& [name, got] : files) {
    ASSERT_TRUE(node->WaitFor("AutoLogOff command", 30000, screen)) << PlainScreen(node->Output());
    from = modem.ReceivedData().size();
    Type("\r");
    ASSERT_TRUE(CallerSees("SEND of " + name, from)) << modem.ReceivedData().substr(from);
    ASSERT_TRUE(CallerSees("<Ctrl X> aborts", from)) << modem.ReceivedData().substr(from);
    screen = node->Output().size();
    EXPECT_EQ(RunOnLine("rx -b -q --delay-startup 1 " + got, dir.path()), 0) << name;
    ASSERT_TRUE(node->WaitFor("Download successful!", 30000, screen)) << PlainScreen(node->Output());
    const std::string sent = dir.Read("FILES/" + name);
    const std::string received = dir.Read(got);
    ASSERT_GE(received.size(), sent.size()) << name;
    EXPECT_EQ(received.substr(0, sent.size()), sent) << name;
    from = modem.ReceivedData().size();
  }
  // Nothing stays marked: the download prompt offers no M)arked.
  for (int i = 0; i < 5 && !CallerSees("FILE command", from, 3000); ++i) Type("\r");
  from = modem.ReceivedData().size();
  Type("D\r");
  ASSERT_TRUE(CallerSees("#'s or file", from)) << modem.ReceivedData().substr(from);
  EXPECT_EQ(modem.ReceivedData().substr(from).find("M)arked"), std::string::npos) << modem.ReceivedData().substr(from);
  Type("\r");

  // G)oodbye: the file is sent, then the call ends at the next prompt (this caller's
  // level waits one second, from the password file).
  ASSERT_TRUE(CallerSees("FILE command", from));
  from = modem.ReceivedData().size();
  Type("D ARCHIVE.ZIP X\r");
  ASSERT_TRUE(CallerSees("AutoLogOff command", from)) << modem.ReceivedData().substr(from);
  Type("G\r");
  ASSERT_TRUE(CallerSees("<Ctrl X> aborts", from)) << modem.ReceivedData().substr(from);
  EXPECT_EQ(RunOnLine("rx -b -q --delay-startup 1 GOT4", dir.path()), 0);
  ASSERT_FALSE(WaitEvent("DTRDROP").empty()) << PlainScreen(node->Output());
  const std::string log = dir.Read("CALLERS");
  for (const auto& [name, got] : files) EXPECT_NE(log.find(name + " Downloaded"), std::string::npos) << name;
  EXPECT_NE(log.find("ARCHIVE.ZIP Downloaded"), std::string::npos) << log;
  EXPECT_NE(log.find("Auto-logoff"), std::string::npos) << log;
}

// A files ratio of 3 without uploads: the download is refused with the ratio, the minimum
// upload and the help; nothing is sent and the log tells why.
TEST_F(TransferLine, ADownloadOverTheRatioIsRefusedWithTheHelp) {
  SetConfigValuesInFile(dir / "MORV1.DEF", {{83, "\"PWD\""}, {286, "-1"}});
  dir.Write("PWD", ",100,60,0,0,0,0,0,0,3,0,0,0,0,0,0,0,0,1\r\n");
  ASSERT_NO_FATAL_FAILURE(CallAndLogOn(true));
  std::size_t from = modem.ReceivedData().size();
  Type("F\r");
  ASSERT_TRUE(CallerSees("FILE command", from));
  from = modem.ReceivedData().size();
  Type("D ARCHIVE.ZIP X\r");
  ASSERT_TRUE(CallerSees("Sorry, DL/UL ratio of 3:1  Files exceeded", from)) << modem.ReceivedData().substr(from);
  ASSERT_TRUE(CallerSees("FILE command", from, 30000)) << modem.ReceivedData().substr(from);
  const std::string told = modem.ReceivedData().substr(from);
  EXPECT_NE(told.find("Minimum upload of"), std::string::npos) << told;
  EXPECT_NE(told.find(dir.Read("HELP/RATIO.HLP").substr(0, 20)), std::string::npos) << told;
  EXPECT_EQ(told.find("AutoLogOff command"), std::string::npos) << told;
  EXPECT_EQ(told.find("<Ctrl X> aborts"), std::string::npos) << told;
  EXPECT_NE(dir.Read("CALLERS").find("ARCHIVE.ZIP Exceeds Users Ratio"), std::string::npos);
}

}  // namespace
}  // namespace morv
