// The caller's preference commands and the sysop's user maintenance in real console sessions
// of the node on a copy of the sample board.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "callers/user_record.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// Plays two console calls against one scratch copy of the sample board and checks both what the
// screen shows and what lands in the board's files. A call runs the node on a pseudo-terminal and
// moves a mark through its output, so a prompt is only looked for after the last one answered. The
// sysop's call creates, edits and deletes users; the second call logs on with a record made in the
// first, so their order matters. File checks made during a call come after a later prompt has
// appeared, which shows that the node has dealt with the earlier reply.
struct Board {
  ScratchDir dir;
  Board() { CopySampleBoard(dir.path()); }

  // The user file's record of a name, or an empty record.
  UserRecord Record(const std::string& name) {
    const std::string users = dir.Read("USERS");
    for (std::size_t at = 0; at + 128 <= users.size(); at += 128) {
      // Records are 128 bytes with the name at the start. The added space ends the name: "TOM
      // SAWYER" compares 11 characters, so a longer surname beginning with SAWYER does not match.
      // A trailing piece shorter than 128 bytes is never read.
      if (users.compare(at, name.size() + 1, name + " ") == 0) return UserRecord(users.substr(at, 128));
    }
    // A name that is not found gives a record of zero bytes instead of a failure, so a test can
    // check that a user is gone.
    return UserRecord(std::string(128, '\0'));
  }
  std::string Log() { return dir.Exists("CALLERS") ? dir.Read("CALLERS") : ""; }
};

// One console call: waits for each prompt, types the reply, and runs the check (if any)
// once the prompt after the reply is there.
class Call {
 public:
  explicit Call(Board& board) : node_(BuiltProgram("morv-pc"), {"1", "LOCAL"}, board.dir.path()) {}
  // A missing prompt is reported here with the unread part of the screen, but does not stop the
  // test by itself; the test wraps each step in ASSERT_TRUE for that.
  bool Step(const std::string& prompt, const std::string& reply) {
    if (!node_.WaitFor(prompt, 20000, mark_)) {
      ADD_FAILURE() << "no \"" << prompt << "\" on the screen:\n" << node_.Output().substr(mark_);
      return false;
    }
    // The mark is taken before typing. Taken afterwards, it could already lie beyond the node's
    // next prompt, and the next step would wait in vain.
    mark_ = node_.Output().size();
    node_.Type(reply + "\r");
    return true;
  }
  // The rest of the logon up to the command prompt: a page pause, the bulletin question a
  // new caller gets or the offer of the new bulletins, the mail question and the offer to read
  // that follows it when there is mail.
  bool SkipToPrompt() {
    const std::pair<const char*, const char*> answers[] = {{"More ", ""},
                                                           {"Read what bulletin(s)", ""},
                                                           {"Read what new bulletins", "q"},
                                                           {"Check mail in MAIN ([Y],N)?", "n"},
                                                           {"Read them now? ([Y],N)", "n"}};
    // At most 200 rounds, each answering at most one question. Looking again from the start after
    // each answer lets the questions come in any order, or not at all.
    for (int waited = 0; waited < 20000; waited += 100) {
      // The mark stays where it is, so the step that follows can still find this same command
      // prompt and answer it.
      if (node_.WaitFor("MAIN command", 25, mark_)) return true;
      for (const auto& [prompt, reply] : answers) {
        if (node_.WaitFor(prompt, 25, mark_)) {
          Step(prompt, reply);
          break;
        }
      }
    }
    ADD_FAILURE() << "no command prompt:\n" << node_.Output().substr(mark_);
    return false;
  }
  // Call this after the goodbye has been answered. It returns the screen from the start of the
  // call, not just the part after the mark.
  std::string End() {
    EXPECT_EQ(node_.WaitExit(20000), 0) << node_.Output();
    return node_.Output();
  }

 private:
  PtyProcess node_;
  std::size_t mark_ = 0;
};

