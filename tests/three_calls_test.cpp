// The node program on a modem line, three calls in a row: the scripted modem rings, the
// node answers, a caller logs on, says goodbye at the logoff menu, the node hangs up, sets
// its record idle and waits for the next call.
#include <gtest/gtest.h>

#include <string>

#include "callers/user_record.h"
#include "tests/support/config_values.h"
#include "tests/support/known_caller.h"
#include "tests/support/line_node.h"

namespace morv {
namespace {

class ThreeCalls : public LineBoardTest {
 protected:
  ThreeCalls() {
    SetConfigValuesInFile(dir / "MORV1.DEF", {{263, "\"ATH0\""}});  // the after-call command
    // The known caller at his own level.
    slot = PlaceInUserFile(dir, KnownCaller());
  }

  // One call from the ring to the node waiting again.
  void Call(int number) {
    SCOPED_TRACE("call " + std::to_string(number));
    // The node resets and initialises the modem before each wait.
    ASSERT_EQ(WaitEvent("CMD ATZ"), "CMD ATZ");
    ASSERT_FALSE(WaitEvent("CMD ATE0").empty());
    // A ring that falls into the node's purge before its wait is lost: ring until it answers.
    ASSERT_NO_FATAL_FAILURE(Ring());
    ASSERT_NO_FATAL_FAILURE(GiveName());
    // Whatever the logon shows, the caller answers with Enter until the command prompt.
    ASSERT_NO_FATAL_FAILURE(GivePasswordToPrompt());
    const std::size_t command = Mark();
    Type("G\r");
    ASSERT_TRUE(CallerSees("Enter Choice", command)) << Since(command);
    Type("G\r");
    ASSERT_TRUE(CallerSees("Thanks for calling MORV-PC SAMPLE BOARD", command)) << Since(command);
    // The node drops DTR, raises it and resets the modem for the next call.
    ASSERT_FALSE(WaitEvent("DTRDROP").empty());
    ASSERT_EQ(WaitEvent("CMD ATH0"), "CMD ATH0");
  }
};

TEST_F(ThreeCalls, EachCallEndsWithTheCallerSavedAndTheNodeIdle) {
  ASSERT_NO_FATAL_FAILURE(Start());
  for (int call = 1; call <= 3; ++call) {
    Call(call);
    if (HasFatalFailure()) break;
  }
  // Back waiting for a fourth call.
  EXPECT_EQ(WaitEvent("CMD ATZ"), "CMD ATZ");

  EXPECT_EQ(Caller().Options().TimesOn, 8);
  const std::string messages = dir.Read("MESSAGES");
  EXPECT_EQ(messages[128 + 56], 'I');  // node 1's record: idle, not a stale "A"
  const std::string log = dir.Read("CALLERS");
  int loggedOff = 0;
  for (std::size_t p = log.find("Logged off"); p != std::string::npos;
       p = log.find("Logged off", p + 1)) {
    ++loggedOff;
  }
  EXPECT_EQ(loggedOff, 3);
}

}  // namespace
}  // namespace morv
