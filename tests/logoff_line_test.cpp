// The end of a call on a real pseudo-terminal against the scripted modem: the caller's
// goodbye, the hang-up by DTR the modem sees, the after-call command in command mode, the
// caller's record and this node's record on disk, and the node ready for the next cycle.
#include <poll.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "callers/user_file.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/logoff.h"
#include "core/logoff_menu.h"
#include "core/node.h"
#include "core/time_accounting.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"
#include "tests/support/line_platform.h"
#include "tests/support/logoff_fixture.h"
#include "tests/support/message_fixture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"

namespace morv {
namespace {


class LogoffLineTest : public ::testing::Test {
 protected:
  LogoffLineTest()
      : modem(dir / "modem-line"), node(LinePlatform(modem.link(), dir.path(), 5)) {
    port = static_cast<SerialPort*>(node.platform.port.get());
    NodeConfig& c = node.config;
    c.PortName = "COM1";
    c.PortSpeedText = "2400";
    c.ModemAfterCallCommand = "ATH0";
    c.DtrDropSeconds = 1;
    c.KeyboardTimeout = 60;
    c.UsersFileName = "USERS";
    c.MessagesFileName = "MESSAGES";
    c.CallersLogName = "CALLERS";
    c.LogAllEvents = TrueValue;
    c.StatisticsFileName = "STATS.TXT";
    c.HashFieldStart = 1;
    c.HashFieldLength = 31;
    c.SessionMinutes = 60;
    c.NodeCount = 2;
    c.BoardName = "LINE BOARD";
    node.cycle.core.NodeRecordNumber = 2;
    node.cycle.messages.MainMessageFileName = "MESSAGES";
    node.cycle.messages.MessageFileName = "MESSAGES";
    node.cycle.terminal.SpeedCode = -4;
    BuildLineEnd(node);

    fixtures::MessageFileFixture messages(2);
    fixtures::PutAt(messages.record(2), 1, "JOHN SMITH");
    fixtures::PutAt(messages.record(2), 57, "A");
    messages.WriteTo(dir / "MESSAGES");
    UserRecord john;
    john.SetUserRecName("JOHN SMITH");
    john.SetUserRecSecurity(20);
    john.SetOptions(UserOptions{});
    john.SetUserRecDownloads(0);
    john.SetUserRecUploads(0);
    john.SetUserRecTimeUsed(0);
    dir.Write("USERS", std::string(2 * 128, ' ') + john.bytes() + std::string(128, ' '));
  }

  // A caller connected and logged on with record 3, 10 minutes ago.
  void CallerOnLine() {
    ASSERT_TRUE(modem.ready());
    OpenCallerPort(node, "2400", ",N,8,1");
    ASSERT_EQ(node.cycle.ErrorCode, 0);
    ASSERT_FALSE(modem.WaitFor("OPENED").empty());
    WriteCallerRaw(node, "ATA\r");
    ASSERT_FALSE(modem.WaitFor("CONNECTED").empty());
    ASSERT_TRUE(modem.Command("CARRIER", "ON"));
    // The connect text is the modem's; the caller's words come after it.
    for (int i = 0; i < 2000 && port->Pending() < 16; ++i) node.platform.clock->SleepMillis(10);
    ASSERT_EQ(ReadPendingInput(node), "\r\nCONNECT 2400\r\n");

    NodeFiles(node);
    OpenCallersLog(node);
    CallerState& caller = node.cycle.caller;
    caller.CallerName = "JOHN SMITH";
    caller.CallerFirstName = "John";
    caller.CallerRecordNumber = 3;
    OpenUserFile(node);
    ReadUserRecord(node, 3);
    StartSessionClock(node);
    node.cycle.core.SessionAllowedSeconds = 3600;
    LoadCallerCounters(node);
    SnapshotLogonCounters(node);
    caller.LogonCompleted = true;
    const std::string line = "JOHN SMITH on at 01-01-26, 12:00 PM from HOME, 2400 BPS,N,8,1";
    node.cycle.core.CallSummaryText = line + std::string(128 - line.size(), ' ');
    node.platform.clock->SleepMillis(600 * 1000);
  }

  // Runs the logoff's entries until one that belongs to another unit.
  Entry Run(Entry entry) { return RunLogoffEntries(node, entry); }

  char NodeState() const { return dir.Read("MESSAGES")[128 + 56]; }
  bool LogHolds(const std::string& text) const {
    return dir.Read("CALLERS").find(text) != std::string::npos;
  }

  ScratchDir dir;
  ScriptedModem modem;
  Node node;
  SerialPort* port;
};

TEST_F(LogoffLineTest, CallerSaysGoodbyeAndTheNodeHangsUp) {
  CallerOnLine();
  ASSERT_TRUE(modem.Command("SEND", "G\r"));

  EXPECT_EQ(Run(Entry::GoodbyeCommand), Entry::StartCycle);

  // The caller saw the menu and the goodbye before the line dropped.
  EXPECT_FALSE(modem.WaitFor("DTRDROP").empty());
  const std::string seen = modem.ReceivedData();
  EXPECT_NE(seen.find(")o ahead, log me off now"), std::string::npos);
  EXPECT_NE(seen.find("John, Thanks for calling LINE BOARD and please call again!"),
            std::string::npos);
  // DTR up again, the modem reset in command mode, then the line closed for the next cycle.
  EXPECT_FALSE(modem.WaitFor("OPENED").empty());
  EXPECT_EQ(modem.WaitFor("CMD "), "CMD ATH0");
  EXPECT_FALSE(modem.WaitFor("DTRDROP").empty());

  EXPECT_EQ(NodeState(), 'I');
  EXPECT_EQ(UserRecord(dir.Read("USERS").substr(256, 128)).UserRecTimeUsed(), 10);
  EXPECT_TRUE(LogHolds("Logged off"));
  EXPECT_TRUE(LogHolds("JOHN SMITH on at 01-01-26"));
  EXPECT_TRUE(dir.Exists("STATS.TXT"));
}

TEST_F(LogoffLineTest, LineDropsInTheMiddleOfACommand) {
  CallerOnLine();
  ASSERT_TRUE(modem.Command("HANGUP"));
  // The command that was running finds the caller gone.
  CallerGone(node);
  ASSERT_EQ(node.cycle.ModeWord, -1);
  // The carrier test reset the modem at once; the after-call work does not hang up again.
  EXPECT_TRUE(node.cycle.terminal.ModemResetAfterDrop);

  EXPECT_EQ(Run(Entry::EndSession), Entry::StartCycle);

  EXPECT_EQ(NodeState(), 'I');
  EXPECT_EQ(UserRecord(dir.Read("USERS").substr(256, 128)).UserRecTimeUsed(), 10);
  EXPECT_TRUE(LogHolds("Carrier dropped"));
  EXPECT_TRUE(LogHolds("JOHN SMITH on at 01-01-26"));
  EXPECT_FALSE(LogHolds("Logged off"));
}

}  // namespace
}  // namespace morv
