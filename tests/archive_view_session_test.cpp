// The view command on the sample board, started for real on a pseudo-terminal: one archive
// after another until an empty answer, several at once, a device name, a path that is not
// the caller's, and an ARJ archive (with an uploader's shell characters in its name) through
// the sample's VARJ.BAT and Debian's arj.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

TEST(ArchiveViewSession, OneAfterAnotherSeveralAtOnceAndAnOutsideViewer) {
  int status = 0;
  CommandOutput("command -v arj >/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "arj is not installed";
  ScratchDir dir;
  CopySampleBoard(dir.path());
  dir.Write("FILES/A$(B)&C.ARJ", dir.Read("FILES/SAMPLE.ARJ"));
  dir.Write("FILESEC", "\"SAMPLE.PAK\",100,\"\"\r\n");  // the protected-files list
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
  SessionScript script = NewCallerLogon();
  script.insert(script.end(), {
      {"MAIN command", "f"},
      {"FILE command", "v"},
      {"View what file(s)", "sample"},
      {"View what file(s)", "a$(b)&c.arj"},
      {"View what file(s)", ""},
      {"FILE command", "v sample.arc sample.lzh"},
      {"More [Y]es,N)o,C)ont", ""},
      {"FILE command", "v files\\sample.zip"},
      {"FILES\\SAMPLE.ZIP not found! Type correct filename", ""},
      {"FILE command", "v sample.pak sample.zip"},
      // A device name is a violation that locks the caller out: the call ends.
      {"FILE command", "v con"},
      {"Access denied!", ""}});
  std::string missed;
  ASSERT_TRUE(PlaySession(node, script, missed)) << "no \"" << missed << "\":\n" << PlainScreen(node.Output());
  const std::string screen = PlainScreen(node.Output());

  EXPECT_NE(screen.find("Default extension is ZIP"), std::string::npos) << screen;
  EXPECT_NE(screen.find("SAMPLE.ZIP has these files"), std::string::npos) << screen;
  EXPECT_NE(screen.find("README.TXT         140     -----    0%       140  17 Dec 26  13:17"),
            std::string::npos) << screen;
  // Both archives of one command line, then the command prompt without asking again.
  EXPECT_NE(screen.find("SAMPLE.ARC has these files"), std::string::npos) << screen;
  EXPECT_NE(screen.find("*Total    2        174"), std::string::npos) << screen;
  // arj had the uploader's name as one argument: nothing of it ran as a command.
  EXPECT_NE(screen.find("A$(B)&C.ARJ"), std::string::npos) << screen;
  EXPECT_NE(screen.find("ORDER.FRM            34         34"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("B: not found"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("C: not found"), std::string::npos) << screen;
  EXPECT_FALSE(dir.Exists("B"));
  // A protected archive: refused, a violation, and the command ends before SAMPLE.ZIP.
  const std::size_t refused = screen.find("Protected File!");
  ASSERT_NE(refused, std::string::npos) << screen;
  EXPECT_EQ(screen.find("SAMPLE.ZIP has these files", refused), std::string::npos) << screen;
  EXPECT_NE(screen.find("SECURITY VIOLATION!", refused), std::string::npos) << screen;
  EXPECT_EQ(node.WaitExit(20000), 0);
}

TEST(ArchiveViewSession, TheSysopViewsByPath) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  dir.Write("SUB/X.ZIP", dir.Read("FILES/SAMPLE.ZIP"));
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
  // The sysop's first call: registered as a new caller; the page pause, the bulletin menu
  // and the mail questions come as the screens fill.
  SessionScript script;
  for (const auto& step : NewCallerLogon("night owl", "home town", "owlpass")) {
    script.push_back(step);
    if (step.first == "What computer do you use?") break;
  }
  std::string missed;
  ASSERT_TRUE(PlaySession(node, script, missed)) << "no \"" << missed << "\":\n" << PlainScreen(node.Output());
  std::size_t mark = node.Output().size();
  const std::pair<const char*, const char*> answers[] = {{"More ", ""},
                                                         {"Read what bulletin(s)", ""},
                                                         {"Check mail in MAIN ([Y],N)?", "n"},
                                                         {"Read them now? ([Y],N)", "n"}};
  bool prompt = false;
  for (int waited = 0; waited < 20000 && !prompt; waited += 100) {
    prompt = node.WaitFor("MAIN command", 25, mark);
    for (const auto& [text, reply] : answers) {
      if (prompt || !node.WaitFor(text, 25, mark)) continue;
      mark = node.Output().size();
      node.Type(std::string(reply) + "\r");
      break;
    }
  }
  ASSERT_TRUE(prompt) << PlainScreen(node.Output());
  mark = node.Output().size();
  node.Type("f\r");
  ASSERT_TRUE(node.WaitFor("FILE command", 20000, mark)) << PlainScreen(node.Output());
  mark = node.Output().size();
  node.Type("v sub\\x\r");
  ASSERT_TRUE(node.WaitFor("FILE command", 20000, mark)) << PlainScreen(node.Output());
  const std::string screen = PlainScreen(node.Output());
  EXPECT_NE(screen.find("X.ZIP has these files"), std::string::npos) << screen;
  EXPECT_NE(screen.find("ORDER.FRM           34     -----"), std::string::npos) << screen;
}

}  // namespace
}  // namespace morv
