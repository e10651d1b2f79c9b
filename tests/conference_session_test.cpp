// The node program's conferences on the sample board, started for real on a
// pseudo-terminal: a new caller scans for mail, joins a members-only conference and reads
// there, joins the subboard (the node's set-up runs again under its configuration), comes
// back to the main board and logs off; an alias conference asks for the alias once; two
// nodes make members at once.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "callers/user_record.h"
#include "platform/text.h"
#include "tests/support/config_values.h"
#include "tests/support/line_node.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

using Script = SessionScript;

// Plays the script; false (with the screen in `why`) when a prompt does not come.
bool RunScript(PtyProcess& node, const Script& script, std::string& why) {
  std::string missed;
  if (PlaySession(node, script, missed)) return true;
  why = "no \"" + missed + "\":\n" + PlainScreen(node.Output());
  return false;
}

// The record of a user file that holds the name.
bool FindRecord(const std::string& bytes, const std::string& name, UserRecord& found) {
  for (std::size_t at = 0; at + 128 <= bytes.size(); at += 128) {
    UserRecord record(bytes.substr(at, 128));
    if (TrimBlanks(record.UserRecName()) == name) {
      found = record;
      return true;
    }
  }
  return false;
}

// A new caller's logon; with the mail list written, the conferences are offered to scan.
const Script kRegister = [] {
  Script script = NewCallerLogon("ann lee");
  script.insert(script.end() - 1, {"Check conferences for mail/uploads ([Y],N)", "n"});
  return script;
}();

// The mail list of the scan (position 74), which the sample board leaves out so that its
// other sessions are not asked about conferences.
void WriteMailList(const ScratchDir& dir) {
  dir.Write("CONFMAIL.DEF",
            "\"C:\\USERS\",\"C:\\MESSAGES\"\r\n\"C:\\SALESU.DEF\",\"C:\\SALESM.DEF\"\r\n"
            "\"C:\\SUBU.DEF\",\"C:\\SUBM.DEF\"\r\n");
}

// The board for the tour: the mail list, and news of the subboard's own.
void AddTour(const ScratchDir& dir) {
  WriteMailList(dir);
  dir.Write("SUB.NWS", "SUB NEWS: the subboard's own.\r\n");
}
void PrepareTour(const ScratchDir& dir) {
  CopySampleBoard(dir.path());
  AddTour(dir);
}

// A new caller registers, joins SALES (scan, read), the subboard, comes back and logs off.
const Script kTour = [] {
  Script script = kRegister;
  const Script rest = {
      {"MAIN command", "j"},
      {"Join what, L)ist M)ain N)ext", "sales"},
      {"Check mail in SALES Conference ([Y],N)?", "n"},
      {"Read them now? ([Y],N)", "n"},
      {"command", "v"},
      {"command", "r 1"},
      {"More [Y]es,N)o", "q"},
      {"Msg # 1-5", "q"},
      {"command", "j sub"},
      // A new member of the subboard answers its new-caller questionnaire too.
      {"Where did you hear of this board?", "a friend"},
      {"What computer do you use?", "a PC"},
      {"Check mail in SUB Subboard ([Y],N)?", "n"},
      {"Read them now? ([Y],N)", "n"},
      {"command", "q"},
      {"QUIT", "c"},
      // Back on the main board the caller, new in this call, is taken through it again.
      {"Where did you hear of this board?", "a friend"},
      {"What computer do you use?", "a PC"},
      {"Check mail in MAIN ([Y],N)?", "n"},
      {"Read them now? ([Y],N)", "n"},
      {"command", "g"},
      {"Enter Choice", "g"},
  };
  script.insert(script.end(), rest.begin(), rest.end());
  return script;
}();

// What the caller saw of the tour, and the records it left.
void CheckTour(const ScratchDir& dir, const std::string& screen) {
  EXPECT_NE(screen.find("MEMBER privileges granted in SALES"), std::string::npos) << screen;
  EXPECT_NE(screen.find("SALES NEWS: the spring catalogue is out."), std::string::npos) << screen;
  EXPECT_NE(screen.find("SALES   :    5 new message(s)"), std::string::npos) << screen;
  EXPECT_NE(screen.find("MEMBER privileges granted in SUB"), std::string::npos) << screen;
  // The set-up re-run for the subboard keeps its news.
  EXPECT_NE(screen.find("SUB NEWS: the subboard's own."), std::string::npos) << screen;
  EXPECT_NE(screen.find("Rejoining MAIN"), std::string::npos) << screen;

  UserRecord main, sales, sub;
  ASSERT_TRUE(FindRecord(dir.Read("USERS"), "ANN LEE", main));
  ASSERT_TRUE(FindRecord(dir.Read("SALESU.DEF"), "ANN LEE", sales));
  ASSERT_TRUE(FindRecord(dir.Read("SUBU.DEF"), "ANN LEE", sub));
  EXPECT_EQ(main.UserRecLastOn().substr(0, 8), sub.UserRecLastOn().substr(0, 8));
  EXPECT_EQ(sales.Options().LastMessageRead, 1) << "read there";
  EXPECT_EQ(sub.UserRecSecurity(), 10);
  EXPECT_EQ(sub.UserRecBankedMinutes(), 0) << "banked time lives in the main record";
}

TEST(ConferenceSession, AConferenceTheSubboardAndBack) {
  ScratchDir dir;
  PrepareTour(dir);
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
  std::string why;
  ASSERT_TRUE(RunScript(node, kTour, why)) << why;
  EXPECT_EQ(node.WaitExit(20000), 0) << PlainScreen(node.Output());
  CheckTour(dir, PlainScreen(node.Output()));
}

