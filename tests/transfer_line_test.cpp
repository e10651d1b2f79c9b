// The node program on a modem line with lrzsz as the caller's transfer programs: a download
// by the node's Xmodem to rx, an upload by sx to the node's CRC Xmodem, described before
// the transfer, tested by the sample board's ZIP batch and entered in the sample's upload
// directory file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <string>
#include <vector>

#include "callers/user_record.h"
#include "tests/support/config_values.h"
#include "tests/support/known_caller.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"

namespace morv {
namespace {

bool HaveLrzsz() { return ::access("/usr/bin/rx", X_OK) == 0 && ::access("/usr/bin/sx", X_OK) == 0; }

class TransferLine : public ::testing::Test {
 protected:
  TransferLine() : modem(dir / "modem-line") {
    CopySampleBoard(dir.path());
    dir.MakeDir("UPLOAD");
    SetConfigValuesInFile(dir / "MORV1.DEF", {{41, "\"COM1\""},
                                              {214, "1"},
                                              {249, "0"},
                                              {248, "0"},
                                              {250, "-1"}});
    dir.Write("DRIVES.MAP", "C: .\r\nCOM1: modem-line\r\n");
    // The known caller, at level 100.
    UserRecord john = KnownCaller();
    john.SetUserRecSecurity(100);
    PlaceInUserFile(dir, john);
  }

  bool CallerSees(const std::string& text, std::size_t from, int boundMillis = 20000) {
    for (int waited = 0; waited < boundMillis; waited += 50) {
      if (modem.ReceivedData().find(text, from) != std::string::npos) return true;
      modem.WaitFor("DATA ", 50);
      node->WaitFor("\x01\x02", 1);
    }
    return false;
  }
  std::string WaitEvent(const std::string& prefix, int boundMillis = 30000) {
    for (int waited = 0; waited < boundMillis; waited += 100) {
      std::string event = modem.WaitFor(prefix, 100);
      if (!event.empty()) return event;
      node->WaitFor("\x01\x02", 1);
    }
    return "";
  }
  void Type(const std::string& text) { ASSERT_TRUE(modem.Command("SEND", text)); }
  // Runs the caller's program on the line; its exit status.
  int Run(const std::string& args) {
    if (!modem.Post("RUN " + args)) return -2;
    const std::string ran = WaitEvent("RAN ", 120000);
    return ran.empty() ? -3 : std::atoi(ran.c_str() + 4);
  }

  ScratchDir dir;
  ScriptedModem modem;
  std::unique_ptr<PtyProcess> node;
};

TEST_F(TransferLine, DownloadToRxAndUploadFromSx) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is not installed";
  ASSERT_TRUE(modem.ready());
  ASSERT_TRUE(modem.Command("ANSWER", "\r\nCONNECT 14400\r\n"));
  node = std::make_unique<PtyProcess>(BuiltProgram("morv-pc"), std::vector<std::string>{"1"}, dir.path());
  ASSERT_EQ(WaitEvent("CMD ATZ"), "CMD ATZ");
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
  for (int i = 0; i < 20 && !prompt; ++i) {
    prompt = CallerSees(" command <", logon, 3000);
    if (!prompt) Type("\r");
  }
  ASSERT_TRUE(prompt) << modem.ReceivedData().substr(logon);

  // The download in the file section: names and the protocol letter on the command line,
  // no question.
  from = modem.ReceivedData().size();
  Type("F\r");
  ASSERT_TRUE(CallerSees("FILE command", from)) << modem.ReceivedData().substr(from);
  from = modem.ReceivedData().size();
  Type("D ARCHIVE.ZIP X\r");
  ASSERT_TRUE(CallerSees("AutoLogOff command", from)) << modem.ReceivedData().substr(from);
  Type("\r");
  ASSERT_TRUE(CallerSees("<Ctrl X> aborts", from))
      << modem.ReceivedData().substr(from) << "\n---\n" << PlainScreen(node->Output()).substr(PlainScreen(node->Output()).size() > 1500 ? PlainScreen(node->Output()).size() - 1500 : 0);
  EXPECT_EQ(Run("DIR=" + dir.path() + " rx -b -q --delay-startup 1 GOT.ZIP"), 0);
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
  bool ready = false;
  for (int i = 0; i < 10 && !ready; ++i) {
    const std::size_t mark = modem.ReceivedData().size();
    ready = CallerSees("<Ctrl X> aborts", from, 3000);
    if (ready) break;
    const std::string tail = modem.ReceivedData().substr(mark > 60 ? mark - 60 : 0);
    Type(tail.find("extended description") != std::string::npos ? "N\r"
         : tail.find("category (D=default") != std::string::npos ? "D\r"
         : tail.find("or name (2 Char. Min.)") != std::string::npos ? "A\r"  // for everybody
                                                                     : "N\r");
  }
  ASSERT_TRUE(ready) << modem.ReceivedData().substr(from);
  EXPECT_EQ(Run("DIR=" + dir.path() + " sx -b -q NEWFILE.ZIP"), 0);
  ASSERT_TRUE(node->WaitFor("Thanks for the upload!", 30000)) << PlainScreen(node->Output());
  const std::string arrived = dir.Read("UPLOAD/NEW.ZIP");
  ASSERT_GE(arrived.size(), zip.size());
  EXPECT_EQ(arrived.substr(0, zip.size()), zip);
  EXPECT_FALSE(dir.Exists("UPLOAD/NEW.ZIP.UP~"));
  EXPECT_NE(dir.Read("FILES/UPLOAD.DIR").find("An upload over the modem line"), std::string::npos)
      << dir.Read("FILES/UPLOAD.DIR") << "\n---\n" << modem.ReceivedData().substr(from);

