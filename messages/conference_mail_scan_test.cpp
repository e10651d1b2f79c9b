#include "messages/conference_mail_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "callers/user_file.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "messages/conferences.h"
#include "platform/dos_files.h"
#include "tests/support/board_fixture.h"
#include "tests/support/message_fixture.h"

namespace morv {
namespace {

using fixtures::FixtureMessage;
using fixtures::MessageFileFixture;

TEST(MailScanLine, Layout) {
  EXPECT_EQ(MailScanLine("SALES", true, 12, true, true),
            "*SALES   :   12 new message(s) Some to you - Personal file(s)");
  EXPECT_EQ(MailScanLine("MAIN", false, 0, false, false),
            " MAIN    :   No new message(s)            ");
}

// A caller on the main board and three conferences he belongs to, each with new messages.
class MailScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(b.Run(Entry::StartUpOnce, Entry::LogonNameEntry), Entry::LogonNameEntry);
    node().cycle.core.LocalSession = false;
    CallerState& c = caller();
    c.CallerName = c.LogonCallerName = "ANN LEE";
    c.CallerFirstName = "ANN";
    node().cycle.conference.MainUserFileName = c.CurrentUserFileName = "C:\\USERS";
    c.CallerRecordNumber = 1;
    node().cycle.core.CommandNumber = 16;
    std::string list;
    for (const char* x : {"AAA", "BBB", "CCC"}) {
      MessageFileFixture file(0);
      for (int i = 1; i <= 4; ++i) {
        FixtureMessage message;
        message.number = i;
        file.Add(message);
      }
      file.WriteTo(b.dir / (std::string(x) + "M.DEF"));
      Member(std::string(x) + "U.DEF", 2);
      list += "\"C:\\" + std::string(x) + "U.DEF\",\"C:\\" + std::string(x) + "M.DEF\"\r\n";
    }
    b.dir.Write("CONFMAIL.DEF", list);
  }
  // A member file with the caller at record 1, who has read up to `lastRead`.
  void Member(const std::string& file, int lastRead) {
    ASSERT_EQ(CreateBlankUserFile(b.dir / file, 4), 0);
    UserRecord record;
    record.SetUserRecName("ANN LEE");
    UserOptions options = record.Options();
    options.LastMessageRead = static_cast<int16_t>(lastRead);
    record.SetOptions(options);
    std::string bytes = b.dir.Read(file);
    bytes.replace(0, 128, record.bytes());
    b.dir.Write(file, bytes);
  }
  Node& node() { return b.node; }
  CallerState& caller() { return node().cycle.caller; }
  void Type(const std::string& line) {
    typed += 50;
    b.port->QueueInputAt(b.At(typed), line + "\r");
  }
  std::string Output() { return b.port->TakeOutput(); }
  // The conferences in the order the scan showed them.
  std::string Order(const std::string& out) {
    std::string order;
    for (std::size_t at = out.find("    :   "); at != std::string::npos;
         at = out.find("    :   ", at + 1)) {
      order += out.substr(at - 3, 1);
    }
    return order;
  }

  BoardFixture b{"1 LOCAL"};
  int64_t typed = 0;
};

TEST_F(MailScanTest, GoesOnWhereTheLastScanStopped) {
  // J on the second conference ends the scan there and chooses it.
  Type("Y");
  Type("J");
  ScanConferencesForMail(node(), false, false, false);
  EXPECT_EQ(Order(Output()), "AB");
  EXPECT_EQ(node().cycle.conference.NextLinkedConference, "BBB");
  // The next scan starts after it and wraps round to the top.
  for (int i = 0; i < 3; ++i) Type("Y");
  ScanConferencesForMail(node(), false, false, false);
  EXPECT_EQ(Order(Output()), "CAB");
  // A list that shrank below the resume position is scanned once from its top.
  Type("Y");
  Type("N");
  ScanConferencesForMail(node(), false, false, false);
  EXPECT_EQ(Order(Output()), "AB");
  b.dir.Write("CONFMAIL.DEF", "\"C:\\AAAU.DEF\",\"C:\\AAAM.DEF\"\r\n");
  Type("Y");
  ScanConferencesForMail(node(), false, false, false);
  EXPECT_EQ(Order(Output()), "A");
}

TEST_F(MailScanTest, SinceLinksAndUnjoinIsRefusedForTheBoardOneIsIn) {
  ScanConferencesForMail(node(), false, true, false);
  EXPECT_EQ(node().cycle.messages.LinkedConferences, "AAA\rBBB\rCCC\r");
  EXPECT_NE(Output().find("*AAA     :    2 new message(s)"), std::string::npos);

  // In BBB: U on it is refused; U on CCC marks the caller's record there deleted.
  node().cycle.messages.MessageFileName = "C:\\BBBM.DEF";
  caller().CurrentUserFileName = "C:\\BBBU.DEF";
  for (const char* answer : {"Y", "U", "U"}) Type(answer);
  ScanConferencesForMail(node(), false, false, false);
  const std::string out = Output();
  EXPECT_NE(out.find("Can't omit yourself from the board or conference you're in"),
            std::string::npos);
  EXPECT_NE(out.find("Omitted you from CCC"), std::string::npos);
  EXPECT_EQ(b.dir.Read("CCCU.DEF").substr(0, 13), std::string(1, '\0') + "deleted user");
  EXPECT_EQ(b.dir.Read("BBBU.DEF").substr(0, 7), "ANN LEE");
}

TEST_F(MailScanTest, NothingJoined) {
  b.dir.Write("CONFMAIL.DEF", "\"C:\\USERS\",\"C:\\MESSAGES\"\r\n");
  ScanConferencesForMail(node(), false, true, false);
  EXPECT_NE(Output().find(" You have not joined any conferences"), std::string::npos);
}

}  // namespace
}  // namespace morv
