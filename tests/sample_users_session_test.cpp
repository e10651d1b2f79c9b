// The sample board's callers (make-sample-users) logging on through the node program: an
// ordinary caller, one locked out, one above the co-sysop's level and the co-sysop, whose
// user editor does not show the record above him; and, on the scripted modem, a caller who
// forgot his password leaving the comment the logon offers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/line_node.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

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
  LineBoard board;
  const ScratchDir& dir = board.dir;
  LineNode line(dir);
  ASSERT_NO_FATAL_FAILURE(line.AnswerCall());

  std::size_t from = line.Mark();
  ASSERT_TRUE(line.CallerSees("FIRST name", from));
  line.Type("mary\r");
  ASSERT_TRUE(line.CallerSees("LAST name", from));
  line.Type("oak\r");
  // Wrong passwords until the comment is offered.
  int tries = 0;
  bool offered = false;
  for (int waited = 0; waited < 60000 && !offered && tries < 10; waited += 50) {
    const std::string data = line.modem.ReceivedData();
    offered = data.find("Leave comment to SysOp", from) != std::string::npos;
    const std::size_t asked = data.find("Enter Password", from);
    if (!offered && asked != std::string::npos) {
      from = asked + 1;
      line.Type("maple" + std::to_string(tries++) + "\r");
    } else if (!offered) {
      line.CallerSees("Enter Password", from, 50);
    }
  }
  ASSERT_TRUE(offered) << line.Since(from);
  EXPECT_GE(tries, 3);
  from = line.Mark();
  line.Type("y\r");
  ASSERT_TRUE(line.CallerSees("Leave a comment (Y,[N])", from)) << line.Since(from);
  line.Type("y\r");
  ASSERT_TRUE(line.CallerSees(" 1: ", from)) << line.Since(from);
  line.Type("I forgot my password. Please call me at home.\r");
  ASSERT_TRUE(line.CallerSees(" 2: ", from));
  line.Type("\r");
  ASSERT_TRUE(line.CallerSees("Edit Sub-function", from)) << line.Since(from);
  const std::string menu = line.Since(from);
  EXPECT_NE(menu.find("A)bort, C)ontinue adding"), std::string::npos) << menu;
  EXPECT_EQ(menu.find("import"), std::string::npos) << menu;
  line.Type("s\r");
  ASSERT_FALSE(line.WaitEvent("DTRDROP").empty()) << line.Since(from);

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