  from = modem.ReceivedData().size();
  Type("G\r");
  ASSERT_TRUE(CallerSees("Enter Choice", from));
  Type("G\r");
  ASSERT_FALSE(WaitEvent("DTRDROP").empty());
  const std::string log = dir.Read("CALLERS");
  EXPECT_NE(log.find("ARCHIVE.ZIP Downloaded"), std::string::npos);
  EXPECT_NE(log.find("NEW.ZIP >> uploaded <<"), std::string::npos);
}

// Described after the transfer, on a board that credits upload time generously: the entry
// reaches the directory file, the log and the counters, and the caller is told of the time.
TEST_F(TransferLine, AnUploadDescribedAfterTheTransferEarnsTime) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is not installed";
  SetConfigValuesInFile(dir / "MORV1.DEF", {{323, "0"}, {133, "6000"}});
  ASSERT_TRUE(modem.ready());
  ASSERT_TRUE(modem.Command("ANSWER", "\r\nCONNECT 14400\r\n"));
  node = std::make_unique<PtyProcess>(BuiltProgram("morv-pc"), std::vector<std::string>{"1"}, dir.path());
  ASSERT_EQ(WaitEvent("CMD ATZ"), "CMD ATZ");
  ASSERT_TRUE(modem.RingUntilAnswered([this] { node->WaitFor("\x01\x02", 1); })) << node->Output();
  ASSERT_FALSE(WaitEvent("CONNECTED").empty());
  std::size_t from = modem.ReceivedData().size();
  ASSERT_TRUE(CallerSees("FIRST name", from));
  Type("john smith\r");
  ASSERT_TRUE(CallerSees("Password", from));
  Type("secret\r");
  const std::size_t logon = modem.ReceivedData().size();
  bool prompt = false;
  for (int i = 0; i < 20 && !prompt; ++i) {
    prompt = CallerSees(" command <", logon, 3000);
    if (!prompt) Type("\r");
  }
  ASSERT_TRUE(prompt) << modem.ReceivedData().substr(logon);
  from = modem.ReceivedData().size();
  Type("F\r");
  ASSERT_TRUE(CallerSees("FILE command", from));

  const std::string zip = dir.Read("FILES/GAMES.ZIP");
  dir.Write("LATER.ZIP", zip);
  from = modem.ReceivedData().size();
  Type("U LATER.ZIP C\r");
  ASSERT_TRUE(CallerSees("<Ctrl X> aborts", from)) << modem.ReceivedData().substr(from);
  EXPECT_EQ(modem.ReceivedData().find("Describe ", from), std::string::npos) << "asked after";
  EXPECT_EQ(Run("DIR=" + dir.path() + " sx -b -q LATER.ZIP"), 0);
  // The questions after the transfer: the addressee, the description and what follows it.
  bool thanked = false;
  bool described = false;
  for (int i = 0; i < 12 && !thanked; ++i) {
    thanked = CallerSees("Thanks for the upload!", from, 3000);
    if (thanked) break;
    const std::string data = modem.ReceivedData();
    const std::string tail = data.substr(data.size() > 80 ? data.size() - 80 : 0);
    if (tail.find("Describe ") != std::string::npos || tail.find("---|") != std::string::npos) {
      Type("Described once it arrived\r");
      described = true;
    } else {
      Type(tail.find("category (D=default") != std::string::npos ? "D\r"
           : tail.find("or name (2 Char. Min.)") != std::string::npos ? "A\r"
                                                                       : "N\r");
    }
  }
  EXPECT_TRUE(described) << modem.ReceivedData().substr(from);
  ASSERT_TRUE(thanked) << modem.ReceivedData().substr(from);
  const std::string told = modem.ReceivedData().substr(from);
  const std::size_t thanks = modem.ReceivedData().rfind("Thanks for the upload!");
  EXPECT_NE(told.find("Increased session time by"), std::string::npos) << told;
  // A credit larger than the time on so far leaves the caller more time, not none.
  EXPECT_EQ(modem.ReceivedData().find("You have no time left", from), std::string::npos);
  EXPECT_NE(dir.Read("FILES/UPLOAD.DIR").find("Described once it arrived"), std::string::npos)
      << dir.Read("FILES/UPLOAD.DIR");
  const std::string arrived = dir.Read("UPLOAD/LATER.ZIP");
  ASSERT_GE(arrived.size(), zip.size());
  EXPECT_EQ(arrived.substr(0, zip.size()), zip);

