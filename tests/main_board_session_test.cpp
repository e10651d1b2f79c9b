// The main board's own commands in the node program on a copy of the sample board, started
// for real: at the console (LOCAL) the sysop's logon name registers at the sysop's level,
// reads bulletins, pages the sysop and answers the page on the node's own keyboard, sets the
// protocol and the page length (kept in the record after logoff) and uses the comments file;
// on a modem line a sysop-level caller opens the remote DOS console.
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "callers/user_record.h"
#include "tests/support/config_values.h"
#include "tests/support/line_node.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

using Script = std::vector<std::pair<std::string, std::string>>;

std::string Plain(const std::string& screen) {
  return std::regex_replace(screen, std::regex("\x1b\\[[0-9;]*[A-Za-z]"), "");
}

// Runs the script: waits for each prompt since the last one and types the reply.
void Play(PtyProcess& node, const Script& script, std::size_t& mark) {
  for (const auto& [prompt, reply] : script) {
    ASSERT_TRUE(node.WaitFor(prompt, 20000, mark))
        << "no \"" << prompt << "\":\n" << Plain(node.Output().substr(mark));
    mark = node.Output().size();
    node.Type(reply);
  }
}

// The record of a caller in a user file (blank when not there).
UserRecord RecordOf(const std::string& users, const std::string& name) {
  std::ifstream in(users, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t at = 0; at + UserRecordLength <= bytes.size(); at += UserRecordLength) {
    UserRecord record(bytes.substr(at, UserRecordLength));
    if (record.UserRecName().rfind(name + " ", 0) == 0) return record;
  }
  return UserRecord();
}

