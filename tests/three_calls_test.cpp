// The node program on a modem line, three calls in a row: the scripted modem rings, the
// node answers, a caller logs on, says goodbye at the logoff menu, the node hangs up, sets
// its record idle and waits for the next call.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "callers/user_record.h"
#include "tests/support/config_values.h"
#include "tests/support/known_caller.h"
#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/scripted_modem.h"

namespace morv {
namespace {

class ThreeCalls : public ::testing::Test {
 protected:
  ThreeCalls() : modem(dir / "modem-line") {
    CopySampleBoard(dir.path());
    SetConfigValuesInFile(dir / "MORV1.DEF",
                          {{41, "\"COM1\""},   // a modem line
                           {214, "1"},         // DTR low for a second at the hang-up
                           {249, "0"},         // no pause before modem commands
                           {263, "\"ATH0\""},  // the after-call command
                           {248, "0"}});       // no grace for a lost carrier, no DTR wait at
                                               // the modem reset
    dir.Write("DRIVES.MAP", "C: .\r\nCOM1: modem-line\r\n");
    // A caller of the board, in the slot where the look-up finds him.
    johnSlot = PlaceInUserFile(dir, KnownCaller());
  }

  // Waits until the node has sent `text` to the caller since `from`; keeps the sysop's
  // screen read meanwhile.
  bool CallerSees(const std::string& text, std::size_t from, int boundMillis = 20000) {
    for (int waited = 0; waited < boundMillis; waited += 50) {
      if (modem.ReceivedData().find(text, from) != std::string::npos) return true;
      modem.WaitFor("DATA ", 50);
      node->WaitFor("\x01\x02", 1);  // never shown: only drains the console
    }
    return false;
  }
  std::string WaitEvent(const std::string& prefix) {
    for (int waited = 0; waited < 30000; waited += 100) {
      std::string event = modem.WaitFor(prefix, 100);
      if (!event.empty()) return event;
      node->WaitFor("\x01\x02", 1);
    }
    return "";
  }
  void Type(const std::string& text) { ASSERT_TRUE(modem.Command("SEND", text)); }

  // One call from the ring to the node waiting again.
  void Call(int number) {
    SCOPED_TRACE("call " + std::to_string(number));
    // The node resets and initialises the modem before each wait.
    ASSERT_EQ(WaitEvent("CMD ATZ"), "CMD ATZ");
    ASSERT_FALSE(WaitEvent("CMD ATE0").empty());
    // A ring that falls into the node's purge before its wait is lost: ring until it answers.
    ASSERT_TRUE(modem.RingUntilAnswered([this] { node->WaitFor("\x01\x02", 1); }))
        << node->Output();
    ASSERT_FALSE(WaitEvent("CONNECTED").empty());
    const std::size_t from = modem.ReceivedData().size();
    ASSERT_TRUE(CallerSees("FIRST name", from)) << modem.ReceivedData().substr(from);
    Type("john\r");
    ASSERT_TRUE(CallerSees("LAST name", from)) << modem.ReceivedData().substr(from);
    Type("smith\r");
    ASSERT_TRUE(CallerSees("Password", from)) << modem.ReceivedData().substr(from);
    Type("secret\r");
    // Whatever the logon shows, the caller answers with Enter until the command prompt.
    const std::size_t logon = modem.ReceivedData().size();
    bool prompt = false;
    for (int i = 0; i < 20 && !prompt; ++i) {
      prompt = CallerSees(" command <", logon, 3000);
      if (!prompt) Type("\r");
    }
    ASSERT_TRUE(prompt) << modem.ReceivedData().substr(logon);
    const std::size_t command = modem.ReceivedData().size();
    Type("G\r");
    ASSERT_TRUE(CallerSees("Enter Choice", command)) << modem.ReceivedData().substr(command);
    Type("G\r");
    ASSERT_TRUE(CallerSees("Thanks for calling MORV-PC SAMPLE BOARD", command))
        << modem.ReceivedData().substr(command);
    // The node drops DTR, raises it and resets the modem for the next call.
    ASSERT_FALSE(WaitEvent("DTRDROP").empty());
    ASSERT_EQ(WaitEvent("CMD ATH0"), "CMD ATH0");
  }

  ScratchDir dir;
  ScriptedModem modem;
  std::unique_ptr<PtyProcess> node;
  int johnSlot = 0;
};

TEST_F(ThreeCalls, EachCallEndsWithTheCallerSavedAndTheNodeIdle) {
  ASSERT_TRUE(modem.ready());
  // A fast line: the goodbye needs no wait to drain.
  ASSERT_TRUE(modem.Command("ANSWER", "\r\nCONNECT 14400\r\n"));
  node = std::make_unique<PtyProcess>(BuiltProgram("morv-pc"), std::vector<std::string>{"1"},
                                      dir.path());
  for (int call = 1; call <= 3; ++call) {
    Call(call);
    if (HasFatalFailure()) break;
  }
  // Back waiting for a fourth call.
  EXPECT_EQ(WaitEvent("CMD ATZ"), "CMD ATZ");

  const UserRecord john(dir.Read("USERS").substr(
      static_cast<std::size_t>(johnSlot - 1) * UserRecordLength, UserRecordLength));
  EXPECT_EQ(john.Options().TimesOn, 8);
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