// The same call from a caller's modem: the subboard's set-up keeps the node's line.
TEST(ConferenceSession, TheTourOnAModemLine) {
  // The sample's other drives kept beside the line.
  LineBoard board(1, "L: LIBRARY\r\nE: CDROM\r\n");
  const ScratchDir& dir = board.dir;
  AddTour(dir);
  // One ring, calls after calls.
  SetConfigValuesInFile(dir / "MORV1.DEF", {{7, "1"}, {65, "0"}});
  LineNode line(dir);
  ASSERT_NO_FATAL_FAILURE(line.Start());
  ASSERT_TRUE(line.node->WaitFor("WAITING FOR RING", 10000));
  ASSERT_NO_FATAL_FAILURE(line.Ring());
  std::size_t from = 0;
  for (const auto& [prompt, reply] : kTour) {
    ASSERT_TRUE(line.CallerSees(prompt, from)) << "no \"" << prompt << "\":\n" << PlainScreen(line.Since(from));
    from = line.Mark();
    line.Type(reply + "\r");
  }
  // The call ends: the node hangs up and opens the line for the next call.
  ASSERT_FALSE(line.WaitEvent("OPENED").empty()) << PlainScreen(line.Since(from));
  CheckTour(dir, PlainScreen(line.modem.ReceivedData()));
}

TEST(ConferenceSession, AnAliasIsAskedForOnce) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  WriteMailList(dir);
  {
    PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
    Script script = kRegister;
    const Script rest = {
        {"MAIN command", "j alias"},
        {"Do you want to use an Alias? (Y,[N])", "y"},
        {"Enter Alias (31 Char. Max.)", "night rider"},
        {"Check mail in ALIAS Conference ([Y],N)?", "n"},
        {"Read them now? ([Y],N)", "n"},
        {"command", "g"},
        {"Enter Choice", "g"},
    };
    script.insert(script.end(), rest.begin(), rest.end());
    std::string why;
    ASSERT_TRUE(RunScript(node, script, why)) << why;
    EXPECT_EQ(node.WaitExit(20000), 0) << PlainScreen(node.Output());
  }
  EXPECT_EQ(dir.Read("ALIASA.DEF"), "\"ANN LEE\",\"NIGHT RIDER\"\r\n");
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
  const Script again = {
      {"What is your FIRST name?", "ann lee"},
      {"Enter Password", "secret1"},
      {"More ", ""},
      {"Check mail in MAIN ([Y],N)?", "n"},
      {"Check conferences for mail/uploads ([Y],N)", "n"},
      {"Read them now? ([Y],N)", "n"},
      {"command", "j alias"},
      {"Check mail in ALIAS Conference ([Y],N)?", "n"},
      {"Read them now? ([Y],N)", "n"},
      {"command", "g"},
      {"Enter Choice", "g"},
  };
  std::string why;
  ASSERT_TRUE(RunScript(node, again, why)) << why;
  EXPECT_EQ(node.WaitExit(20000), 0) << PlainScreen(node.Output());
  EXPECT_EQ(PlainScreen(node.Output()).find("want to use an Alias"), std::string::npos);
  EXPECT_EQ(dir.Read("ALIASA.DEF"), "\"ANN LEE\",\"NIGHT RIDER\"\r\n");
}

// Two nodes making their callers members of one conference at the same moment: each gets a
// record of his own, neither is lost nor written over the other's. The two names start their
// search at the same record, so both nodes go for one slot.
TEST(ConferenceSession, TwoNodesMakingMembersAtOnce) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  dir.Write("MORV2.DEF", dir.Read("MORV1.DEF"));
  const std::string membersBefore = dir.Read("SALESU.DEF");
  PtyProcess one(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
  PtyProcess two(BuiltProgram("morv-pc"), {"2", "LOCAL"}, dir.path());
  const std::pair<PtyProcess*, const char*> nodes[] = {{&one, "jane roe"}, {&two, "jake roe"}};
  std::string why;
  for (const auto& [node, name] : nodes) {
    ASSERT_TRUE(RunScript(*node, NewCallerLogon(name), why)) << why;
    ASSERT_TRUE(node->WaitFor("MAIN command", 20000, node->Output().size() - 1));
  }
  one.Type("j sales\r");
  two.Type("j sales\r");
  const Script rest = {
      {"Check mail in SALES Conference ([Y],N)?", "n"},
      {"Read them now? ([Y],N)", "n"},
      {"command", "g"},
      {"Enter Choice", "g"},
  };
  for (const auto& [node, name] : nodes) {
    ASSERT_TRUE(RunScript(*node, rest, why)) << why;
    EXPECT_EQ(node->WaitExit(20000), 0) << PlainScreen(node->Output());
    EXPECT_NE(PlainScreen(node->Output()).find("MEMBER privileges granted in SALES"),
              std::string::npos);
  }
  const std::string members = dir.Read("SALESU.DEF");
  int jane = 0, jake = 0, changed = 0;
  for (std::size_t at = 0; at + 128 <= members.size(); at += 128) {
    const std::string name = TrimBlanks(UserRecord(members.substr(at, 128)).UserRecName());
    jane += name == "JANE ROE";
    jake += name == "JAKE ROE";
    changed += members.compare(at, 128, membersBefore, at, 128) != 0;
  }
  EXPECT_EQ(jane, 1);
  EXPECT_EQ(jake, 1);
  EXPECT_EQ(changed, 2) << "the other members' records untouched";
}

}  // namespace
}  // namespace morv
