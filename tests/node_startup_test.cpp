// The node program started for real, on a pseudo-terminal as the sysop's console.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

struct Board {
  ScratchDir dir;
  Board() { CopySampleBoard(dir.path()); }
  // Runs the node with the given words and returns its exit code.
  int Run(const std::vector<std::string>& args, std::string& screen) {
    PtyProcess node(BuiltProgram("morv-pc"), args, dir.path());
    int code = node.WaitExit(20000);
    screen = node.Output();
    return code;
  }
};

TEST(NodeStartup, MissingOrTooOldConfigurationEndsTheProgram) {
  Board board;
  std::string screen;
  EXPECT_EQ(board.Run({"7"}, screen), 0);
  EXPECT_NE(screen.find("Configuration MORV7.DEF missing/improper format"), std::string::npos)
      << screen;

  std::string def = board.dir.Read("MORV1.DEF");
  ASSERT_EQ(def.rfind("\"17.5\"", 0), 0u);
  board.dir.Write("MORV1.DEF", "\"17.4\"" + def.substr(6));
  EXPECT_EQ(board.Run({"1"}, screen), 0);
  EXPECT_NE(screen.find("Configuration MORV1.DEF missing/improper format"), std::string::npos)
      << screen;
}

// The sysop is told what to mend: the value the node refused, or the drive map's fault.
TEST(NodeStartup, AConfigurationErrorNamesThePositionOrTheDriveMap) {
  Board board;
  std::string screen;
  board.dir.Write("DRIVES.MAP", "C: nowhere\n");
  EXPECT_EQ(board.Run({"1"}, screen), 0);
  EXPECT_NE(screen.find("DRIVES.MAP maps drive C: to "), std::string::npos) << screen;

  board.dir.Write("DRIVES.MAP", "C: .\n");
  std::string def = board.dir.Read("MORV1.DEF");
  // Positions 184-186: the key prompt, the key's start and its length.
  const std::string key = "\"Name\",1,31,";
  const std::size_t at = def.find(key);
  ASSERT_NE(at, std::string::npos);
  def.replace(at, key.size(), "\"Name\",1,0,");
  board.dir.Write("MORV1.DEF", def);
  EXPECT_EQ(board.Run({"1"}, screen), 0);
  EXPECT_NE(screen.find("Position 186 \"0\": must be 1 to 127"), std::string::npos) << screen;
}

TEST(NodeStartup, EmptyMessageFileEndsTheProgramAndIsRemoved) {
  Board board;
  board.dir.Write("MESSAGES", "");
  std::string screen;
  EXPECT_EQ(board.Run({"1", "LOCAL"}, screen), 0);
  EXPECT_NE(screen.find("C:\\MESSAGES file missing/invalid.  Run CONFIG"), std::string::npos)
      << screen;
  EXPECT_FALSE(board.dir.Exists("MESSAGES"));
}

// A message file that is there but cannot be written ends the program before any call: no
// call could be kept on the board.
TEST(NodeStartup, AnUnusableMessageFileEndsTheProgramNamingTheTrouble) {
  struct Case {
    const char* what;
    bool directory;
    const char* said;
  };
  for (const Case& c : {Case{"a directory", true, "C:\\MESSAGES: Is a directory (error 75)"},
                        Case{"read-only", false, "C:\\MESSAGES: Permission denied"}}) {
    SCOPED_TRACE(c.what);
    if (!c.directory && ::geteuid() == 0) continue;  // root may write any file
    Board board;
    const std::string path = board.dir / "MESSAGES";
    if (c.directory) {
      std::filesystem::remove(path);
      board.dir.MakeDir("MESSAGES");
    } else {
      ::chmod(path.c_str(), 0444);
    }
    std::string screen;
    EXPECT_EQ(board.Run({"1", "LOCAL"}, screen), 0);
    EXPECT_NE(screen.find("C:\\MESSAGES file missing/invalid.  Run CONFIG"), std::string::npos)
        << screen;
    EXPECT_NE(screen.find(c.said), std::string::npos) << screen;
    EXPECT_EQ(screen.find("What is your FIRST name?"), std::string::npos) << screen;
  }
}

TEST(NodeStartup, NodeWithoutARecordInTheMessageFileIsRefused) {
  Board board;
  std::string screen;
  // The sample's message file holds four node records.
  EXPECT_EQ(board.Run({"9", "MORV1.DEF", "LOCAL"}, screen), 0);
  EXPECT_NE(screen.find("Node 9 has no node record"), std::string::npos) << screen;
  // Nothing written: record 10, a message of the sample, is no node record.
  ScratchDir fresh;
  CopySampleBoard(fresh.path());
  EXPECT_EQ(board.dir.Read("MESSAGES"), fresh.Read("MESSAGES"));
}

}  // namespace
}  // namespace morv
