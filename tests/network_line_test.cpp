// The node program with its COM port on the network: Debian's telnet and plain sockets call
// the sample board on 127.0.0.1, register, leave, hang up, find the line busy, and four
// nodes serve four callers at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/network_line.h"
#include "tests/support/config_values.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/socket_caller.h"

namespace morv {
namespace {

using Script = std::vector<std::pair<std::string, std::string>>;

// A new caller's registration, up to the command prompt.
Script Registration(const std::string& name, const std::string& city) {
  return {{"What is your FIRST name?", name},
          {"Are you '", ""},
          {"What is your CITY and STATE?", city},
          {"[R]egister?", ""},
          {"Enter PASSWORD you'll use to logon again", "Secret1"},
          {"Re-Enter password for Verification", "secret1"},
          {"quits)", ""},
          {"colorized prompts", "n"},
          {"N)one?", ""},  // the protocol: the default
          {"Use TurboKey (Y,[N])?", ""},
          {"Where did you hear of this board?", "a friend"},
          {"What computer do you use?", "a PC"},
          {"More ", ""},
          {"Read what bulletin(s)", ""},
          {"Check mail in MAIN ([Y],N)?", "n"},
          {"Read them now? ([Y],N)", "n"}};
}

// The sample board with nodes 1..count, node n's COM port n on its own port of 127.0.0.1
// ("telnet" or "tcp" lines).
class NetworkBoard {
 public:
  NetworkBoard(const std::string& kind, int count) {
    CopySampleBoard(dir.path());
    std::string map = dir.Read("DRIVES.MAP");
    const std::string config = dir.Read("MORV1.DEF");
    for (int n = 1; n <= count; ++n) {
      const std::string com = "COM" + std::to_string(n);
      ports.push_back(FreeTcpPort());
      map += com + ": " + kind + ":127.0.0.1:" + std::to_string(ports.back()) + "\r\n";
      // No pauses before modem commands, no grace for a lost carrier.
      dir.Write("MORV" + std::to_string(n) + ".DEF",
                SetConfigValues(config, {{41, "\"" + com + "\""}, {248, "0"}, {249, "0"}}));
    }
    dir.Write("DRIVES.MAP", map);
  }

  // Starts node n and waits until it listens for calls.
  void Start(int n) {
    nodes.push_back(std::make_unique<PtyProcess>(
        BuiltProgram("morv-pc"), std::vector<std::string>{std::to_string(n)}, dir.path()));
    ASSERT_TRUE(nodes.back()->WaitFor("WAITING FOR RING", 20000))
        << nodes.back()->Output() << "\n" << dir.Read("DRIVES.MAP");
  }

  // Keeps the nodes' screens read (a terminal nobody reads stops its program).
  void Drain() {
    for (auto& node : nodes) node->WaitFor("\x01\x02", 1);
  }

  // Waits until the caller has been sent `text` after `from`.
  bool Sees(SocketCaller& caller, const std::string& text, std::size_t from,
            int boundMillis = 30000) {
    for (int waited = 0; waited < boundMillis; waited += 50) {
      if (caller.WaitFor(text, 50, from)) return true;
      Drain();
    }
    return false;
  }

  // Answers each prompt once it has come; `mark` moves past each prompt answered.
  bool Converse(SocketCaller& caller, const Script& script, std::size_t& mark) {
    for (const auto& [prompt, reply] : script) {
      if (!Sees(caller, prompt, mark)) {
        ADD_FAILURE() << "no \"" << prompt << "\" for the caller:\n" << caller.received().substr(mark);
        return false;
      }
      mark = caller.received().find(prompt, mark) + prompt.size();
      caller.Send(reply + "\r");
    }
    return true;
  }

  // The user file's record of a name, or "".
  std::string UserRecord(const std::string& name) {
    const std::string users = dir.Read("USERS");
    for (std::size_t at = 0; at + 128 <= users.size(); at += 128) {
      if (users.compare(at, name.size() + 1, name + " ") == 0) return users.substr(at, 128);
    }
    return "";
  }

  // Node n's record in the message file.
  std::string NodeRecord(int n) { return dir.Read("MESSAGES").substr(128 * n, 128); }