TEST(MainBoardSession, BulletinsPageProtocolPageLengthAndComments) {
  ScratchDir board;
  CopySampleBoard(board.path());
  // The sysop is in all day, so that the page does not depend on the hour the test runs; the
  // node's screen shows ANSI, so an ANSI caller's answered page is the split-screen chat.
  SetConfigValuesInFile(board / "MORV1.DEF", {{8, "-1"}, {9, "2400"}, {290, "-1"}});
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, board.path());
  std::size_t mark = 0;
  Play(node,
       {{"What is your FIRST name?", "night owl\r"},
        {"Are you 'NIGHT OWL' ([Y],N)?", "\r"},
        {"What is your CITY and STATE?", "springfield il\r"},
        {"[R]egister?", "\r"},
        {"Enter PASSWORD you'll use to logon again", "Secret1\r"},
        {"Re-Enter password for Verification", "secret1\r"},
        {"quits)", "c\r"},  // colour graphics
        {"colorized prompts", "n\r"},
        {"N)one?", "\r"},
        {"Use TurboKey (Y,[N])?", "\r"},
        {"Where did you hear of this board?", "a friend\r"},
        {"What computer do you use?", "a PC\r"},
        {"More ", "\r"},  // the sysop gets no bulletins at logon: the statistics fill the page
        {"Check mail in MAIN ([Y],N)?", "n\r"},
        {"Read them now? ([Y],N)", "n\r"},
        {"MAIN command", "b\r"},
        // A bulletin by its number, the new ones offered and declined, then nothing.
        {"Read what bulletin(s)", "1\r"},
        {"Read what bulletin(s)", "s\r"},
        {"Read what new bulletins", "q\r"},
        {"Read what bulletin(s)", "\r"},
        // The page, answered with Escape on the node's keyboard.
        {"MAIN command", "o\r"},
        {"Purpose of Chat", "testing the page\r"},
        {"Really Page", "y\r"},
        {"Paging SysOp", "\x1b"},
        {"Go Ahead...", "\x1b"},  // the sysop ends the chat
        // The sysop's comments file, shown, then emptied.
        {"MAIN command", "1\r"},
        {"MAIN command", "4\r"},
        {"Delete comments (Y,[N])", "y\r"},
        // The utility section: the protocol and the page length.
        {"MAIN command", "u\r"},
        {"UTIL command", "f\r"},
        {"N)one?", "x\r"},
        {"UTIL command", "l\r"},
        {"Change Page Length from  23 to ( 0 - 255, [Q]uit)", "40\r"},
        {"UTIL command", "q\r"},
        {"QUIT C)onference, S)ession", "s\r"},
        {"Enter Choice", "g\r"}},
       mark);
  EXPECT_EQ(node.WaitExit(20000), 0) << Plain(node.Output());
  const std::string screen = Plain(node.Output());

  EXPECT_NE(screen.find("There Are 4 New bulletin(s) since last call 1 2 3 N"), std::string::npos)
      << screen;
  EXPECT_NE(screen.find("1. One account per person."), std::string::npos) << screen;
  EXPECT_NE(screen.find("Your page goes to the SysOp now."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("SysOp unavailable at this time"), std::string::npos) << screen;
  // Answered, for an ANSI caller: the split-screen chat (not the line chat), ended by Escape.
  EXPECT_NE(screen.find("Go Ahead..."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("SysOp in!  "), std::string::npos) << screen;
  EXPECT_NE(screen.find("Chat over.  BBS resuming"), std::string::npos) << screen;
  EXPECT_NE(screen.find("KIM ASSIST: the sample board is up."), std::string::npos) << screen;
  EXPECT_EQ(board.Read("COMMENTS"), "");
  EXPECT_NE(screen.find("Current Protocol: N"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Protocol: Xmodem"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Set to  40"), std::string::npos) << screen;

  const UserRecord owl = RecordOf(board / "USERS", "NIGHT OWL");
  ASSERT_FALSE(owl.UserRecName().empty());
  EXPECT_EQ(owl.Options().PageLength, 40);
}

// The sample's HELLO door from the door menu: it runs on the caller's line, the board
// shows its return screen and asks again.
TEST(MainBoardSession, TheSampleHelloDoorFromTheDoorMenu) {
  ScratchDir board;
  CopySampleBoard(board.path());
  SetConfigValuesInFile(board / "MORV1.DEF", {{31, "-1"}});  // doors on
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, board.path());
  std::size_t mark = 0;
  SessionScript script = NewCallerLogon();
  script.insert(script.end(), {{"MAIN command", "d"},
                               {"Open which door, L)ist ([ENTER] quits)", "hello"},
                               {"Which city do you call from now?", "shelbyville"},
                               {"Open which door, L)ist ([ENTER] quits)", ""},
                               {"MAIN command", "g"},
                               {"Enter Choice", "g"}});
  for (auto& [prompt, reply] : script) reply += "\r";
  Play(node, script, mark);
  EXPECT_EQ(node.WaitExit(20000), 0) << Plain(node.Output());
  const std::string screen = Plain(node.Output());
  EXPECT_NE(screen.find("Hello, JANE ROE of SPRINGFIELD IL!"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Welcome back from HELLO, Jane."), std::string::npos) << screen;
  EXPECT_EQ(screen.find("No such option"), std::string::npos) << screen;
}

// The remote DOS console on the line: the node leaves for its exit batch, a shell runs on the
// caller's line, and the node, run by run-node, takes the call back when it ends.
TEST(MainBoardSession, RemoteDosOnAModemLine) {
  // The sample's other drives kept beside the line.
  LineBoard board(1, "L: LIBRARY\r\nE: CDROM\r\n");
  // One ring, calls after calls.
  SetConfigValuesInFile(board.dir / "MORV1.DEF", {{7, "1"}, {65, "0"}});
  LineNode line(board.dir);
  ASSERT_NO_FATAL_FAILURE(line.Start({"/bin/sh"}, "run-node"));
  ASSERT_TRUE(line.node->WaitFor("WAITING FOR RING", 10000));
  ASSERT_NO_FATAL_FAILURE(line.Ring());
  const Script script = {{"What is your FIRST name?", "kim assist\r"},
                         {"Password (dots", "owlnight\r"},
                         {"More [Y]es", "c\r"},
                         {"Read them now? ([Y],N)", "n\r"},
                         {"MAIN command", "7\r"},
                         {"SysOp in Remote Console mode", ""},
                         // What is typed before the shell's prompt is the node's, not the shell's.
                         {::geteuid() == 0 ? "# " : "$ ", "echo remote-$((6*7))\r"},
                         {"remote-42", "exit\r"},
                         // No door skips the password: the sysop gives it again.
                         {"Password (dots", "owlnight\r"},
                         {"MAIN command", ""}};
  std::size_t from = 0;
  for (const auto& [prompt, reply] : script) {
    ASSERT_TRUE(line.CallerSees(prompt, from)) << "no \"" << prompt << "\":\n" << Plain(line.Since(from));
    from = line.Mark();
    if (!reply.empty()) line.Type(reply);
  }
}

}  // namespace
}  // namespace morv