  from = modem.ReceivedData().size();
  Type("G\r");
  ASSERT_TRUE(CallerSees("Enter Choice", from)) << modem.ReceivedData().substr(thanks);
  Type("G\r");
  ASSERT_FALSE(WaitEvent("DTRDROP").empty());
  EXPECT_NE(dir.Read("CALLERS").find("LATER.ZIP >> uploaded <<"), std::string::npos);
  const std::string users = dir.Read("USERS");
  const std::size_t john = users.find("JOHN SMITH ");
  ASSERT_NE(john, std::string::npos);
  EXPECT_EQ(UserRecord(users.substr(john, UserRecordLength)).UserRecUploads(), 1);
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
  ASSERT_TRUE(modem.ready());
  ASSERT_TRUE(modem.Command("ANSWER", "\r\nCONNECT 14400\r\n"));
  node = std::make_unique<PtyProcess>(BuiltProgram("morv-pc"), std::vector<std::string>{"1"}, dir.path());
  ASSERT_EQ(WaitEvent("CMD ATZ"), "CMD ATZ");
  ASSERT_TRUE(modem.RingUntilAnswered([this] { node->WaitFor("\x01\x02", 1); })) << node->Output();
  ASSERT_FALSE(WaitEvent("CONNECTED").empty());
  std::size_t from = modem.ReceivedData().size();
  ASSERT_TRUE(CallerSees("FIRST name", from));
  Type("john smith\r");
  ASSERT_TRUE(CallerSees("Password", from));
  Type("secret\r");
  const std::size_t logon = modem.ReceivedData().size();
  bool prompt = false;
  for (int i = 0; i < 20 && !prompt; ++i) {
    prompt = CallerSees(" command <", logon, 3000);
    if (!prompt) Type("\r");
  }
  ASSERT_TRUE(prompt) << modem.ReceivedData().substr(logon);
  from = modem.ReceivedData().size();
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
    EXPECT_EQ(Run("DIR=" + dir.path() + " rx -b -q --delay-startup 1 " + got), 0) << name;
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
  EXPECT_EQ(Run("DIR=" + dir.path() + " rx -b -q --delay-startup 1 GOT4"), 0);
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
  ASSERT_TRUE(modem.ready());
  ASSERT_TRUE(modem.Command("ANSWER", "\r\nCONNECT 14400\r\n"));
  node = std::make_unique<PtyProcess>(BuiltProgram("morv-pc"), std::vector<std::string>{"1"}, dir.path());
  ASSERT_EQ(WaitEvent("CMD ATZ"), "CMD ATZ");
  ASSERT_TRUE(modem.RingUntilAnswered([this] { node->WaitFor("\x01\x02", 1); })) << node->Output();
  ASSERT_FALSE(WaitEvent("CONNECTED").empty());
  std::size_t from = modem.ReceivedData().size();
  ASSERT_TRUE(CallerSees("FIRST name", from));
  Type("john smith\r");
  ASSERT_TRUE(CallerSees("Password", from));
  Type("secret\r");
  const std::size_t logon = modem.ReceivedData().size();
  bool prompt = false;
  for (int i = 0; i < 20 && !prompt; ++i) {
    prompt = CallerSees(" command <", logon, 3000);
    if (!prompt) Type("\r");
  }
  ASSERT_TRUE(prompt) << modem.ReceivedData().substr(logon);
  from = modem.ReceivedData().size();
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
