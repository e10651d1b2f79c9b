// Doors on the sample board, with the node program running for real: a new caller on the
// scripted modem's line registers and is sent through HELLO as the logon door, a shell script
// that reads DOOR.SYS, asks a question on the caller's line and hands back a new level and
// city; a caller who hangs up inside the door ends it; the same door for a telnet caller,
// through the node's relay; and the same door at the console.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/config_values.h"
#include "tests/support/line_node.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/socket_caller.h"

namespace morv {
namespace {

using Script = SessionScript;

// The registration up to the logon door, as a new caller answers it: the whole logon but its
// page pause, bulletin and mail questions, which come after the door.
const Script kRegistration = [] {
  Script script = NewCallerLogon();
  script.resize(script.size() - 4);
  return script;
}();
// After the door, to the main prompt and out.
// The door's screens, the welcome, the news and the bulletin menu fill the page: its pause
// comes first.
const Script kToTheEnd = {{"More ", ""},
                          {"Read what bulletin(s)", ""},
                          {"Check mail in MAIN ([Y],N)?", ""},
                          {"mail for you", ""},
                          {"Read them now? ([Y],N)", "n"},
                          {"MAIN command", "g"},
                          {"Enter Choice", ""}};

std::string UserRecord(const ScratchDir& board, const std::string& name) {
  const std::string users = board.Read("USERS");
  for (std::size_t at = 0; at + 128 <= users.size(); at += 128) {
    if (users.compare(at, name.size() + 1, name + " ") == 0) return users.substr(at, 128);
  }
  return "";
}

// The sample board with HELLO as the logon door and what an earlier call left behind: a
// result file that would make the caller a sysop and a DOOR.SYS of another caller.
void PrepareBoard(const ScratchDir& board, bool copy = true) {
  if (copy) CopySampleBoard(board.path());
  board.Write("DOUT1.DEF", "SL,90\r\n\"UR(63:24)\",OLD RESULT\r\n");
  board.Write("DOOR.SYS", std::string(9, '\n') + "EARLIER CALLER\nNOWHERE\n");
  SetConfigValuesInFile(board / "MORV1.DEF", {{280, "\"C:\\HELLO.BAT\""}});
}

struct ModemBoard : LineBoard, LineNode {
  const ScratchDir& board = dir;
  std::size_t mark = 0;

  // The sample's other drives kept beside the line; one ring, calls after calls.
  ModemBoard() : LineBoard(1, "L: LIBRARY\r\nE: CDROM\r\n"), LineNode(dir) {
    PrepareBoard(board, false);
    SetConfigValuesInFile(board / "MORV1.DEF", {{7, "1"}, {65, "0"}});
  }

