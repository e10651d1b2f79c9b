#include "messages/message_dialogue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/callers_log.h"
#include "messages/message_file.h"
#include "tests/support/message_fixture.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// A kill through the real caller terminal: the question on the line, the caller's answer.
struct KillOverTheLine {
  ScratchDir dir;
  TerminalFixture f{dir.path()};
  TerminalMessageDialogue dialogue;
  int32_t first = 0;
  std::vector<std::string> Log() const {
    return dir.Exists("CALLERS.LOG") ? CallersLogLines(dir.Read("CALLERS.LOG"))
                                     : std::vector<std::string>{};
  }

  explicit KillOverTheLine(const std::string& password) {
    fixtures::MessageFileFixture file(2);
    fixtures::FixtureMessage message;
    message.number = 2;
    message.sender = "ANN LEE";
    message.receivers = {"BOB RAY"};
    message.password = password;
    first = static_cast<int32_t>(file.Add(message));
    file.WriteTo(dir / "MESSAGES");
    Node& node = f.node;
    node.config.KillAnySecurity = 100;
    node.cycle.messages.MessageFileName = node.cycle.messages.MainMessageFileName = "MESSAGES";
    node.cycle.messages.MessageIndex = {{first, 2}};
    node.config.CallersLogName = "CALLERS.LOG";
    node.config.LogAllEvents = TrueValue;
    OpenCallersLog(node);
    OpenMessageFile(node);
  }

  uint8_t Status() { return static_cast<uint8_t>(dir.Read("MESSAGES")[(first - 1) * 128 + 115]); }

  void Kill(const std::string& typed) {
    f.port->QueueInput(typed);
    MessageCaller bob;
    bob.CallerName = bob.LogonCallerName = "BOB RAY";
    bob.CallerSecurity = 10;
    KillMessage(f.node, 2, 1, bob, dialogue);
  }
};

TEST(TerminalMessageDialogueTest, NoKeepsTheMessage) {
  KillOverTheLine k("^KILL^");
  k.Kill("n\r");
  EXPECT_NE(k.f.port->output().find("Really kill msg# 2 to BOB RAY ([Y],N)? "),
            std::string::npos);
  EXPECT_EQ(k.Status(), kActiveMark);
  EXPECT_TRUE(k.Log().empty());
}

TEST(TerminalMessageDialogueTest, EnterTakesTheDefault) {
  KillOverTheLine k("^KILL^");
  k.Kill("\r");
  EXPECT_EQ(k.Status(), kKilledMark);
  EXPECT_NE(k.f.port->output().find("Killed Msg # 2 to BOB RAY"), std::string::npos);
  EXPECT_EQ(k.Log(), std::vector<std::string>{"Killed Msg # 2 to BOB RAY"});
}

TEST(TerminalMessageDialogueTest, AMessagePasswordIsAskedOnceAndNeverLogged) {
  KillOverTheLine right("!SECRET");
  right.f.node.cycle.caller.CallerPassword = "MINE           ";
  right.Kill("secret\r\r");  // the password, then Enter at "Really kill"
  EXPECT_EQ(right.Status(), kKilledMark);
  EXPECT_EQ(right.f.node.cycle.caller.CallerPassword, "MINE           ");

  KillOverTheLine wrong("!SECRET");
  wrong.f.node.cycle.caller.CallerPassword = "MINE           ";
  wrong.f.node.cycle.caller.PasswordTries = 4;
  wrong.Kill("MINE\rSECRET\r");
  EXPECT_EQ(wrong.Status(), kActiveMark);  // one try only: the second line is no answer
  EXPECT_NE(wrong.f.port->output().find("Wrong password"), std::string::npos);
  EXPECT_TRUE(wrong.Log().empty());
  EXPECT_EQ(wrong.f.node.cycle.caller.CallerPassword, "MINE           ");
  EXPECT_EQ(wrong.f.node.cycle.caller.PasswordTries, 4);
}

}  // namespace
}  // namespace morv
