// Calls that leave the node for its exit batch and come back, with the node run by
// scripts/run-node on the sample board over the scripted modem's line: the GAME door of the
// exit form, a caller who hangs up inside it, a node killed in a door, and the loop's markers.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "callers/user_record.h"
#include "tests/support/config_values.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"
#include "tests/support/socket_caller.h"

namespace morv {
namespace {

std::string UserRecordOf(const ScratchDir& board, const std::string& name) {
  const std::string users = board.Read("USERS");
  for (std::size_t at = 0; at + 128 <= users.size(); at += 128) {
    if (users.compare(at, name.size() + 1, name + " ") == 0) return users.substr(at, 128);
  }
  return "";
}

// The sample board, doors on, node 1 on the scripted modem's line, run by run-node.
struct LoopBoard {
  ScratchDir board;
  ScriptedModem modem{board / "modem-line"};
  std::unique_ptr<PtyProcess> node;
  std::size_t mark = 0;

  LoopBoard() {
    CopySampleBoard(board.path());
    board.Write("DRIVES.MAP", board.Read("DRIVES.MAP") + "COM1: modem-line\r\n");
    SetConfigValuesInFile(board / "MORV1.DEF", {{31, "-1"},
                                                {41, "\"COM1\""},
                                                {7, "1"},
                                                {65, "0"},
                                                {248, "0"},
                                                {249, "0"}});
  }
  void Start() {
    node = std::make_unique<PtyProcess>("/bin/sh", std::vector<std::string>{BuiltProgram("run-node"), "1"},
                                        board.path());
  }
  void Pump() { node->WaitFor("\x01", 5); }
  bool Waiting() {
    for (int waited = 0; waited < 20000; waited += 50) {
      if (node->WaitFor("WAITING FOR RING", 50)) return true;
    }
    return false;
  }
  bool Call() { return modem.RingUntilAnswered([&] { Pump(); }); }
  bool CallerSees(std::string_view text, int boundMillis = 20000) {
    for (int waited = 0; waited < boundMillis; waited += 50) {
      const std::string data = modem.ReceivedData();
      const std::size_t at = data.find(text, mark);
      if (at != std::string::npos) {
        mark = at + text.size();
        return true;
      }
      Pump();
      modem.WaitFor("DATA ", 50);
    }
    return false;
  }
  bool Answer(const SessionScript& script) {
    for (const auto& [prompt, reply] : script) {
      if (!CallerSees(prompt)) {
        ADD_FAILURE() << "the caller never saw \"" << prompt << "\":\n"
                      << PlainScreen(modem.ReceivedData().substr(mark));
        return false;
      }
      if (!reply.empty() && !modem.Command("SEND", reply + "\r")) return false;
    }
    return true;
  }
  std::string ModemEvent(std::string_view prefix, int boundMillis) {
    for (int waited = 0; waited < boundMillis; waited += 50) {
      Pump();
      std::string event = modem.WaitFor(prefix, 50);
      if (!event.empty()) return event;
    }
    return "";
  }
  bool LineDropped() const {
    for (const std::string& event : modem.events()) {
      if (event == "DTRDROP") return true;
    }
    return false;
  }
};

const SessionScript kKimLogon = {{"What is your FIRST name?", "kim assist"},
                                 {"Password (dots", "owlnight"},
                                 {"More [Y]es", "c"},
                                 {"Read them now? ([Y],N)", "n"}};

TEST(DoorExitSession, AnExitFormDoorOnTheLineAndBack) {
  LoopBoard b;
  ASSERT_TRUE(b.modem.ready());
  // The sample's GAME, handing back a new city as a door's result.
  b.board.Write("GAME.BAT", b.board.Read("GAME.BAT") +
                                "printf '\"UR(63:24)\",GAME CITY\\r\\n' > DOUT1.DEF\n");
  b.Start();
  ASSERT_TRUE(b.Waiting()) << b.node->Output();
  ASSERT_TRUE(b.Call());
  ASSERT_TRUE(b.Answer(kKimLogon));
  // Two files marked, then the door, from the file section.
  ASSERT_TRUE(b.Answer({{"MAIN command", "f"},
                        {"FILE command", "l"},
                        {"Directory (L)ist,E)xtended,[Q]uit)", "general"},
                        {"End list.  L)ist, M)ark, D)nld, [Q]uit", "m modems.txt bbslist.txt"},
                        {"FILE command", "q"},
                        {"U)til or @)Library?", "m"},
                        {"MAIN command", "d"},
                        {"Open which door", "game"}}));
  ASSERT_TRUE(b.CallerSees("A game would run here for node 1.")) << b.node->Output();
  // Back without the password (field 6 "Y"), with the door's return text and results.
  ASSERT_TRUE(b.CallerSees("Welcome back from the game, Kim.")) << PlainScreen(b.node->Output());
  ASSERT_TRUE(b.Answer({{"MAIN command", ""}}));
  const std::string afterDoor = b.modem.ReceivedData().substr(
      b.modem.ReceivedData().find("A game would run here"));
  EXPECT_EQ(afterDoor.find("Password"), std::string::npos) << PlainScreen(afterDoor);
  EXPECT_FALSE(b.LineDropped()) << "the line closed during the exit";
  EXPECT_FALSE(b.board.Exists("MARK1.LST"));
  EXPECT_EQ(UserRecordOf(b.board, "KIM ASSIST").substr(62, 9), "GAME CITY");
  // The marks came back: the logoff offers them.
  ASSERT_TRUE(b.modem.Command("SEND", "g\r"));
  ASSERT_TRUE(b.Answer({{"Download before exiting", "n"}, {"Enter Choice", "g"}}));
  EXPECT_EQ(b.ModemEvent("DTRDROP", 30000), "DTRDROP");
  const std::string log = b.board.Read("CALLERS");
  EXPECT_NE(log.find("GAME door opened at "), std::string::npos);
  EXPECT_EQ(log.find("not resumed"), std::string::npos);
}

// The sample's E)xit Zmodem: the node leaves through the exit batch, sz runs on the line
// while the caller's rz takes the file, the node comes back and counts the download.
TEST(DoorExitSession, AnExitFormZmodemDownload) {
  for (const char* p : {"/usr/bin/sz", "/usr/bin/rz"}) {
    if (::access(p, X_OK) != 0) GTEST_SKIP() << "lrzsz is not installed";
  }
  LoopBoard b;
  ASSERT_TRUE(b.modem.ready());
  b.board.MakeDir("CALLER");
  b.Start();
  ASSERT_TRUE(b.Waiting()) << b.node->Output();
  const int16_t before = UserRecord(UserRecordOf(b.board, "KIM ASSIST")).UserRecDownloads();
  ASSERT_TRUE(b.Call());
  ASSERT_TRUE(b.Answer(kKimLogon));
  ASSERT_TRUE(b.Answer({{"MAIN command", "f"}, {"FILE command", "d modems.txt e"}, {"AutoLogOff command", "c"}}));
  ASSERT_TRUE(b.CallerSees("Exiting to External Pgm for Transfer")) << PlainScreen(b.node->Output());
  ASSERT_TRUE(b.modem.Post("RUN DIR=" + b.board.path() + "/CALLER rz -u -q"));
  const std::string ran = b.ModemEvent("RAN ", 120000);
  EXPECT_EQ(ran, "RAN 0") << PlainScreen(b.node->Output());
  ASSERT_TRUE(b.CallerSees("Reloading MORV-PC.  Please be patient.", 60000)) << PlainScreen(b.modem.ReceivedData());
  ASSERT_TRUE(b.CallerSees("Download successful!", 30000)) << PlainScreen(b.modem.ReceivedData());
  // The statistics may fill the caller's page: ENTER past its "More" pause.
  bool atPrompt = false;
  for (int i = 0; i < 4 && !(atPrompt = b.CallerSees("FILE command", 3000)); ++i) b.modem.Command("SEND", "\r");
  ASSERT_TRUE(atPrompt) << PlainScreen(b.modem.ReceivedData());
  // The caller's rz had its closing "OO" and ended: none of its headers reached a prompt.
  EXPECT_EQ(b.modem.ReceivedData().find("**B08"), std::string::npos) << PlainScreen(b.modem.ReceivedData());
  EXPECT_EQ(b.board.Read("CALLER/MODEMS.TXT"), b.board.Read("FILES/MODEMS.TXT"));
  EXPECT_FALSE(b.LineDropped()) << "the line closed during the exit";
  const std::string log = b.board.Read("CALLERS");
  EXPECT_NE(log.find("MODEMS.TXT Downloaded"), std::string::npos) << log;
  EXPECT_EQ(log.find("not resumed"), std::string::npos) << log;
  ASSERT_TRUE(b.Answer({{"", "g"}, {"Enter Choice", "g"}}));
  EXPECT_EQ(b.ModemEvent("DTRDROP", 30000), "DTRDROP");
  EXPECT_EQ(UserRecord(UserRecordOf(b.board, "KIM ASSIST")).UserRecDownloads(), before + 1);
}

// The sample board, doors on, node 1 on a telnet line of 127.0.0.1 run by run-node; the
// GAME door asks the caller for a key.
struct TelnetLoopBoard {
  ScratchDir board;
  int port = FreeTcpPort();
  std::unique_ptr<PtyProcess> node;

