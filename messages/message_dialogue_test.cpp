/*
 * Kills one message through the caller terminal and checks the status byte in the file, the text
 * sent to the caller and the callers log. KillOverTheLine writes a small message file with message
 * 2 from ANN LEE to BOB RAY, opens it on a test node and feeds typed answers to KillMessage as BOB
 * RAY. The cases differ in the message's password, the keys typed and whether the dialogue has a
 * password check.
 */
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
  // The directory must stand before the terminal fixture, which is built from its path and is
  // destroyed first.
  ScratchDir dir;
  TerminalFixture f{dir.path()};
  TerminalMessageDialogue dialogue;
  int32_t first = 0;
  std::vector<std::string> Log() const {
    // A log that was not written counts as no lines, so a test can compare without asking for the
    // file.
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
    // BOB RAY has security 10 below, so he cannot pass as one who may kill any message and has to
    // qualify as its receiver.
    node.config.KillAnySecurity = 100;
    node.cycle.messages.MessageFileName = node.cycle.messages.MainMessageFileName = "MESSAGES";
    // The index is filled by hand because the test does not run the load that normally builds it.
    node.cycle.messages.MessageIndex = {{first, 2}};
    node.config.CallersLogName = "CALLERS.LOG";
    node.config.LogAllEvents = TrueValue;
    OpenCallersLog(node);
    OpenMessageFile(node);
  }

  // Records are numbered from 1 and are 128 bytes long, and the status is column 116. For a
  // message at record 4 the offset is 3 * 128 + 115 = 499.
  uint8_t Status() { return static_cast<uint8_t>(dir.Read("MESSAGES")[(first - 1) * 128 + 115]); }

  void Kill(const std::string& typed) {
    // The keys are queued before the call, since KillMessage asks its question and reads the
    // answer inside.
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
  // A refused kill must leave no trace in the log either, though all events are logged here.
  EXPECT_TRUE(k.Log().empty());
}

TEST(TerminalMessageDialogueTest, EnterTakesTheDefault) {
  KillOverTheLine k("^KILL^");
  k.Kill("\r");
  EXPECT_EQ(k.Status(), kKilledMark);
  EXPECT_NE(k.f.port->output().find("Killed Msg # 2 to BOB RAY"), std::string::npos);
  EXPECT_EQ(k.Log(), std::vector<std::string>{"Killed Msg # 2 to BOB RAY"});
}

TEST(TerminalMessageDialogueTest, WithoutAPasswordCheckNoPasswordPasses) {
  KillOverTheLine k("!SECRET");
  // The right password is typed and the message still stays, because an empty checkPassword hook
  // refuses whatever is entered.
  k.Kill("SECRET\r");
  EXPECT_EQ(k.Status(), kActiveMark);

  KillOverTheLine withCheck("!SECRET");
  withCheck.dialogue.checkPassword = [](Node&, const std::string& stored) {
    // The hook receives the password without its leading exclamation mark and padded with blanks.
    return stored == "SECRET         ";
  };
  withCheck.Kill("\r");
  EXPECT_EQ(withCheck.Status(), kKilledMark);
}

}  // namespace
}  // namespace morv
