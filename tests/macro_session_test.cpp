// Macros on the real node program at its local console on a copy of the sample board: the
// guest book typed at the MAIN prompt asks its questions, appends the answers and pages its
// listing with the continue prompt.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

std::string Plain(const std::string& screen) {
  return std::regex_replace(screen, std::regex("\x1b\\[[0-9;]*[A-Za-z]"), "");
}

TEST(MacroSession, TheGuestBookAsksAppendsAndLists) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
  const std::vector<std::pair<std::string, std::string>> script = {
      {"What is your FIRST name?", "jane roe"},
      {"Are you 'JANE ROE' ([Y],N)?", ""},
      {"What is your CITY and STATE?", "springfield il"},
      {"[R]egister?", ""},
      {"Enter PASSWORD you'll use to logon again", "Secret1"},
      {"Re-Enter password for Verification", "secret1"},
      {"Use TurboKey (Y,[N])?", ""},
      {"Check mail in MAIN ([Y],N)?", "n"},
      {"Read them now? ([Y],N)", "n"},
      {"MAIN command", "zguest"},
      {"Your name?", "Pat Smith"},
      {"Where are you calling from?", "Ogdenville"},
      {"Rate this board from 1 to 10?", "11"},
      {"Rate this board from 1 to 10?", "9"},
      {"More", ""},
      {"More", ""},
      {"More", ""},
      {"MAIN command", "g"},
      {"Enter Choice", "g"}};
  std::size_t mark = 0;
  for (const auto& [prompt, reply] : script) {
    ASSERT_TRUE(node.WaitFor(prompt, 20000, mark)) << "no \"" << prompt << "\":\n"
                                                    << Plain(node.Output().substr(mark));
    mark = node.Output().size();
    node.Type(reply + "\r");
  }
  EXPECT_EQ(node.WaitExit(20000), 0) << Plain(node.Output());
  const std::string out = Plain(node.Output());
  EXPECT_NE(out.find("Welcome to the guest book, Jane!"), std::string::npos) << out;
  EXPECT_NE(out.find("Invalid answer <11>"), std::string::npos);
  EXPECT_NE(out.find("Night Owl from Springfield gave it 10"), std::string::npos);
  EXPECT_NE(out.find("Pat Smith from Ogdenville gave it 9"), std::string::npos);
  EXPECT_EQ(dir.Read("GUESTS.CSV"),
            "\"Night Owl\",\"Springfield\",10\r\n\"Jane Roe\",\"Shelbyville\",8\r\n"
            "\"Pat Smith\",\"Ogdenville\",9\r\n");
}

}  // namespace
}  // namespace morv
