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
#include "tests/support/line_node.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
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

const SessionScript kKimLogon = {{"What is your FIRST name?", "kim assist"},
                                 {"Password (dots", "owlnight"},
                                 {"More [Y]es", "c"},
                                 {"Read them now? ([Y],N)", "n"}};

// The sample board with its drives, doors on, one ring, calls after calls; node 1 on the
// scripted modem's line, run by run-node.
class DoorExitSession : public LineBoardTest {
 protected:
  DoorExitSession() : LineBoardTest("L: LIBRARY\r\nE: CDROM\r\n") {
    SetConfigValuesInFile(dir / "MORV1.DEF", {{31, "-1"}, {7, "1"}, {65, "0"}});
  }
  void StartLoop() { ASSERT_NO_FATAL_FAILURE(Start({"/bin/sh"}, "run-node")); }
  // The node's screen shows it waits for a ring after `from`.
  bool Waiting(std::size_t from = 0, int boundMillis = 20000) {
    return node->WaitFor("WAITING FOR RING", boundMillis, from);
  }
  // Waits for each prompt after the last one seen and types its reply.
  bool Answer(const SessionScript& script) {
    for (const auto& [prompt, reply] : script) {
      if (!CallerSees(prompt, mark)) {
        ADD_FAILURE() << "the caller never saw \"" << prompt << "\":\n" << PlainScreen(Since(mark));
        return false;
      }
      mark = modem.ReceivedData().find(prompt, mark) + prompt.size();
      if (!reply.empty() && !modem.Command("SEND", reply + "\r")) return false;
    }
    return true;
  }
  // The caller sees `text` after the last prompt seen, and the mark moves past it.
  bool Sees(const std::string& text, int boundMillis = 20000) {
    if (!CallerSees(text, mark, boundMillis)) return false;
    mark = modem.ReceivedData().find(text, mark) + text.size();
    return true;
  }
  bool LineDropped() const {
    for (const std::string& event : modem.events()) {
      if (event == "DTRDROP") return true;
    }
    return false;
  }

  // Node 1 on a telnet line of 127.0.0.1 instead; the GAME door asks the caller for a key.
  void StartOnTelnet() {
    dir.Write("DRIVES.MAP", "C: .\r\nL: LIBRARY\r\nE: CDROM\r\nCOM1: telnet:127.0.0.1:" + std::to_string(port) + "\r\n");
    dir.Write("GAME.BAT", dir.Read("GAME.BAT") +
                              "printf 'Press a key: '\nkey=$(dd bs=1 count=1 2>/dev/null)\n"
                              "printf '\\r\\nYou pressed %s.\\r\\n' \"$key\"\n");
    StartLoop();
  }
  std::unique_ptr<PtyProcess> Telnet() {
    return std::make_unique<PtyProcess>("/usr/bin/telnet", std::vector<std::string>{"127.0.0.1", std::to_string(port)},
                                        dir.path());
  }
  // Waits until the telnet caller has been sent `text` after `at`, and moves `at` past it.
  bool Sees(PtyProcess& telnet, std::size_t& at, std::string_view text, int boundMillis = 30000) {
    for (int waited = 0; waited < boundMillis; waited += 50) {
      if (telnet.WaitFor(text, 50, at)) {
        at = telnet.Output().find(text, at) + text.size();
        return true;
      }
      node->WaitFor("\x01", 1);
    }
    return false;
  }
  // Logs Kim on over telnet and opens the GAME door, up to its question.
  bool IntoTheGame(PtyProcess& telnet, std::size_t& at) {
    SessionScript script = kKimLogon;
    script.push_back({"MAIN command", "d"});
    script.push_back({"Open which door", "game"});
    script.push_back({"A game would run here for node 1.", ""});
    script.push_back({"Press a key: ", ""});
    for (const auto& [prompt, reply] : script) {
      if (!Sees(telnet, at, prompt)) {
        ADD_FAILURE() << "no \"" << prompt << "\":\n" << PlainScreen(telnet.Output().substr(at))
                      << PlainScreen(node->Output());
        return false;
      }
      if (!reply.empty()) telnet.Type(reply + "\r");
    }
    return true;
  }