  // The node started; it answers a ring once it waits for one.
  void Answered() {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(node->WaitFor("WAITING FOR RING", 20000));
    ASSERT_NO_FATAL_FAILURE(Ring());
  }
  // Waits for the caller to see the text (after what was waited for last).
  bool CallerSees(std::string_view text, int boundMillis = 20000) {
    if (!LineNode::CallerSees(std::string(text), mark, boundMillis)) return false;
    mark = modem.ReceivedData().find(text, mark) + text.size();
    return true;
  }
  bool Answer(const Script& script) {
    for (const auto& [prompt, reply] : script) {
      if (!CallerSees(prompt)) {
        ADD_FAILURE() << "the caller never saw \"" << prompt << "\":\n" << modem.ReceivedData();
        return false;
      }
      if (!modem.Command("SEND", reply + "\r")) return false;
    }
    return true;
  }
  std::string ModemEvent(std::string_view prefix, int boundMillis) {
    return WaitEvent(std::string(prefix), boundMillis);
  }
};

TEST(DoorSession, NewCallerThroughTheLogonDoorOnTheModemLine) {
  ModemBoard b;
  ASSERT_NO_FATAL_FAILURE(b.Answered());
  ASSERT_TRUE(b.Answer(kRegistration));
  ASSERT_TRUE(b.Answer({{"Registration door loaded at ", ""}}));
  // The door's own text from this call's DOOR.SYS, and the answer reaches it.
  ASSERT_TRUE(b.CallerSees("Hello, JANE ROE of SPRINGFIELD IL!")) << b.modem.ReceivedData();
  ASSERT_TRUE(b.Answer({{"Which city do you call from now? ", "new city"}}));
  EXPECT_TRUE(b.CallerSees("Thank you, back to the board."));
  EXPECT_TRUE(b.CallerSees("Security changed to 15")) << b.modem.ReceivedData();
  EXPECT_TRUE(b.CallerSees("Welcome back from HELLO, Jane."));
  ASSERT_TRUE(b.Answer(kToTheEnd));
  EXPECT_FALSE(b.ModemEvent("OPENED", 30000).empty());

  const std::string record = UserRecord(b.board, "JANE ROE");
  ASSERT_EQ(record.size(), 128u);
  EXPECT_EQ(record.substr(62, 24), "NEW CITY" + std::string(16, ' '));
  EXPECT_EQ(record.substr(46, 2), std::string("\x0f\x00", 2));  // level 15
  EXPECT_FALSE(b.board.Exists("DOUT1.DEF"));
  const std::string log = b.board.Read("CALLERS");
  EXPECT_NE(log.find("HELLO door opened at "), std::string::npos);
  EXPECT_NE(log.find("Door reset security to  15"), std::string::npos);
  EXPECT_NE(log.find("Door set UR 63: 24 to <NEW CITY>"), std::string::npos);
  EXPECT_EQ(log.find("Secret1"), std::string::npos);
  EXPECT_EQ(log.find("SECRET1"), std::string::npos);
}

TEST(DoorSession, AHangUpInsideTheDoorEndsIt) {
  ModemBoard b;
  ASSERT_NO_FATAL_FAILURE(b.Answered());
  ASSERT_TRUE(b.Answer(kRegistration));
  ASSERT_TRUE(b.Answer({{"Registration door loaded at ", ""}}));
  ASSERT_TRUE(b.CallerSees("Which city do you call from now? "));
  ASSERT_TRUE(b.modem.Command("HANGUP"));
  // The door ends with the line, well before the node's own bound, and the node waits for
  // the next call; the door handed nothing back.
  EXPECT_FALSE(b.ModemEvent("OPENED", 25000).empty());
  EXPECT_EQ(b.ModemEvent("CMD ", 20000), "CMD ATZ");
  EXPECT_FALSE(b.board.Exists("DOUT1.DEF"));
  EXPECT_EQ(UserRecord(b.board, "JANE ROE").substr(62, 14), "SPRINGFIELD IL");
}

TEST(DoorSession, ATelnetCallerInTheDoor) {
  ScratchDir board;
  PrepareBoard(board);
  const int port = FreeTcpPort();
  board.Write("DRIVES.MAP",
              board.Read("DRIVES.MAP") + "COM1: telnet:127.0.0.1:" + std::to_string(port) + "\r\n");
  SetConfigValuesInFile(board / "MORV1.DEF", {{41, "\"COM1\""}, {248, "0"}, {249, "0"}});
  PtyProcess node(BuiltProgram("morv-pc"), {"1"}, board.path());
  ASSERT_TRUE(node.WaitFor("WAITING FOR RING", 20000)) << node.Output();
  PtyProcess telnet("/usr/bin/telnet", {"127.0.0.1", std::to_string(port)}, board.path());
  Script script = kRegistration;
  script.push_back({"Which city do you call from now? ", "net city"});
  script.insert(script.end(), kToTheEnd.begin(), kToTheEnd.end());
  std::size_t mark = 0;
  for (const auto& [prompt, reply] : script) {
    bool seen = false;
    for (int waited = 0; waited < 30000 && !seen; waited += 50) {
      seen = telnet.WaitFor(prompt, 50, mark);
      node.WaitFor("\x01", 1);
    }
    ASSERT_TRUE(seen) << "no \"" << prompt << "\":\n" << telnet.Output().substr(mark);
    mark = telnet.Output().find(prompt, mark) + prompt.size();
    telnet.Type(reply + "\r");
  }
  for (int waited = 0; waited < 30000 && !telnet.WaitFor("Connection closed", 50, mark);
       waited += 50) {
    node.WaitFor("\x01", 1);
  }
  const std::string screen = telnet.Output();
  EXPECT_NE(screen.find("Hello, JANE ROE of SPRINGFIELD IL!"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Security changed to 15"), std::string::npos) << screen;
  EXPECT_EQ(UserRecord(board, "JANE ROE").substr(62, 8), "NET CITY");
}

TEST(DoorSession, TheDoorAtTheConsole) {
  ScratchDir board;
  PrepareBoard(board);
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, board.path());
  Script script = kRegistration;
  script.push_back({"Which city do you call from now? ", "local town"});
  script.insert(script.end(), kToTheEnd.begin(), kToTheEnd.end());
  std::string missed;
  ASSERT_TRUE(PlaySession(node, script, missed)) << missed << "\n" << node.Output();
  EXPECT_EQ(node.WaitExit(20000), 0) << node.Output();
  const std::string screen = node.Output();
  EXPECT_NE(screen.find("Hello, JANE ROE of SPRINGFIELD IL!"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Security changed to 15"), std::string::npos);
  EXPECT_EQ(UserRecord(board, "JANE ROE").substr(62, 10), "LOCAL TOWN");
}

TEST(DoorSession, ANodeToldToStopDoesNotWaitForTheDoor) {
  ScratchDir board;
  PrepareBoard(board);
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, board.path());
  std::string missed;
  ASSERT_TRUE(PlaySession(node, kRegistration, missed)) << missed << "\n" << node.Output();
  // The door waits for its answer when the stop comes.
  ASSERT_TRUE(node.WaitFor("Which city do you call from now? ", 20000)) << node.Output();
  ASSERT_EQ(kill(node.pid(), SIGTERM), 0);
  EXPECT_EQ(node.WaitExit(20000), 0) << node.Output();
  EXPECT_NE(board.Read("CALLERS").find("Node stopped by SIGTERM"), std::string::npos);
  EXPECT_FALSE(board.Exists("DOUT1.DEF"));
}

}  // namespace
}  // namespace morv
