// The node program's console session on the sample board, started for real on a
// pseudo-terminal: a new caller registers and leaves, calls again with the password, and a
// third call with five wrong passwords is refused.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

using Script = std::vector<std::pair<std::string, std::string>>;

struct Board {
  // Both calls and checks work on this one directory, so what one call writes, such as the new
  // user record, is there for the next call of the same test. Each test makes its own Board and so
  // starts from a fresh copy.
  ScratchDir dir;
  Board() { CopySampleBoard(dir.path()); }

  // One call of `morv-pc 1 LOCAL`: each reply is typed once its prompt is on the screen.
  // Returns the screen; the node must have ended by itself.
  std::string Call(const Script& script) {
    PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
    // Output before this position no longer counts as a prompt. Without it the second "MAIN
    // command" of a script would match the first one still in the output, and its reply would be
    // typed too early.
    std::size_t mark = 0;
    for (const auto& [prompt, reply] : script) {
      if (!node.WaitFor(prompt, 20000, mark)) {
        ADD_FAILURE() << "no \"" << prompt << "\" on the screen:\n" << node.Output();
        return node.Output();
      }
      // Taken before the reply is typed, so that everything the reply brings on lies after the
      // mark and can be matched by the next prompt.
      mark = node.Output().size();
      node.Type(reply + "\r");
    }
    EXPECT_EQ(node.WaitExit(20000), 0) << node.Output();
    return node.Output();
  }

  std::string Messages() { return dir.Read("MESSAGES"); }

  // The user file's record of a name: name, password and city columns, or "".
  std::string UserRecord(const std::string& name) {
    const std::string users = dir.Read("USERS");
    // The file is read as fixed records of 128 bytes without separators. The bound leaves out an
    // incomplete record at the end, and an empty file gives no pass at all.
    for (std::size_t at = 0; at + 128 <= users.size(); at += 128) {
      // The blank after the name is compared too, hence size() + 1: "JANE ROE" does not match a
      // record of "JANE ROEBUCK". The first match wins.
      if (users.compare(at, name.size() + 1, name + " ") == 0) return users.substr(at, 128);
    }
    return "";
  }

  std::string CallersLog() {
    std::string text;
    const std::string log = dir.Exists("CALLERS") ? dir.Read("CALLERS") : "";
    // The log has records of 64 bytes and no line ends of its own. The newline added after each
    // keeps a search from matching text that runs from one record into the next.
    for (std::size_t at = 0; at + 64 <= log.size(); at += 64) text += log.substr(at, 64) + "\n";
    return text;
  }
};

int Count(const std::string& text, const std::string& what) {
  int count = 0;
  // The search goes on one character after the last hit, so overlapping hits count too: "aa" is
  // found twice in "aaa".
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
    ++count;
  }
  return count;
}