  std::size_t mark = 0;  // the caller's screen past the last prompt seen
  int port = FreeTcpPort();
};

TEST_F(DoorExitSession, AnExitFormDoorOnTheLineAndBack) {
  // The sample's GAME, handing back a new city as a door's result.
  dir.Write("GAME.BAT", dir.Read("GAME.BAT") + "printf '\"UR(63:24)\",GAME CITY\\r\\n' > DOUT1.DEF\n");
  StartLoop();
  ASSERT_TRUE(Waiting()) << node->Output();
  ASSERT_NO_FATAL_FAILURE(Ring());
  ASSERT_TRUE(Answer(kKimLogon));
  // Two files marked, then the door, from the file section.
  ASSERT_TRUE(Answer({{"MAIN command", "f"},
                      {"FILE command", "l"},
                      {"Directory (L)ist,E)xtended,[Q]uit)", "general"},
                      {"End list.  L)ist, M)ark, D)nld, [Q]uit", "m modems.txt bbslist.txt"},
                      {"FILE command", "q"},
                      {"U)til or @)Library?", "m"},
                      {"MAIN command", "d"},
                      {"Open which door", "game"}}));
  ASSERT_TRUE(Sees("A game would run here for node 1.")) << node->Output();
  // Back without the password (field 6 "Y"), with the door's return text and results.
  ASSERT_TRUE(Sees("Welcome back from the game, Kim.")) << PlainScreen(node->Output());
  ASSERT_TRUE(Answer({{"MAIN command", ""}}));
  const std::string afterDoor = modem.ReceivedData().substr(modem.ReceivedData().find("A game would run here"));
  EXPECT_EQ(afterDoor.find("Password"), std::string::npos) << PlainScreen(afterDoor);
  EXPECT_FALSE(LineDropped()) << "the line closed during the exit";
  EXPECT_FALSE(dir.Exists("MARK1.LST"));
  EXPECT_EQ(UserRecordOf(dir, "KIM ASSIST").substr(62, 9), "GAME CITY");
  // The marks came back: the logoff offers them.
  ASSERT_TRUE(modem.Command("SEND", "g\r"));
  ASSERT_TRUE(Answer({{"Download before exiting", "n"}, {"Enter Choice", "g"}}));
  EXPECT_EQ(WaitEvent("DTRDROP", 30000), "DTRDROP");
  const std::string log = dir.Read("CALLERS");
  EXPECT_NE(log.find("GAME door opened at "), std::string::npos);
  EXPECT_EQ(log.find("not resumed"), std::string::npos);
}

// The sample's E)xit Zmodem: the node leaves through the exit batch, sz runs on the line
// while the caller's rz takes the file, the node comes back and counts the download.
TEST_F(DoorExitSession, AnExitFormZmodemDownload) {
  for (const char* p : {"/usr/bin/sz", "/usr/bin/rz"}) {
    if (::access(p, X_OK) != 0) GTEST_SKIP() << "lrzsz is not installed";
  }
  dir.MakeDir("CALLER");
  StartLoop();
  ASSERT_TRUE(Waiting()) << node->Output();
  const int16_t before = UserRecord(UserRecordOf(dir, "KIM ASSIST")).UserRecDownloads();
  ASSERT_NO_FATAL_FAILURE(Ring());
  ASSERT_TRUE(Answer(kKimLogon));
  ASSERT_TRUE(Answer({{"MAIN command", "f"}, {"FILE command", "d modems.txt e"}, {"AutoLogOff command", "c"}}));
  ASSERT_TRUE(Sees("Exiting to External Pgm for Transfer")) << PlainScreen(node->Output());
  EXPECT_EQ(RunOnLine("rz -u -q", dir.path() + "/CALLER"), 0) << PlainScreen(node->Output());
  ASSERT_TRUE(Sees("Reloading MORV-PC.  Please be patient.", 60000)) << PlainScreen(modem.ReceivedData());
  ASSERT_TRUE(Sees("Download successful!", 30000)) << PlainScreen(modem.ReceivedData());
  // The statistics may fill the caller's page: ENTER past its "More" pause.
  bool atPrompt = false;
  for (int i = 0; i < 4 && !(atPrompt = Sees("FILE command", 3000)); ++i) modem.Command("SEND", "\r");
  ASSERT_TRUE(atPrompt) << PlainScreen(modem.ReceivedData());
  // The caller's rz had its closing "OO" and ended: none of its headers reached a prompt.
  EXPECT_EQ(modem.ReceivedData().find("**B08"), std::string::npos) << PlainScreen(modem.ReceivedData());
  EXPECT_EQ(dir.Read("CALLER/MODEMS.TXT"), dir.Read("FILES/MODEMS.TXT"));
  EXPECT_FALSE(LineDropped()) << "the line closed during the exit";
  const std::string log = dir.Read("CALLERS");
  EXPECT_NE(log.find("MODEMS.TXT Downloaded"), std::string::npos) << log;
  EXPECT_EQ(log.find("not resumed"), std::string::npos) << log;
  ASSERT_TRUE(Answer({{"", "g"}, {"Enter Choice", "g"}}));
  EXPECT_EQ(WaitEvent("DTRDROP", 30000), "DTRDROP");
  EXPECT_EQ(UserRecord(UserRecordOf(dir, "KIM ASSIST")).UserRecDownloads(), before + 1);
}

