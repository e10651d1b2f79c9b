// F2 at the node's console: the node runs in a tmux pane as the sysop's terminal, a caller is
// on the scripted modem line. The sysop's shell gets the pane; the caller is told to wait, sees
// nothing of what the shell writes, and is given control back afterwards.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/config_values.h"
#include "tests/support/console_pane.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"

namespace morv {
namespace {

TEST(SysopShell, TheCallerWaitsWhileTheSysopUsesTheShell) {
  if (!ConsolePane::Available()) GTEST_SKIP() << "tmux is not installed";
  ScratchDir board;
  CopySampleBoard(board.path());
  ScriptedModem modem(board / "modem-line");
  ASSERT_TRUE(modem.ready());
  board.Write("DRIVES.MAP", board.Read("DRIVES.MAP") + "COM1: modem-line\r\n");
  SetConfigValuesInFile(board / "MORV1.DEF",
                        {{26, "1"}, {41, "\"COM1\""}, {7, "1"}, {65, "0"}, {248, "0"}, {249, "0"}});

  ConsolePane console("shell", board.path(), "PS1=SHELL-PROMPT: " + BuiltProgram("morv-pc") + " 1");
  ASSERT_TRUE(console.started());
  std::size_t seen = 0;
  auto callerSees = [&](const std::string& text) {
    for (int waited = 0; waited < 20000; waited += 50) {
      const std::string data = modem.ReceivedData();
      if (const std::size_t at = data.find(text, seen); at != std::string::npos) {
        seen = at + text.size();
        return true;
      }
      modem.WaitFor("DATA ", 50);
    }
    return false;
  };
  auto reply = [&](const std::string& prompt, const std::string& typed) {
    if (!callerSees(prompt)) return false;
    return modem.Command("SEND", typed + "\r");
  };

  ASSERT_FALSE(modem.WaitFor("CMD ATE0", 20000).empty());
  ASSERT_TRUE(modem.RingUntilAnswered());
  for (const auto& [prompt, typed] : NewCallerLogon()) {
    ASSERT_TRUE(reply(prompt, typed)) << "no \"" << prompt << "\":\n" << PlainScreen(modem.ReceivedData());
  }
  ASSERT_TRUE(callerSees("MAIN command")) << PlainScreen(modem.ReceivedData());

  ASSERT_TRUE(console.Keys("F2"));
  ASSERT_TRUE(callerSees("Sysop exiting to DOS. Please wait...")) << PlainScreen(modem.ReceivedData());
  // The shell has the pane once its prompt shows there.
  ASSERT_TRUE(console.WaitForScreen("SHELL-PROMPT:")) << console.Screen();
  ASSERT_TRUE(console.Keys("'echo SHELL-WAS-HERE-$((6*7))' Enter"));
  EXPECT_TRUE(console.WaitForScreen("SHELL-WAS-HERE-42")) << console.Screen();
  ASSERT_TRUE(console.Keys("'exit' Enter"));
  ASSERT_TRUE(callerSees("Sysop back from DOS.  Returning control to you."))
      << PlainScreen(modem.ReceivedData());
  // The Enter queued for the caller asks the prompt again.
  EXPECT_TRUE(callerSees("MAIN command")) << PlainScreen(modem.ReceivedData());
  EXPECT_EQ(modem.ReceivedData().find("SHELL-WAS-HERE"), std::string::npos);
  // The node has its keys back: the caller can still leave as usual.
  ASSERT_TRUE(modem.Command("SEND", "g\r"));
  EXPECT_TRUE(reply("Enter Choice", "g"));
  EXPECT_TRUE(callerSees("Thanks for calling")) << PlainScreen(modem.ReceivedData());
}

}  // namespace
}  // namespace morv
