// The sample board's callers (make-sample-users) logging on through the node program: an
// ordinary caller, one locked out, one above the co-sysop's level and the co-sysop, whose
// user editor does not show the record above him; and, on the scripted modem, a caller who
// forgot his password leaving the comment the logon offers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/config_values.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"

namespace morv {
namespace {

// The rest of a logon up to the command prompt: the page pause, the bulletins, the mail.
bool SkipToPrompt(PtyProcess& node, std::size_t& mark) {
  const std::pair<const char*, const char*> answers[] = {{"More ", "\r"},
                                                         {"Read what bulletin(s)", "\r"},
                                                         {"Read what new bulletins", "q\r"},
                                                         {"Check mail in MAIN ([Y],N)?", "n\r"},
                                                         {"Read them now? ([Y],N)", "n\r"}};
  for (int waited = 0; waited < 20000; waited += 100) {
    if (node.WaitFor("MAIN command", 25, mark)) return true;
    for (const auto& [prompt, reply] : answers) {
      if (node.WaitFor(prompt, 25, mark)) {
        mark = node.Output().size();
        node.Type(reply);
        break;
      }
    }
  }
  return false;
}

// One console call on the board as `name` with `password`; at the prompt `commands` are
// played, then the caller logs off. Returns the screen.
std::string KnownCallerCall(const ScratchDir& board, const std::string& name,
                            const std::string& password, const SessionScript& commands = {}) {
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, board.path());
  std::size_t mark = 0;
  EXPECT_TRUE(node.WaitFor("What is your FIRST name?", 20000, mark)) << node.Output();
  mark = node.Output().size();
  node.Type(name + "\r");
  EXPECT_TRUE(node.WaitFor("Enter Password", 20000, mark)) << PlainScreen(node.Output());
  mark = node.Output().size();
  node.Type(password + "\r");
  EXPECT_TRUE(SkipToPrompt(node, mark)) << PlainScreen(node.Output());
  SessionScript script = commands;
  script.push_back({"MAIN command", "g"});
  script.push_back({"Enter Choice", ""});
  std::string missed;
  EXPECT_TRUE(PlaySession(node, script, missed)) << missed << "\n" << PlainScreen(node.Output());
  EXPECT_EQ(node.WaitExit(20000), 0) << PlainScreen(node.Output());
  return PlainScreen(node.Output());
}

TEST(SampleUsers, EachLevelLogsOnAsItShould) {
  ScratchDir board;
  CopySampleBoard(board.path());

  // The ordinary caller and the one above the co-sysop.
  std::string screen = KnownCallerCall(board, "mary oak", "acorn7");
  EXPECT_NE(screen.find("Granted access level 10"), std::string::npos) << screen;
  screen = KnownCallerCall(board, "rosa chief", "highroad");
  EXPECT_NE(screen.find("Granted access level 110 (SYSOP)"), std::string::npos) << screen;

  // The co-sysop's user editor lists the callers at and below his level, the locked-out one
  // marked, and neither the record above him nor the deleted slot; nor does a scan find them.
  screen = KnownCallerCall(board, "kim assist", "owlnight",
                           {{"MAIN command", "5"},
                            {"A)dd, L)st, P)rt, M)od, S)can users", "l"},
                            {"MAIN command", "5"},
                            {"A)dd, L)st, P)rt, M)od, S)can users", "s"},
                            {"Scan for N)ame", "n"},
                            {"String to search", "rosa"},
                            {"A)dd, L)st, P)rt, M)od, S)can users", ""}});
  EXPECT_NE(screen.find("Granted access level 100 (SYSOP)"), std::string::npos) << screen;
  const std::size_t list = screen.find("A)dd, L)st, P)rt, M)od, S)can users");
  ASSERT_NE(list, std::string::npos);
  const std::string listed = screen.substr(list);
  EXPECT_NE(listed.find("MARY OAK"), std::string::npos) << listed;
  EXPECT_NE(listed.find("BEN LOCKE"), std::string::npos) << listed;
  EXPECT_NE(listed.find("<Locked out>"), std::string::npos) << listed;
  EXPECT_NE(listed.find("KIM ASSIST"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("ROSA CHIEF"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("deleted user"), std::string::npos) << listed;
  EXPECT_NE(listed.find("DOWNLOADS =     0   UPLOADS =     0"), std::string::npos) << listed;
  for (const char* secret : {"ACORN7", "KEYHOLE", "OWLNIGHT", "HIGHROAD"}) {
    EXPECT_EQ(screen.find(secret), std::string::npos) << secret;
  }

  // The locked-out caller is refused before the password question.
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, board.path());
  std::string missed;
  EXPECT_TRUE(PlaySession(node, {{"What is your FIRST name?", "ben locke"}}, missed)) << missed;
  EXPECT_TRUE(node.WaitFor("Access denied!", 20000)) << PlainScreen(node.Output());
  EXPECT_EQ(node.WaitExit(20000), 0);
  screen = PlainScreen(node.Output());
  EXPECT_NE(screen.find("Your access to this board has been suspended."), std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("Enter Password"), std::string::npos) << screen;
  const std::string log = board.Read("CALLERS");
  EXPECT_NE(log.find("BEN LOCKE on at"), std::string::npos);
  EXPECT_NE(log.find("LOGON DENIED"), std::string::npos);
}

// A remote caller who forgot the password: after the wrong ones the logon offers the comment
// to the sysop; it is written without the import the console gets, and the call ends.
TEST(SampleUsers, ForgottenPasswordCommentFromALine) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  SetConfigValuesInFile(dir / "MORV1.DEF", {{41, "\"COM1\""}});
  dir.Write("DRIVES.MAP", "C: .\r\nCOM1: modem-line\r\n");
  ScriptedModem modem(dir / "modem-line");
  ASSERT_TRUE(modem.ready());
  ASSERT_TRUE(modem.Command("ANSWER", "\r\nCONNECT 14400\r\n"));
  PtyProcess node(BuiltProgram("morv-pc"), {"1"}, dir.path());
  auto pump = [&] { node.WaitFor("\x01\x02", 1); };
  auto waitEvent = [&](const std::string& prefix) {
    for (int waited = 0; waited < 30000; waited += 100) {
      std::string event = modem.WaitFor(prefix, 100);
      if (!event.empty()) return event;
      pump();
    }
    return std::string();
  };
  auto sees = [&](const std::string& text, std::size_t from) {
    for (int waited = 0; waited < 20000; waited += 50) {
      if (modem.ReceivedData().find(text, from) != std::string::npos) return true;
      modem.WaitFor("DATA ", 50);
      pump();
    }
    return false;
  };
  auto type = [&](const std::string& text) { ASSERT_TRUE(modem.Command("SEND", text)); };
  ASSERT_EQ(waitEvent("CMD ATZ"), "CMD ATZ");
  ASSERT_TRUE(modem.RingUntilAnswered(pump)) << node.Output();
  ASSERT_FALSE(waitEvent("CONNECTED").empty());

  std::size_t from = modem.ReceivedData().size();
  ASSERT_TRUE(sees("FIRST name", from));
  type("mary\r");
  ASSERT_TRUE(sees("LAST name", from));
  type("oak\r");
  // Wrong passwords until the comment is offered.
  int tries = 0;
  bool offered = false;
  for (int waited = 0; waited < 60000 && !offered && tries < 10; waited += 50) {
    const std::string data = modem.ReceivedData();
    offered = data.find("Leave comment to SysOp", from) != std::string::npos;
    const std::size_t asked = data.find("Enter Password", from);
    if (!offered && asked != std::string::npos) {
      from = asked + 1;
      type("maple" + std::to_string(tries++) + "\r");
    } else if (!offered) {
      modem.WaitFor("DATA ", 50);
      pump();
    }
  }
  ASSERT_TRUE(offered) << modem.ReceivedData().substr(from);
  EXPECT_GE(tries, 3);
  from = modem.ReceivedData().size();
  type("y\r");
  ASSERT_TRUE(sees("Leave a comment (Y,[N])", from)) << modem.ReceivedData().substr(from);
  type("y\r");
  ASSERT_TRUE(sees(" 1: ", from)) << modem.ReceivedData().substr(from);
  type("I forgot my password. Please call me at home.\r");
  ASSERT_TRUE(sees(" 2: ", from));
  type("\r");
  ASSERT_TRUE(sees("Edit Sub-function", from)) << modem.ReceivedData().substr(from);
  const std::string menu = modem.ReceivedData().substr(from);
  EXPECT_NE(menu.find("A)bort, C)ontinue adding"), std::string::npos) << menu;
  EXPECT_EQ(menu.find("import"), std::string::npos) << menu;
  type("s\r");
  ASSERT_FALSE(waitEvent("DTRDROP").empty()) << modem.ReceivedData().substr(from);

  const std::string comments = dir.Read("COMMENTS");
  EXPECT_NE(comments.find("MARY OAK"), std::string::npos) << comments;
  EXPECT_NE(comments.find("I forgot my password. Please call me at home."), std::string::npos)
      << comments;
  const std::string log = dir.Read("CALLERS");
  EXPECT_NE(log.find("LOGON DENIED"), std::string::npos);
  for (int i = 0; i <= tries; ++i) {
    const std::string wrong = "maple" + std::to_string(i);
    EXPECT_EQ(log.find(wrong), std::string::npos);
    EXPECT_EQ(comments.find(wrong), std::string::npos);
  }
}

}  // namespace
}  // namespace morv