// A caller on a telnet line takes the exit-form GAME door: the connection goes to the exit
// batch on descriptor 3, the door talks on it, and the restarted node takes the call back.
TEST_F(DoorExitSession, AnExitFormDoorOverATelnetLine) {
  StartOnTelnet();
  ASSERT_TRUE(Waiting(0, 30000)) << node->Output();
  auto telnet = Telnet();
  std::size_t at = 0;
  ASSERT_TRUE(IntoTheGame(*telnet, at));
  telnet->Type("q");
  EXPECT_TRUE(Sees(*telnet, at, "You pressed q.")) << PlainScreen(telnet->Output().substr(at));
  const std::size_t back = at;
  ASSERT_TRUE(Sees(*telnet, at, "MAIN command", 60000))
      << PlainScreen(telnet->Output().substr(back)) << PlainScreen(node->Output());
  EXPECT_EQ(telnet->Output().find("Password", back), std::string::npos) << PlainScreen(telnet->Output().substr(back));
  telnet->Type("g\r");
  ASSERT_TRUE(Sees(*telnet, at, "Enter Choice"));
  telnet->Type("g\r");
  EXPECT_TRUE(Sees(*telnet, at, "Connection closed", 30000)) << PlainScreen(telnet->Output().substr(at));
  const std::string log = dir.Read("CALLERS");
  EXPECT_NE(log.find("GAME door opened at "), std::string::npos) << log;
  EXPECT_EQ(log.find("not resumed"), std::string::npos) << log;
}

// The telnet caller leaves inside the door: the restarted node ends the call as a call and
// listens again; the next caller is answered and logs on afresh.
TEST_F(DoorExitSession, ATelnetCallerGoneInTheDoorIsChargedAndTheNextIsAnswered) {
  StartOnTelnet();
  ASSERT_TRUE(Waiting(0, 30000)) << node->Output();
  const std::string before = UserRecordOf(dir, "KIM ASSIST");
  auto telnet = Telnet();
  std::size_t at = 0;
  ASSERT_TRUE(IntoTheGame(*telnet, at));
  const std::size_t screen = node->Output().size();
  telnet.reset();  // the connection closes with the client
  ASSERT_TRUE(Waiting(screen, 30000)) << PlainScreen(node->Output().substr(screen));
  const std::string log = dir.Read("CALLERS");
  EXPECT_NE(log.find("Caller gone at the return from GAME"), std::string::npos) << log;
  EXPECT_NE(UserRecordOf(dir, "KIM ASSIST"), before) << "the call was saved";
  auto next = Telnet();
  at = 0;
  ASSERT_TRUE(Sees(*next, at, "What is your FIRST name?")) << PlainScreen(next->Output());
}