  ScratchDir dir;
  std::vector<int> ports;
  std::vector<std::unique_ptr<PtyProcess>> nodes;
};

TEST(NetworkLineNode, TelnetCallerRegistersLeavesAndGetsTheWholeGoodbye) {
  NetworkBoard board("telnet", 1);
  board.Start(1);
  PtyProcess telnet("/usr/bin/telnet", {"127.0.0.1", std::to_string(board.ports[0])},
                    board.dir.path());
  const Script script = Registration("jane roe", "springfield il");
  std::size_t mark = 0;
  for (const auto& [prompt, reply] : script) {
    bool seen = false;
    for (int waited = 0; waited < 30000 && !seen; waited += 50) {
      seen = telnet.WaitFor(prompt, 50, mark);
      board.Drain();
    }
    ASSERT_TRUE(seen) << "no \"" << prompt << "\":\n" << telnet.Output().substr(mark);
    mark = telnet.Output().find(prompt, mark) + prompt.size();
    telnet.Type(reply + "\r");
  }
  bool prompt = false;
  for (int waited = 0; waited < 30000 && !prompt; waited += 50) {
    prompt = telnet.WaitFor("MAIN command", 50, mark);
    board.Drain();
  }
  ASSERT_TRUE(prompt) << telnet.Output().substr(mark);
  telnet.Type("g\r");
  bool menu = false;
  for (int waited = 0; waited < 30000 && !menu; waited += 50) {
    menu = telnet.WaitFor("Enter Choice", 50, mark);
    board.Drain();
  }
  ASSERT_TRUE(menu) << telnet.Output().substr(mark);
  telnet.Type("g\r");
  // The goodbye arrives whole, then the node closes the connection and telnet ends.
  bool closed = false;
  for (int waited = 0; waited < 30000 && !closed; waited += 50) {
    closed = telnet.WaitFor("Connection closed by foreign host.", 50, mark);
    board.Drain();
  }
  ASSERT_TRUE(closed) << telnet.Output().substr(mark);
  const std::string tail = telnet.Output().substr(mark);
  const std::size_t thanks = tail.find("JANE, Thanks for calling");
  ASSERT_NE(thanks, std::string::npos) << tail;
  EXPECT_NE(tail.find("and please call again!", thanks), std::string::npos) << tail;
  EXPECT_LT(tail.find("and please call again!"), tail.find("Connection closed by foreign host."));
  EXPECT_EQ(telnet.WaitExit(5000), 0);  // telnet ended by itself
  const std::string record = board.UserRecord("JANE ROE");
  ASSERT_EQ(record.size(), 128u);
  EXPECT_EQ(record.substr(62, 14), "SPRINGFIELD IL");
  // The node waits for the next call.
  EXPECT_TRUE(board.nodes[0]->WaitFor("WAITING FOR RING", 20000, 0));
}

TEST(NetworkLineNode, SocketCallerOnATcpLineRegistersAndLeaves) {
  NetworkBoard board("tcp", 1);
  board.Start(1);
  SocketCaller caller(board.ports[0]);
  ASSERT_TRUE(caller.connected());
  std::size_t mark = 0;
  ASSERT_TRUE(board.Converse(caller, Registration("tom sawyer", "hannibal mo"), mark));
  ASSERT_TRUE(board.Converse(caller, {{"MAIN command", "g"}, {"Enter Choice", "g"}}, mark));
  ASSERT_TRUE(board.Sees(caller, "TOM, Thanks for calling", mark));
  bool closed = false;
  for (int waited = 0; waited < 20000 && !closed; waited += 50) {
    closed = caller.ReadToClose(50);
    board.Drain();
  }
  EXPECT_TRUE(closed);
  EXPECT_FALSE(caller.reset());
  EXPECT_NE(caller.received().find("and please call again!", mark), std::string::npos)
      << caller.received().substr(mark);
  EXPECT_EQ(board.UserRecord("TOM SAWYER").substr(62, 11), "HANNIBAL MO");
}

TEST(NetworkLineNode, ACallerWhoHangsUpIsLoggedAndSavedAndTheNextIsAnswered) {
  NetworkBoard board("telnet", 1);
  board.Start(1);
  {
    SocketCaller caller(board.ports[0]);
    std::size_t mark = 0;
    ASSERT_TRUE(board.Converse(caller, Registration("huck finn", "st petersburg mo"), mark));
    ASSERT_TRUE(board.Sees(caller, "MAIN command", mark));
    // A second caller while the first is on line hears that the line is busy.
    SocketCaller busy(board.ports[0]);
    bool closed = false;
    for (int waited = 0; waited < 10000 && !closed; waited += 50) {
      closed = busy.ReadToClose(50);
      board.Drain();
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(busy.received(), kAllLinesBusyText);
    // The first caller types half a command and closes the connection.
    caller.Send("j");
  }
  bool logged = false;
  for (int waited = 0; waited < 20000 && !logged; waited += 50) {
    logged = board.dir.Exists("CALLERS") &&
             board.dir.Read("CALLERS").find("Carrier dropped") != std::string::npos;
    board.nodes[0]->WaitFor("\x01\x02", 50);
  }
  EXPECT_TRUE(logged) << (board.dir.Exists("CALLERS") ? board.dir.Read("CALLERS") : "")
                      << board.nodes[0]->Output();
  EXPECT_EQ(board.UserRecord("HUCK FINN").substr(62, 16), "ST PETERSBURG MO");

  SocketCaller next(board.ports[0]);
  EXPECT_TRUE(board.Sees(next, "What is your FIRST name?", 0)) << next.received();
}

TEST(NetworkLineNode, FourNodesServeFourCallersAtOnce) {
  NetworkBoard board("tcp", 4);
  for (int n = 1; n <= 4; ++n) board.Start(n);
  const std::vector<std::string> first = {"ann", "bob", "cal", "dee"};
  std::vector<std::unique_ptr<SocketCaller>> callers;
  std::vector<std::size_t> marks(4, 0);
  std::vector<Script> scripts;
  for (int n = 0; n < 4; ++n) {
    callers.push_back(std::make_unique<SocketCaller>(board.ports[n]));
    ASSERT_TRUE(callers.back()->connected());
    scripts.push_back(Registration(first[n] + " caller", "town " + std::to_string(n + 1)));
  }
  // All four register side by side: each answers its next prompt as soon as it is there.
  std::vector<std::size_t> step(4, 0);
  for (int waited = 0; waited < 60000; waited += 20) {
    bool done = true;
    for (int n = 0; n < 4; ++n) {
      if (step[n] == scripts[n].size()) continue;
      done = false;
      const auto& [prompt, reply] = scripts[n][step[n]];
      callers[n]->WaitFor(prompt, 5, marks[n]);
      std::size_t at = callers[n]->received().find(prompt, marks[n]);
      if (at == std::string::npos) continue;
      marks[n] = at + prompt.size();
      callers[n]->Send(reply + "\r");
      ++step[n];
    }
    if (done) break;
    board.Drain();
  }
  for (int n = 0; n < 4; ++n) {
    ASSERT_TRUE(board.Sees(*callers[n], "MAIN command", marks[n]))
        << callers[n]->received().substr(marks[n]);
  }
  // Every node's record shows its caller on line.
  for (int n = 0; n < 4; ++n) {
    std::string name = first[n] + " CALLER";
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(board.NodeRecord(n + 1).find(name), std::string::npos)
        << "node " << n + 1 << ": " << board.NodeRecord(n + 1);
  }
  for (int n = 0; n < 4; ++n) {
    std::size_t at = callers[n]->received().find("MAIN command", marks[n]);
    marks[n] = at;
    callers[n]->Send("g\r");
  }
  for (int n = 0; n < 4; ++n) {
    ASSERT_TRUE(board.Converse(*callers[n], {{"Enter Choice", "g"}}, marks[n]));
  }
  for (int n = 0; n < 4; ++n) {
    bool closed = false;
    for (int waited = 0; waited < 20000 && !closed; waited += 50) {
      closed = callers[n]->ReadToClose(50);
      board.Drain();
    }
    EXPECT_TRUE(closed) << "caller " << n + 1;
    std::string name = first[n] + " CALLER";
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(board.UserRecord(name).substr(62, 6), "TOWN " + std::to_string(n + 1)) << name;
  }
}

}  // namespace
}  // namespace morv

namespace morv {
namespace {

// Node 2 takes a whole call, a registration up to the command prompt, and the caller then
// hangs up; true when node 2 is back waiting for the next call.
void OtherNodeTakesACall(NetworkBoard& board, const std::string& name) {
  const std::size_t screen = board.nodes[1]->Output().size();
  SocketCaller caller(board.ports[1]);
  ASSERT_TRUE(caller.connected());
  std::size_t mark = 0;
  ASSERT_TRUE(board.Converse(caller, Registration(name, "town 2"), mark));
  // Bounded far below node 1's keyboard time-out (240 s): a node that waited for node 1's
  // caller would only get here when that caller's question timed out.
  ASSERT_TRUE(board.Sees(caller, "MAIN command", mark, 60000)) << caller.received().substr(mark);
  caller.Close();
  bool waiting = false;
  for (int waited = 0; waited < 60000 && !waiting; waited += 50) {
    waiting = board.nodes[1]->WaitFor("WAITING FOR RING", 50, screen);
    board.Drain();
  }
  ASSERT_TRUE(waiting) << board.nodes[1]->Output().substr(screen);
}

TEST(NetworkLineNode, ACallerSilentAtALogonQuestionHoldsUpNoOtherNode) {
  NetworkBoard board("tcp", 2);
  board.Start(1);
  board.Start(2);
  const std::vector<std::string> others = {"bob one", "bob two", "bob three", "bob four",
                                           "bob five", "bob six", "bob seven", "bob eight", "bob nine",
                                           "bob ten", "bob eleven", "bob twelve", "bob thirteen", "bob fourteen",
                                           "bob fifteen", "bob sixteen", "bob seventeen"};
  std::size_t next = 0;
  std::size_t screen = 0;  // node 1's screen when its first call ended
  // Node 1's caller registers, saying nothing at each question until node 2 has taken a
  // whole call.
  {
    SocketCaller ann(board.ports[0]);
    ASSERT_TRUE(ann.connected());
    std::size_t mark = 0;
    const Script script = Registration("ann caller", "town 1");
    ASSERT_TRUE(board.Converse(ann, {script.front()}, mark));
    for (std::size_t step = 1; step < script.size(); ++step) {
      const auto& [prompt, reply] = script[step];
      ASSERT_TRUE(board.Sees(ann, prompt, mark)) << ann.received().substr(mark);
      SCOPED_TRACE("node 1's caller at \"" + prompt + "\"");
      OtherNodeTakesACall(board, others.at(next++));
      if (HasFatalFailure()) return;
      mark = ann.received().find(prompt, mark) + prompt.size();
      ann.Send(reply + "\r");
    }
    ASSERT_TRUE(board.Sees(ann, "MAIN command", mark)) << ann.received().substr(mark);
    screen = board.nodes[0]->Output().size();
  }
  // Node 1's caller calls again once node 1 has let the first call go (node 2's callers
  // have dropped their carriers in the log already; a call made while node 1 still holds
  // the last one hears that the line is busy).
  bool waiting = false;
  for (int waited = 0; waited < 60000 && !waiting; waited += 50) {
    waiting = board.nodes[0]->WaitFor("WAITING FOR RING", 50, screen);
    board.Drain();
  }
  ASSERT_TRUE(waiting) << board.nodes[0]->Output().substr(screen);
  // ... and says nothing at the password question.
  SocketCaller ann(board.ports[0]);
  std::size_t mark = 0;
  ASSERT_TRUE(board.Converse(ann, {{"What is your FIRST name?", "ann caller"}}, mark));
  ASSERT_TRUE(board.Sees(ann, "Enter Password", mark)) << ann.received().substr(mark);
  {
    SCOPED_TRACE("node 1's caller at \"Enter Password\"");
    OtherNodeTakesACall(board, others.at(next++));
    if (HasFatalFailure()) return;
  }
  mark = ann.received().find("Enter Password", mark);
  ann.Send("secret1\r");
  ASSERT_TRUE(board.Converse(ann, {{"More ", ""}, {"Check mail in MAIN ([Y],N)?", "n"}, {"Read them now? ([Y],N)", "n"}}, mark));
  ASSERT_TRUE(board.Sees(ann, "MAIN command", mark)) << ann.received().substr(mark);
  // Every caller has one record, each with its own city.
  EXPECT_EQ(board.UserRecord("ANN CALLER").substr(62, 6), "TOWN 1");
  for (std::size_t n = 0; n < next; ++n) {
    std::string name = others[n];
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(board.UserRecord(name).substr(62, 6), "TOWN 2") << name;
  }
}

}  // namespace
}  // namespace morv