TEST(LogonSession, RegisterCallAgainAndFiveWrongPasswords) {
  Board board;
  std::string screen = board.Call({{"What is your FIRST name?", "jane roe"},
                                   {"Are you 'JANE ROE' ([Y],N)?", ""},
                                   {"What is your CITY and STATE?", "springfield il"},
                                   {"[R]egister?", ""},
                                   {"Enter PASSWORD you'll use to logon again", "Secret1"},
                                   {"Re-Enter password for Verification", "secret1"},
                                   {"quits)", ""},
                                   {"colorized prompts", "n"},
                                   {"Use TurboKey (Y,[N])?", ""},
                                   {"Where did you hear of this board?", "a friend"},
                                   {"What computer do you use?", "a PC"},
                                   {"More ", ""},
                                   {"Read what bulletin(s)", ""},
                                   {"Check mail in MAIN ([Y],N)?", ""},
                                   {"mail for you", ""},
                                   {"Read them now? ([Y],N)", "n"},
                                   {"MAIN command", "g"},
                                   {"Enter Choice", ""}});
  EXPECT_NE(screen.find("Welcome, new caller."), std::string::npos);  // NEWUSER
  EXPECT_NE(screen.find("Welcome to the MORV-PC sample board."), std::string::npos);  // WELCOME
  const std::string record = board.UserRecord("JANE ROE");
  // Stops the test when no record was found: UserRecord then gives "", and the substr calls below
  // would throw on it.
  ASSERT_EQ(record.size(), 128u) << screen;
  // The password column starts at offset 31 and is 15 wide: 7 letters and 8 blanks. It was typed
  // as "Secret1" and repeated as "secret1", so this also shows that case is ignored and capitals
  // are stored.
  EXPECT_EQ(record.substr(31, 15), "SECRET1        ");
  EXPECT_EQ(record.substr(62, 14), "SPRINGFIELD IL");

  // The name is now on file, so the script goes from the name straight to the password, with no
  // question about the name, city or registration.
  screen = board.Call({{"What is your FIRST name?", "jane roe"},
                       {"Enter Password", "secret1"},
                       {"More ", ""},
                       {"Check mail in MAIN ([Y],N)?", "n"},
                       {"Read them now? ([Y],N)", "n"},
                       {"MAIN command", "g"},
                       {"Enter Choice", ""}});
  EXPECT_NE(screen.find("Granted access level 10"), std::string::npos) << screen;
  // The node's last caller calls again: no logon file (WELCOME) this time.
  EXPECT_EQ(screen.find("Welcome to the MORV-PC sample board."), std::string::npos);
  // The count is two bytes, low byte first. The length 2 must be given, because a string built
  // from the literal alone would end at the zero byte.
  EXPECT_EQ(board.UserRecord("JANE ROE").substr(48, 2), std::string("\x02\x00", 2));  // 2 calls

  Script refused = {{"What is your FIRST name?", "jane roe"}};
  // Gives wrong1 to wrong5, five different replies that share the beginning "wrong", which the
  // search for leaked passwords below relies on.
  for (int i = 1; i <= 5; ++i) refused.emplace_back("Enter Password", "wrong" + std::to_string(i));
  refused.emplace_back("Forget password?  Leave comment to SysOp (Y,[N])?", "");
  screen = board.Call(refused);
  EXPECT_NE(screen.find("Access denied!"), std::string::npos) << screen;
  EXPECT_NE(screen.find("That password does not match"), std::string::npos);  // BADPASSW
  const std::string log = board.CallersLog();
  // Each of the five attempts leaves its own line, while the refusal as a whole is logged once.
  EXPECT_EQ(Count(log, "JANE ROE PW fail"), 5) << log;
  EXPECT_EQ(Count(log, "Password Attempt Failed"), 1) << log;
  // Neither a wrong password nor the right one may show up, as typed or in capitals. The log holds
  // the lines of all three calls; the screen is that of the refused call only.
  for (const char* secret : {"wrong", "WRONG", "secret1", "SECRET1"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    EXPECT_EQ(screen.find(secret), std::string::npos) << secret;
  }
  // The refused call leaves the count at 2, so only a completed logon raises it.
  EXPECT_EQ(board.UserRecord("JANE ROE").substr(48, 2), std::string("\x02\x00", 2));
}

TEST(LogonSession, MailCheckReadKillAndPersonalMailOnTheSampleBoard) {
  Board board;
  std::string screen = board.Call({{"What is your FIRST name?", "jane roe"},
                                   {"Are you 'JANE ROE' ([Y],N)?", ""},
                                   {"What is your CITY and STATE?", "springfield il"},
                                   {"[R]egister?", ""},
                                   {"Enter PASSWORD you'll use to logon again", "Secret1"},
                                   {"Re-Enter password for Verification", "secret1"},
                                   {"quits)", ""},
                                   {"colorized prompts", "n"},
                                   {"Use TurboKey (Y,[N])?", ""},
                                   {"Where did you hear of this board?", "a friend"},
                                   {"What computer do you use?", "a PC"},
                                   {"More ", ""},
                                   {"Read what bulletin(s)", ""},
                                   {"Check mail in MAIN ([Y],N)?", ""},
                                   {"Please K)ill your old messages", ""},
                                   {"Read them now? ([Y],N)", "n"},
                                   {"MAIN command", "r 2"},
                                   {",=,+,- ", "k"},
                                   {"Really kill msg# 2 to JANE ROE ([Y],N)?", ""},
                                   {"[Q]uit)", "q"},
                                   {"MAIN command", "p"},
                                   {"mail for you", ""},
                                   {"MAIN command", "g"},
                                   {"Enter Choice", ""}});
  // The logon's mail list: 2 (receiver-only) and 5 are hers, 4 she left.
  const std::size_t list = screen.find("New mail for you (* = Private)");
  // The position is used as a start below, and substr would throw on npos.
  ASSERT_NE(list, std::string::npos) << screen;
  // The star marks the private message, so 2 carries it and 5 does not. Searching from the list's
  // heading keeps earlier screen text from matching.
  EXPECT_NE(screen.find("*2    5   ", list), std::string::npos) << screen.substr(list, 200);
  EXPECT_NE(screen.find("Mail you left"), std::string::npos);
  // The read: her receiver-only message, its header and its text.
  EXPECT_NE(screen.find("Msg #: *2 of 5"), std::string::npos) << screen;
  EXPECT_NE(screen.find("   Re:  YOUR ACCOUNT"), std::string::npos);
  EXPECT_NE(screen.find("Jane, your account is set up."), std::string::npos);
  EXPECT_NE(screen.find("Killed Msg # 2 to JANE ROE"), std::string::npos);
  // P afterwards lists only 5.
  const std::size_t again = screen.rfind("New mail for you (* = Private)");
  // rfind gives the last list on the screen. Were it the logon's own list, P would have shown
  // none, and the check below would look at the old list that still has "*2".
  ASSERT_NE(again, list);
  EXPECT_EQ(screen.find("*2", again), std::string::npos);
  // Message 2's header follows message 1's records (their count in columns 117-120).
  const std::string file = board.Messages();
  // Message 1's header is record 5, counted from 0, and its record count is four characters at
  // offset 116. With a count of 3, for example, message 2's header would be record 8, at byte
  // 1024.
  const std::size_t second = 5 + std::stoul(file.substr(5 * 128 + 116, 4));
  EXPECT_EQ(file.substr(second * 128 + 1, 4), "2   ");
  // The cast is needed where char is signed: the byte 226 would otherwise compare as -30.
  EXPECT_EQ(static_cast<uint8_t>(file[second * 128 + 115]), 226) << "message 2 killed";
}

}  // namespace
}  // namespace morv
