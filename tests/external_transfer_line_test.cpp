// The sample board's outside protocols on a modem line, lrzsz at both ends: the node runs the
// board's SEND.BAT and RECV.BAT (sz, sb, rz) as children on its line while the caller's
// side runs rz, rb and sz through the scripted modem. A Zmodem download and upload (with a
// file the caller did not announce and one the board has already), and a Ymodem batch of
// two marked files.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "callers/user_record.h"
#include "tests/support/line_node.h"

namespace morv {
namespace {

bool HaveLrzsz() {
  for (const char* p : {"/usr/bin/sz", "/usr/bin/rz", "/usr/bin/sb", "/usr/bin/rb"}) {
    if (::access(p, X_OK) != 0) return false;
  }
  return true;
}

class ExternalTransferLine : public LineBoardTest {
 protected:
  ExternalTransferLine() { dir.MakeDir("CALLER"); }
  static std::string Tail(const std::string& text) { return text.size() > 2500 ? text.substr(text.size() - 2500) : text; }
  // The caller's record as the logoff saved it.
  UserRecord Stored(int16_t downloads) {
    for (int i = 0; i < 100 && Stored().UserRecDownloads() != downloads; ++i) node->WaitFor("\x01\x02", 100);
    return Stored();
  }
  UserRecord Stored() {
    return UserRecord(dir.Read("USERS").substr(static_cast<std::size_t>(slot - 1) * 128, 128));
  }
  // The caller's transfer program, in the caller's own directory.
  int RunAtCaller(const std::string& command) { return RunOnLine(command, dir / "CALLER"); }
  std::string Log() { return dir.Read("CALLERS"); }

  void CallAtFileSection() {
    ASSERT_NO_FATAL_FAILURE(CallAndLogOn());
    ASSERT_NO_FATAL_FAILURE(TypeAndSee("F", "FILE command"));
  }

  // Waits for the prompt (from `from` on) and answers it; `from` moves past it.
  bool Answer(const std::string& prompt, const std::string& answer, std::size_t& from) {
    if (!CallerSees(prompt, from)) return false;
    from = modem.ReceivedData().size();
    Type(answer + "\r");
    return true;
  }
  // The description of an upload: the description, for everybody, the default category.
  // An additional file is not asked for its addressee again.
  bool Describe(const std::string& name, std::size_t& from, bool addressee = true) {
    if (!CallerSees("Describe " + name, from) || !CallerSees("-|", from)) return false;
    from = modem.ReceivedData().size();
    Type("A file sent by Zmodem: " + name + "\r");
    return (!addressee || Answer("or name (2 Char. Min.)", "A", from)) && Answer("category (D=default", "D", from);
  }
};

TEST_F(ExternalTransferLine, ZmodemDownloadAndUpload) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is not installed";
  ASSERT_NO_FATAL_FAILURE(CallAtFileSection());

  // Down: the protocol code typed with the name; the node's sz as a child, the caller's rz.
  std::size_t from = modem.ReceivedData().size();
  Type("D ARCHIVE.ZIP Z\r");
  ASSERT_TRUE(CallerSees("AutoLogOff command", from)) << modem.ReceivedData().substr(from);
  Type("\r");
  ASSERT_TRUE(CallerSees("Ready to send: ", from)) << modem.ReceivedData().substr(from);
  EXPECT_EQ(RunAtCaller("rz -u -q"), 0);
  ASSERT_TRUE(node->WaitFor("Download successful!", 30000)) << PlainScreen(node->Output());
  EXPECT_EQ(dir.Read("CALLER/ARCHIVE.ZIP"), dir.Read("FILES/ARCHIVE.ZIP"));
  const std::string screen = PlainScreen(node->Output());
  EXPECT_NE(screen.find(" Stats on this Transfer ..."), std::string::npos) << screen;
  EXPECT_NE(screen.find("ARCHIVE.ZIP         "), std::string::npos) << screen;
  ASSERT_TRUE(CallerSees("FILE command", from, 30000) || (Type("\r"), CallerSees("FILE command", from)));
  EXPECT_NE(Log().find("ARCHIVE.ZIP Downloaded"), std::string::npos) << Log();
  EXPECT_NE(Log().find("using Z"), std::string::npos);