TEST_F(DoorExitSession, ACallerWhoHangsUpInTheDoorIsCharged) {
  dir.Write("GAME.BAT", "printf 'In the game.\\r\\n'\nread answer\n");
  StartLoop();
  ASSERT_TRUE(Waiting());
  const std::string before = UserRecordOf(dir, "KIM ASSIST");
  ASSERT_NO_FATAL_FAILURE(Ring());
  ASSERT_TRUE(Answer(kKimLogon));
  ASSERT_TRUE(Answer({{"MAIN command", "d"}, {"Open which door", "game"}}));
  ASSERT_TRUE(Sees("In the game."));
  ASSERT_TRUE(modem.Command("HANGUP"));
  // The door ends with the line; the node comes back, finds the caller gone, ends the call
  // as a call and waits for the next.
  EXPECT_FALSE(WaitEvent("CMD ATZ", 60000).empty()) << PlainScreen(node->Output());
  const std::string log = dir.Read("CALLERS");
  EXPECT_NE(log.find("Caller gone at the return from GAME"), std::string::npos) << log;
  const std::string after = UserRecordOf(dir, "KIM ASSIST");
  ASSERT_EQ(after.size(), 128u);
  EXPECT_NE(after, before);  // the call was saved
}

TEST_F(DoorExitSession, ANodeKilledInADoorWaitsForANewCall) {
  dir.Write("GAME.BAT", "printf 'In the game.\\r\\n'\nexec sleep 600\n");
  StartLoop();
  ASSERT_TRUE(Waiting());
  ASSERT_NO_FATAL_FAILURE(Ring());
  ASSERT_TRUE(Answer(kKimLogon));
  ASSERT_TRUE(Answer({{"MAIN command", "d"}, {"Open which door", "game"}}));
  ASSERT_TRUE(Sees("In the game."));
  // The node's process runs the door now (the batch took its place): it and the door's
  // processes are killed, as by a crash.
  const std::string tree = CommandOutput(
      "n=$(pgrep -P " + std::to_string(node->pid()) + "); all=$n; "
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
  ASSERT_TRUE(modem.Command("HANGUP"));
  // run-node starts the node afresh: the call is not resumed, its files are gone.
  auto notResumed = [&] {
    return dir.Read("CALLERS").find("A call left for a door was not resumed") != std::string::npos;
  };
  for (int waited = 0; waited < 30000 && !notResumed(); waited += 50) node->WaitFor("\x01", 50);
  EXPECT_TRUE(notResumed()) << PlainScreen(node->Output());
  EXPECT_FALSE(dir.Exists("DRST1.DEF"));
  ASSERT_TRUE(WaitEvent("CMD ATZ", 20000) != "") << "the node waits for a call again";
  mark = Mark();
  ASSERT_NO_FATAL_FAILURE(Ring());
  ASSERT_TRUE(Answer(kKimLogon)) << "the next caller logs on afresh";
}

TEST_F(DoorExitSession, TheLoopStopsOnMvf1AndRunsTheEvent) {
  dir.Write("EVENT.BAT", "echo ran > EVENT.RAN\n");
  StartLoop();
  ASSERT_TRUE(Waiting());
  // A due event: the node leaves MVTM1.DEF, the loop runs the event and starts the node again.
  dir.Write("MVTM1.DEF", "event\r\n");
  const std::size_t screen = node->Output().size();
  const pid_t pid = static_cast<pid_t>(std::stoi(CommandOutput("pgrep -x morv-pc -P " + std::to_string(node->pid()))));
  ::kill(pid, SIGTERM);
  for (int waited = 0; waited < 10000 && !dir.Exists("EVENT.RAN"); waited += 50) node->WaitFor("\x01", 50);
  EXPECT_TRUE(dir.Exists("EVENT.RAN"));
  EXPECT_FALSE(dir.Exists("MVTM1.DEF"));
  ASSERT_TRUE(Waiting(screen));
  // The sysop's stop: the loop ends.
  dir.Write("MVF11.DEF", "stop\r\n");
  const pid_t again = static_cast<pid_t>(std::stoi(CommandOutput("pgrep -x morv-pc -P " + std::to_string(node->pid()))));
  ::kill(again, SIGTERM);
  EXPECT_EQ(node->WaitExit(20000), 0);
  EXPECT_FALSE(dir.Exists("MVF11.DEF"));
}

TEST_F(DoorExitSession, ANodeThatKeepsEndingIsNotStartedAgain) {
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
