// F2 at the node's console: the node runs in a tmux pane as the sysop's terminal, a caller is
// on the scripted modem line. The sysop's shell gets the pane; the caller is told to wait, sees
// nothing of what the shell writes, and is given control back afterwards.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/config_values.h"
#include "tests/support/console_pane.h"
#include "tests/support/line_node.h"
#include "tests/support/pty_process.h"
#include "tests/support/scripted_modem.h"

namespace morv {
namespace {

TEST(SysopShell, TheCallerWaitsWhileTheSysopUsesTheShell) {
  if (!ConsolePane::Available()) GTEST_SKIP() << "tmux is not installed";
  // The sample's other drives kept beside the line.
  LineBoard board(1, "L: LIBRARY\r\nE: CDROM\r\n");
  // A short graphics test, one ring, calls after calls.
  SetConfigValuesInFile(board.dir / "MORV1.DEF", {{26, "1"}, {7, "1"}, {65, "0"}});
  LineNode line(board.dir);
  ASSERT_NO_FATAL_FAILURE(line.StartOnConsole("shell", "PS1=SHELL-PROMPT: "));
  ConsolePane& console = *line.console;
  ScriptedModem& modem = line.modem;
  std::size_t seen = 0;
  auto callerSees = [&](const std::string& text) {
    if (!line.CallerSees(text, seen)) return false;
    seen = modem.ReceivedData().find(text, seen) + text.size();
    return true;
  };
  auto reply = [&](const std::string& prompt, const std::string& typed) {
    if (!callerSees(prompt)) return false;
    return modem.Command("SEND", typed + "\r");
  };

  ASSERT_FALSE(line.WaitEvent("CMD ATE0").empty());
  ASSERT_NO_FATAL_FAILURE(line.Ring());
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