  TelnetLoopBoard() {
    CopySampleBoard(board.path());
    board.Write("DRIVES.MAP", board.Read("DRIVES.MAP") + "COM1: telnet:127.0.0.1:" + std::to_string(port) + "\r\n");
    SetConfigValuesInFile(board / "MORV1.DEF",
                          {{31, "-1"}, {41, "\"COM1\""}, {7, "1"}, {65, "0"}, {248, "0"}, {249, "0"}});
    board.Write("GAME.BAT", board.Read("GAME.BAT") +
                                "printf 'Press a key: '\nkey=$(dd bs=1 count=1 2>/dev/null)\n"
                                "printf '\\r\\nYou pressed %s.\\r\\n' \"$key\"\n");
    node = std::make_unique<PtyProcess>("/bin/sh", std::vector<std::string>{BuiltProgram("run-node"), "1"},
                                        board.path());
  }
  bool Waiting(std::size_t from = 0) {
    for (int waited = 0; waited < 30000; waited += 50) {
      if (node->WaitFor("WAITING FOR RING", 50, from)) return true;
    }
    return false;
  }
  std::unique_ptr<PtyProcess> Telnet() {
    return std::make_unique<PtyProcess>("/usr/bin/telnet", std::vector<std::string>{"127.0.0.1", std::to_string(port)},
                                        board.path());
  }
  // Waits until the caller has been sent `text` after `mark`, and moves `mark` past it.
  bool Sees(PtyProcess& telnet, std::size_t& mark, std::string_view text, int boundMillis = 30000) {
    for (int waited = 0; waited < boundMillis; waited += 50) {
      if (telnet.WaitFor(text, 50, mark)) {
        mark = telnet.Output().find(text, mark) + text.size();
        return true;
      }
      node->WaitFor("\x01", 1);
    }
    return false;
  }
  // Logs Kim on and opens the GAME door, up to its question.
  bool IntoTheGame(PtyProcess& telnet, std::size_t& mark) {
    SessionScript script = kKimLogon;
    script.push_back({"MAIN command", "d"});
    script.push_back({"Open which door", "game"});
    script.push_back({"A game would run here for node 1.", ""});
    script.push_back({"Press a key: ", ""});
    for (const auto& [prompt, reply] : script) {
      if (!Sees(telnet, mark, prompt)) {
        ADD_FAILURE() << "no \"" << prompt << "\":\n" << PlainScreen(telnet.Output().substr(mark))
                      << PlainScreen(node->Output());
        return false;
      }
      if (!reply.empty()) telnet.Type(reply + "\r");
    }
    return true;
  }
};

// A caller on a telnet line takes the exit-form GAME door: the connection goes to the exit
// batch on descriptor 3, the door talks on it, and the restarted node takes the call back.
TEST(DoorExitSession, AnExitFormDoorOverATelnetLine) {
  TelnetLoopBoard b;
  ASSERT_TRUE(b.Waiting()) << b.node->Output();
  auto telnet = b.Telnet();
  std::size_t mark = 0;
  ASSERT_TRUE(b.IntoTheGame(*telnet, mark));
  telnet->Type("q");
  EXPECT_TRUE(b.Sees(*telnet, mark, "You pressed q.")) << PlainScreen(telnet->Output().substr(mark));
  const std::size_t back = mark;
  ASSERT_TRUE(b.Sees(*telnet, mark, "MAIN command", 60000))
      << PlainScreen(telnet->Output().substr(back)) << PlainScreen(b.node->Output());
  EXPECT_EQ(telnet->Output().find("Password", back), std::string::npos) << PlainScreen(telnet->Output().substr(back));
  telnet->Type("g\r");
  ASSERT_TRUE(b.Sees(*telnet, mark, "Enter Choice"));
  telnet->Type("g\r");
  EXPECT_TRUE(b.Sees(*telnet, mark, "Connection closed", 30000)) << PlainScreen(telnet->Output().substr(mark));
  const std::string log = b.board.Read("CALLERS");
  EXPECT_NE(log.find("GAME door opened at "), std::string::npos) << log;
  EXPECT_EQ(log.find("not resumed"), std::string::npos) << log;
}

// The telnet caller leaves inside the door: the restarted node ends the call as a call and
// listens again; the next caller is answered and logs on afresh.
TEST(DoorExitSession, ATelnetCallerGoneInTheDoorIsChargedAndTheNextIsAnswered) {
  TelnetLoopBoard b;
  ASSERT_TRUE(b.Waiting()) << b.node->Output();
  const std::string before = UserRecordOf(b.board, "KIM ASSIST");
  auto telnet = b.Telnet();
  std::size_t mark = 0;
  ASSERT_TRUE(b.IntoTheGame(*telnet, mark));
  const std::size_t screen = b.node->Output().size();
  telnet.reset();  // the connection closes with the client
  ASSERT_TRUE(b.Waiting(screen)) << PlainScreen(b.node->Output().substr(screen));
  const std::string log = b.board.Read("CALLERS");
  EXPECT_NE(log.find("Caller gone at the return from GAME"), std::string::npos) << log;
  EXPECT_NE(UserRecordOf(b.board, "KIM ASSIST"), before) << "the call was saved";
  auto next = b.Telnet();
  mark = 0;
  ASSERT_TRUE(b.Sees(*next, mark, "What is your FIRST name?")) << PlainScreen(next->Output());
}

TEST(DoorExitSession, ACallerWhoHangsUpInTheDoorIsCharged) {
  LoopBoard b;
  ASSERT_TRUE(b.modem.ready());
  b.board.Write("GAME.BAT", "printf 'In the game.\\r\\n'\nread answer\n");
  b.Start();
  ASSERT_TRUE(b.Waiting());
  const std::string before = UserRecordOf(b.board, "KIM ASSIST");
  ASSERT_TRUE(b.Call());
  ASSERT_TRUE(b.Answer(kKimLogon));
  ASSERT_TRUE(b.Answer({{"MAIN command", "d"}, {"Open which door", "game"}}));
  ASSERT_TRUE(b.CallerSees("In the game."));
  ASSERT_TRUE(b.modem.Command("HANGUP"));
  // The door ends with the line; the node comes back, finds the caller gone, ends the call
  // as a call and waits for the next.
  EXPECT_FALSE(b.ModemEvent("CMD ATZ", 60000).empty()) << PlainScreen(b.node->Output());
  const std::string log = b.board.Read("CALLERS");
  EXPECT_NE(log.find("Caller gone at the return from GAME"), std::string::npos) << log;
  const std::string after = UserRecordOf(b.board, "KIM ASSIST");
  ASSERT_EQ(after.size(), 128u);
  EXPECT_NE(after, before);  // the call was saved
}

TEST(DoorExitSession, ANodeKilledInADoorWaitsForANewCall) {
  LoopBoard b;
  ASSERT_TRUE(b.modem.ready());
  b.board.Write("GAME.BAT", "printf 'In the game.\\r\\n'\nexec sleep 600\n");
  b.Start();
  ASSERT_TRUE(b.Waiting());
  ASSERT_TRUE(b.Call());
  ASSERT_TRUE(b.Answer(kKimLogon));
  ASSERT_TRUE(b.Answer({{"MAIN command", "d"}, {"Open which door", "game"}}));
  ASSERT_TRUE(b.CallerSees("In the game."));
  // The node's process runs the door now (the batch took its place): it and the door's
  // processes are killed, as by a crash.
  const std::string tree = CommandOutput(
      "n=$(pgrep -P " + std::to_string(b.node->pid()) + "); all=$n; "
      "while [ -n \"$n\" ]; do n=$(pgrep -d , -P \"$n\"); all=\"$all,$n\"; done; echo \"$all\"");
  std::size_t killed = 0;
  for (std::size_t at = 0; at < tree.size();) {
    std::size_t end = tree.find_first_of(",\n", at);
    if (end == std::string::npos) end = tree.size();
    const std::string pid = tree.substr(at, end - at);
    if (!pid.empty() && ::kill(static_cast<pid_t>(std::stoi(pid)), SIGKILL) == 0) ++killed;
    at = end + 1;
  }
  ASSERT_GE(killed, 2u) << tree;
  ASSERT_TRUE(b.modem.Command("HANGUP"));
  // run-node starts the node afresh: the call is not resumed, its files are gone.
  auto notResumed = [&] {
    return b.board.Read("CALLERS").find("A call left for a door was not resumed") != std::string::npos;
  };
  for (int waited = 0; waited < 30000 && !notResumed(); waited += 50) b.Pump();
  EXPECT_TRUE(notResumed()) << PlainScreen(b.node->Output());
  EXPECT_FALSE(b.board.Exists("DRST1.DEF"));
  ASSERT_TRUE(b.ModemEvent("CMD ATZ", 20000) != "") << "the node waits for a call again";
  b.mark = b.modem.ReceivedData().size();
  ASSERT_TRUE(b.Call());
  ASSERT_TRUE(b.Answer(kKimLogon)) << "the next caller logs on afresh";
}

TEST(DoorExitSession, TheLoopStopsOnMvf1AndRunsTheEvent) {
  LoopBoard b;
  ASSERT_TRUE(b.modem.ready());
  b.board.Write("EVENT.BAT", "echo ran > EVENT.RAN\n");
  b.Start();
  ASSERT_TRUE(b.Waiting());
  // A due event: the node leaves MVTM1.DEF, the loop runs the event and starts the node again.
  b.board.Write("MVTM1.DEF", "event\r\n");
  const pid_t pid = static_cast<pid_t>(std::stoi(CommandOutput("pgrep -x morv-pc -P " + std::to_string(b.node->pid()))));
  ::kill(pid, SIGTERM);
  for (int waited = 0; waited < 10000 && !b.board.Exists("EVENT.RAN"); waited += 50) b.Pump();
  EXPECT_TRUE(b.board.Exists("EVENT.RAN"));
  EXPECT_FALSE(b.board.Exists("MVTM1.DEF"));
  ASSERT_TRUE(b.Waiting());
  // The sysop's stop: the loop ends.
  b.board.Write("MVF11.DEF", "stop\r\n");
  const pid_t again = static_cast<pid_t>(std::stoi(CommandOutput("pgrep -x morv-pc -P " + std::to_string(b.node->pid()))));
  ::kill(again, SIGTERM);
  EXPECT_EQ(b.node->WaitExit(20000), 0);
  EXPECT_FALSE(b.board.Exists("MVF11.DEF"));
}

TEST(DoorExitSession, ANodeThatKeepsEndingIsNotStartedAgain) {
  ScratchDir empty;  // no configuration: the node ends at once, every time
  int code = -1;
  const std::string out = CommandOutput(
      "cd '" + empty.path() + "' && /bin/sh '" + BuiltProgram("run-node") + "' 1 2>&1 </dev/null", &code);
  EXPECT_EQ(code, 1) << out;
  EXPECT_NE(out.find("run-node: node 1 ended three times within a minute; not started again"),
            std::string::npos)
      << out;
}

}  // namespace
}  // namespace morv