TEST(PreferencesSession, SysopMaintainsUsersAndACallerChangesPreferences) {
  Board board;
  {
    // The block ends this call before the next one starts, as a board runs one process per node
    // number.
    Call sysop(board);
    ASSERT_TRUE(sysop.Step("FIRST name", "night owl"));
    ASSERT_TRUE(sysop.Step("([Y],N)", ""));
    ASSERT_TRUE(sysop.Step("CITY and STATE", "home town"));
    ASSERT_TRUE(sysop.Step("[R]egister", ""));
    ASSERT_TRUE(sysop.Step("Enter PASSWORD", "owlpass"));
    ASSERT_TRUE(sysop.Step("Re-Enter", "owlpass"));
    ASSERT_TRUE(sysop.Step("quits)", ""));
    ASSERT_TRUE(sysop.Step("colorized prompts", "n"));
    ASSERT_TRUE(sysop.Step("TurboKey (Y,[N])", ""));
    ASSERT_TRUE(sysop.Step("hear of this board?", "the manual"));
    ASSERT_TRUE(sysop.Step("What computer do you use?", "a PC"));
    ASSERT_TRUE(sysop.SkipToPrompt());
    ASSERT_TRUE(sysop.Step("MAIN command", "5"));
    // Two new users, one with a password.
    ASSERT_TRUE(sysop.Step("A)dd, L)st, P)rt, M)od, S)can users", "a"));
    ASSERT_TRUE(sysop.Step("FIRST name", "tom"));
    ASSERT_TRUE(sysop.Step("LAST name", "sawyer"));
    ASSERT_TRUE(sysop.Step("Enter PASSWORD you'll use to logon again", "raft9"));
    ASSERT_TRUE(sysop.Step("New sec level", "20"));
    ASSERT_TRUE(sysop.Step("CITY and STATE", "st petersburg"));
    ASSERT_TRUE(sysop.Step("A)dd, L)st", "a"));
    // The menu is back, so the new record is written. The password typed as "raft9" is stored in
    // capitals and filled with spaces to 15 characters; an empty one is 15 spaces.
    EXPECT_EQ(board.Record("TOM SAWYER").UserRecPassword(), "RAFT9          ");
    EXPECT_EQ(board.Record("TOM SAWYER").UserRecSecurity(), 20);
    ASSERT_TRUE(sysop.Step("FIRST name", "huck"));
    ASSERT_TRUE(sysop.Step("LAST name", "finn"));
    ASSERT_TRUE(sysop.Step("Enter PASSWORD you'll use to logon again", ""));
    ASSERT_TRUE(sysop.Step("New sec level", "15"));
    ASSERT_TRUE(sysop.Step("CITY and STATE", ""));
    // Find and edit TOM, then delete HUCK.
    ASSERT_TRUE(sysop.Step("A)dd, L)st", "s"));
    EXPECT_EQ(board.Record("HUCK FINN").UserRecPassword(), std::string(15, ' '));
    ASSERT_TRUE(sysop.Step("Scan for N)ame", "n"));
    ASSERT_TRUE(sysop.Step("String to search", "sawyer"));
    ASSERT_TRUE(sysop.Step("#)Times on", "b"));
    // The prompt shows the present value, so this step also proves that a new user starts with 0
    // banked minutes.
    ASSERT_TRUE(sysop.Step("Change Banked Time from  0 to ( 0 - 255, [Q]uit)", "30"));
    ASSERT_TRUE(sysop.Step("#)Times on", "f"));
    EXPECT_EQ(board.Record("TOM SAWYER").UserRecBankedMinutes(), 30);
    ASSERT_TRUE(sysop.Step("Name to find.  ([ENTER] Quits)", "huck finn"));
    ASSERT_TRUE(sysop.Step("#)Times on", "d"));
    ASSERT_TRUE(sysop.Step("Delete user (Y,[N])", "y"));
    // The deleted record is out of sight: the scan goes on to its end, then the main menu.
    ASSERT_TRUE(sysop.Step("A)dd, L)st", ""));
    // The zero-filled record for an unknown name reads as level 0, while HUCK was added with level
    // 15.
    EXPECT_EQ(board.Record("HUCK FINN").UserRecSecurity(), 0) << "no record of that name is left";
    // The callers logs in full view.
    ASSERT_TRUE(sysop.Step("MAIN command", "2"));
    ASSERT_TRUE(sysop.Step("List - U)sers, R)ecent callers", "r"));
    ASSERT_TRUE(sysop.Step("# of caller's log ([Q]uit, L)ist, 1,..., 2)", "1"));
    ASSERT_TRUE(sysop.Step("# of caller's log", "q"));
    ASSERT_TRUE(sysop.Step("MAIN command", "g"));
    ASSERT_TRUE(sysop.Step("Enter Choice", ""));
    const std::string screen = sysop.End();
    EXPECT_NE(screen.find("Caller's logs available are:"), std::string::npos);
    // Each password is looked for both as typed and as stored, on the whole screen and in the
    // callers log.
    for (const char* secret : {"raft9", "RAFT9", "owlpass", "OWLPASS"}) {
      EXPECT_EQ(screen.find(secret), std::string::npos) << secret;
      EXPECT_EQ(board.Log().find(secret), std::string::npos) << secret;
    }
  }
  {
    Call tom(board);
    ASSERT_TRUE(tom.Step("FIRST name", "tom sawyer"));
    // Typed in small letters although the record holds capitals, so the logon must accept either.
    ASSERT_TRUE(tom.Step("Enter Password", "raft9"));
    ASSERT_TRUE(tom.SkipToPrompt());
    ASSERT_TRUE(tom.Step("MAIN command", "u"));
    ASSERT_TRUE(tom.Step("UTIL command", "t"));
    ASSERT_TRUE(tom.Step("!)bell", "a"));
    ASSERT_TRUE(tom.Step("!)bell", ""));
    ASSERT_TRUE(tom.Step("UTIL command", "g"));
    ASSERT_TRUE(tom.Step("quits)", "a"));
    ASSERT_TRUE(tom.Step("colorized prompts", "n"));
    ASSERT_TRUE(tom.Step("UTIL command", "e"));
    ASSERT_TRUE(tom.Step("Change to M)ORV, C)aller's software", "c"));
    ASSERT_TRUE(tom.Step("UTIL command", "u"));
    ASSERT_TRUE(tom.Step("List - U)sers, R)ecent callers", "u"));
    ASSERT_TRUE(tom.Step("UTIL command", "u"));
    ASSERT_TRUE(tom.Step("List - U)sers, R)ecent callers", "r"));
    ASSERT_TRUE(tom.Step("UTIL command", "r"));
    ASSERT_TRUE(tom.Step("UTIL command", "s"));
    // Two commands on one line: the reply leads from the utilities back to the main prompt, which
    // the next step expects.
    ASSERT_TRUE(tom.Step("UTIL command", "q m"));
    ASSERT_TRUE(tom.Step("MAIN command", "w"));
    ASSERT_TRUE(tom.Step("MAIN command", "g"));
    ASSERT_TRUE(tom.Step("Enter Choice", ""));
    const std::string screen = tom.End();
    EXPECT_NE(screen.find("Autodownload On"), std::string::npos);
    EXPECT_NE(screen.find("GRAPHICS choices"), std::string::npos) << "the help file for a novice";
    EXPECT_NE(screen.find("Text Graphics: Ascii"), std::string::npos);
    EXPECT_NE(screen.find("Please set your communications package to echo what you type"), std::string::npos);
    EXPECT_NE(screen.find("ST PETERSBURG"), std::string::npos) << "the users list";
    EXPECT_EQ(screen.find("HUCK FINN"), std::string::npos);
    EXPECT_NE(screen.find(" User Profile as of "), std::string::npos);
    EXPECT_NE(screen.find("Caller Number ..... "), std::string::npos);
    EXPECT_NE(screen.find("Node 1  Online at"), std::string::npos);
    // Read after the node has exited, so these are the preferences left in the user file, not just
    // those shown on the screen.
    const UserOptions options = board.Record("TOM SAWYER").Options();
    EXPECT_NE(options.UserFlagsWord & user_flags::AutoDownloadOn, 0);
    EXPECT_EQ(DecodeColorByte(options.ColorByte).GraphicsMode, 1);
    EXPECT_EQ(options.EchoLetter, 'C');
    // The 30 minutes the sysop gave must survive the saving of the caller's own changes to the
    // same record.
    EXPECT_EQ(board.Record("TOM SAWYER").UserRecBankedMinutes(), 30);
  }
}

}  // namespace
}  // namespace morv
