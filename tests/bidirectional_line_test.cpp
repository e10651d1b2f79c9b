// The sample board's two-way protocol on a modem line: the node runs BIDI.BAT as a child, whose
// sz sends the caller's download and whose rz then takes the caller's upload; the caller's
// side runs rz and then sz through the scripted modem. One run moves a file each way.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "callers/user_record.h"
#include "tests/support/line_node.h"

namespace morv {
namespace {

bool HaveLrzsz() {
  for (const char* p : {"/usr/bin/sz", "/usr/bin/rz"}) {
    if (::access(p, X_OK) != 0) return false;
  }
  return true;
}

class BidirectionalLine : public LineBoardTest {
 protected:
  BidirectionalLine() { dir.MakeDir("CALLER"); }
  // The caller's record as the logoff saved it, once its downloads show `downloads`.
  UserRecord Stored(int16_t downloads) {
    for (int i = 0; i < 100 && Stored().UserRecDownloads() != downloads; ++i) node->WaitFor("\x01\x02", 100);
    return Stored();
  }
  UserRecord Stored() { return UserRecord(dir.Read("USERS").substr(static_cast<std::size_t>(slot - 1) * 128, 128)); }
  std::string Log() { return dir.Read("CALLERS"); }
  std::string Tail() {
    const std::string screen = Screen();
    return screen.size() > 2500 ? screen.substr(screen.size() - 2500) : screen;
  }
};

TEST_F(BidirectionalLine, AFileDownAndAFileUpInOneRun) {
  if (!HaveLrzsz()) GTEST_SKIP() << "lrzsz is not installed";
  const std::string zip = dir.Read("FILES/GAMES.ZIP");
  dir.Write("CALLER/UP.ZIP", zip);
  // The caller's program: take what the board sends, then send the upload.
  dir.Write("CALLER/BOTH", "rz -u -q\nsz -q UP.ZIP\n");
  ASSERT_NO_FATAL_FAILURE(CallAndLogOn());
  ASSERT_NO_FATAL_FAILURE(TypeAndSee("F", "FILE command"));

  // The protocol code typed with the download; the upload dialogue follows at once.
  std::size_t from = Mark();
  Type("D ARCHIVE.ZIP T\r");
  ASSERT_TRUE(CallerSees("AutoLogOff command", from)) << Since(from);
  Type("\r");
  ASSERT_TRUE(CallerSees("Upld what file(s)", from)) << Since(from);
  from = Mark();
  Type("UP.ZIP\r");
  ASSERT_TRUE(AnswerUploadQuestions("Sent the other way in the same run", "Ready to send: ", from)) << Tail();
  EXPECT_EQ(Since(from).find("Transfer Protocol"), std::string::npos) << "asked for a protocol again";
  EXPECT_EQ(RunOnLine("sh BOTH", dir / "CALLER"), 0);
  ASSERT_TRUE(node->WaitFor("UPLOAD successful!", 30000)) << Tail();
  ASSERT_TRUE(CallerSees("FILE command", from, 30000) || (Type("\r"), CallerSees("FILE command", from))) << Tail();

  EXPECT_EQ(dir.Read("CALLER/ARCHIVE.ZIP"), dir.Read("FILES/ARCHIVE.ZIP"));
  EXPECT_EQ(dir.Read("UPLOAD/UP.ZIP"), zip);
  EXPECT_FALSE(dir.Exists("UPLOAD/UP.ZIP.UP~"));
  EXPECT_FALSE(dir.Exists("UPLOAD/NODE1RECV/UP.ZIP"));
  EXPECT_FALSE(dir.Exists("XFER1.DEF"));
  const std::string screen = Screen();
  EXPECT_NE(screen.find("Download successful!"), std::string::npos) << screen;
  EXPECT_NE(screen.find(" Stats on this Transfer ..."), std::string::npos);
  EXPECT_NE(screen.find("ARCHIVE.ZIP         "), std::string::npos) << screen;
  EXPECT_NE(screen.find("UP.ZIP              "), std::string::npos) << screen;
  EXPECT_EQ(screen.find("Additional File"), std::string::npos) << screen;
  EXPECT_NE(dir.Read("FILES/UPLOAD.DIR").find("Sent the other way in the same run"), std::string::npos)
      << dir.Read("FILES/UPLOAD.DIR");
  const std::string log = Log();
  EXPECT_NE(log.find("ARCHIVE.ZIP Downloaded"), std::string::npos) << log;
  EXPECT_NE(log.find("using T"), std::string::npos);
  EXPECT_NE(log.find("UP.ZIP >> uploaded <<"), std::string::npos) << log;
  EXPECT_EQ(log.find("Not Found!"), std::string::npos) << log;
  ASSERT_NO_FATAL_FAILURE(LogOff());
  EXPECT_EQ(Stored(1).UserRecDownloads(), 1);
  EXPECT_EQ(Stored().UserRecUploads(), 1);
}

}  // namespace
}  // namespace morv