  // Up: the announced NEW.ZIP, EXTRA.ZIP the caller did not announce, and GAMES.ZIP, which
  // the board has already.
  const std::string zip = dir.Read("FILES/GAMES.ZIP");
  dir.Write("CALLER/NEW.ZIP", zip);
  dir.Write("CALLER/EXTRA.ZIP", zip);
  dir.Write("CALLER/GAMES.ZIP", "not the board's games");
  from = modem.ReceivedData().size();
  Type("U NEW.ZIP Z\r");
  ASSERT_TRUE(Describe("NEW.ZIP", from)) << Tail(PlainScreen(node->Output()));
  ASSERT_TRUE(Answer("extended description of NEW.ZIP", "N", from)) << Tail(PlainScreen(node->Output()));
  ASSERT_TRUE(CallerSees("Ready to receive: ", from)) << Tail(PlainScreen(node->Output()));
  EXPECT_EQ(RunAtCaller("sz -q NEW.ZIP EXTRA.ZIP GAMES.ZIP"), 0);
  ASSERT_TRUE(node->WaitFor("Additional File EXTRA.ZIP Detected!", 30000)) << Tail(PlainScreen(node->Output()));
  from = modem.ReceivedData().size();
  ASSERT_TRUE(Describe("EXTRA.ZIP", from, false)) << Tail(PlainScreen(node->Output()));
  ASSERT_TRUE(CallerSees("FILE command", from, 60000)) << Tail(PlainScreen(node->Output()));
  const std::string after = PlainScreen(node->Output());
  EXPECT_NE(after.find("Additional File GAMES.ZIP already exists here!"), std::string::npos) << after;
  EXPECT_NE(after.find("Deleting file & removing credits!"), std::string::npos);
  EXPECT_NE(after.find("UPLOAD successful!"), std::string::npos);
  EXPECT_EQ(dir.Read("UPLOAD/NEW.ZIP"), zip);
  EXPECT_EQ(dir.Read("UPLOAD/EXTRA.ZIP"), zip);
  EXPECT_FALSE(dir.Exists("UPLOAD/GAMES.ZIP"));
  EXPECT_EQ(dir.Read("FILES/GAMES.ZIP"), zip);
  EXPECT_FALSE(dir.Exists("UPLOAD/NEW.ZIP.UP~"));
  EXPECT_FALSE(dir.Exists("UPLOAD/NODE1RECV/NEW.ZIP"));
  EXPECT_FALSE(dir.Exists("XFER1.DEF"));
  EXPECT_NE(Log().find("Duplicate additional file GAMES.ZIP deleted!"), std::string::npos) << Log();
  EXPECT_NE(Log().find("NEW.ZIP >> uploaded <<"), std::string::npos) << Log();
  EXPECT_NE(Log().find("EXTRA.ZIP >> uploaded <<"), std::string::npos) << Log();
  ASSERT_NO_FATAL_FAILURE(LogOff());
  EXPECT_EQ(Stored(1).UserRecDownloads(), 1);
  EXPECT_EQ(Stored().UserRecUploads(), 2);
}

TEST_F(ExternalTransferLine, YmodemBatchOfTwoMarkedFiles) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is not installed";
  ASSERT_NO_FATAL_FAILURE(CallAtFileSection());
  std::size_t from = modem.ReceivedData().size();
  Type("L\r");
  ASSERT_TRUE(CallerSees("Directory (L)ist", from)) << modem.ReceivedData().substr(from);
  Type("general\r");
  ASSERT_TRUE(CallerSees("M)ark", from)) << modem.ReceivedData().substr(from);
  from = modem.ReceivedData().size();
  Type("m bbslist.txt modems.txt\r");
  ASSERT_TRUE(CallerSees("2 file(s) now marked", from)) << modem.ReceivedData().substr(from);
  for (int i = 0; i < 5 && !CallerSees("FILE command", from, 2000); ++i) Type("\r");
  from = modem.ReceivedData().size();
  Type("D M B\r");
  ASSERT_TRUE(CallerSees("AutoLogOff command", from)) << modem.ReceivedData().substr(from);
  Type("\r");
  ASSERT_TRUE(CallerSees("Ready to send: ", from)) << modem.ReceivedData().substr(from);
  ASSERT_TRUE(CallerSees("(BATCH)", from));
  EXPECT_EQ(RunAtCaller("rb -u -q"), 0);
  ASSERT_TRUE(node->WaitFor("Download successful!", 30000)) << PlainScreen(node->Output());
  ASSERT_TRUE(CallerSees("FILE command", from, 30000) || (Type("\r"), CallerSees("FILE command", from)));
  EXPECT_EQ(dir.Read("CALLER/BBSLIST.TXT"), dir.Read("FILES/BBSLIST.TXT"));
  EXPECT_EQ(dir.Read("CALLER/MODEMS.TXT"), dir.Read("FILES/MODEMS.TXT"));
  EXPECT_NE(Log().find("BBSLIST.TXT Downloaded"), std::string::npos) << Log();
  EXPECT_NE(Log().find("MODEMS.TXT Downloaded"), std::string::npos) << Log();
  // Both are sent: nothing stays marked.
  ASSERT_TRUE(CallerSees("FILE command", from, 30000) || (Type("\r"), CallerSees("FILE command", from)));
  from = modem.ReceivedData().size();
  Type("D\r");
  ASSERT_TRUE(CallerSees("#'s or file", from)) << modem.ReceivedData().substr(from);
  EXPECT_EQ(modem.ReceivedData().substr(from).find("M)arked"), std::string::npos) << modem.ReceivedData().substr(from);
  Type("\r");
  ASSERT_NO_FATAL_FAILURE(LogOff());
  // The caller's record counts both files.
  EXPECT_EQ(Stored(2).UserRecDownloads(), 2);
}

}  // namespace
}  // namespace morv
