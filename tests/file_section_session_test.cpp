// The node program's file section on the sample board, started for real on a
// pseudo-terminal: a new caller lists a directory, searches every directory by text and by
// wildcard, marks files by listing number and by name, and is reminded of them at logoff.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/pty_process.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// The text between the first `from` and the next `to` after it.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t start = text.find(from);
  if (start == std::string::npos) return "";
  const std::size_t end = text.find(to, start + from.size());
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(FileSectionSession, ListSearchAndMark) {
  ScratchDir dir;
  CopySampleBoard(dir.path());
  PtyProcess node(BuiltProgram("morv-pc"), {"1", "LOCAL"}, dir.path());
  SessionScript script = NewCallerLogon();
  script.insert(script.end(), {
      {"MAIN command", "f"},
      // A directory by name; the entries are numbered, a long one wraps.
      {"FILE command", "l"},
      {"Directory (L)ist,E)xtended,[Q]uit)", "general"},
      {"End list.  L)ist, M)ark, D)nld, [Q]uit", "m 2"},
      // Text through every directory.
      {"FILE command", "s"},
      {"Search string or filename (wildcards OK)", "modem"},
      {"Directory (L)ist,E)xtended,[Q]uit)", "a"},
      {"End list.  L)ist, M)ark, D)nld, [Q]uit", ""},
      // A wildcard through every directory; marks by number and by name, one twice.
      {"FILE command", "s"},
      {"Search string or filename (wildcards OK)", "*.zip"},
      {"Directory (L)ist,E)xtended,[Q]uit)", "a"},
      {"End list.  L)ist, M)ark, D)nld, [Q]uit", "m 3 modems.txt bbslist.txt nosuch"},
      {"NOSUCH not found! Enter Correct name", "ziputil.zip"},
      {"FILE command", "g"},
      {"Download before exiting", "n"},
      {"Enter Choice", "g"}});
  std::string missed;
  ASSERT_TRUE(PlaySession(node, script, missed)) << "no \"" << missed << "\":\n" << PlainScreen(node.Output());
  EXPECT_EQ(node.WaitExit(20000), 0) << PlainScreen(node.Output());
  const std::string screen = PlainScreen(node.Output());

  // The menu of directories, then the listing.
  EXPECT_NE(screen.find("   GENERAL   Lists, texts and archive tools"), std::string::npos) << screen;
  const std::string general = Between(screen, "Scanning Directory GENERAL\r\n", "End list.");
  EXPECT_NE(general.find("1.    ARCHIVE.ZIP       158  11-20-26"), std::string::npos) << general;
  EXPECT_NE(general.find("4.    ZIPUTIL.ZIP       149"), std::string::npos) << general;
  // The wrapped rest of an entry joins its continuation line; the last one is not lost.
  EXPECT_NE(general.find("  numbers and hours Updated by the sysop every month."), std::string::npos) << general;
  EXPECT_NE(general.find("        archive\r\n"), std::string::npos) << general;
  EXPECT_NE(screen.find(" 1 file(s) now marked"), std::string::npos);

  // The text search found one entry in GENERAL and none in GAMES.
  const std::string text = Between(screen, "Scanning Directory GENERAL for MODEM", "End list.");
  EXPECT_NE(text.find("1.    MODEMS.TXT"), std::string::npos) << text;
  EXPECT_NE(text.find("Scanning Directory GAMES for MODEM"), std::string::npos) << text;
  EXPECT_EQ(text.find("ZIP"), std::string::npos) << text;

  // The wildcard search lists only the archives, numbered on across both directories.
  const std::string wild = Between(screen, "Scanning Directory GENERAL for *.ZIP", "End list.");
  EXPECT_NE(wild.find("1.    ARCHIVE.ZIP"), std::string::npos) << wild;
  EXPECT_NE(wild.find("2.    ZIPUTIL.ZIP"), std::string::npos) << wild;
  EXPECT_NE(wild.find("3.    GAMES.ZIP"), std::string::npos) << wild;
  EXPECT_EQ(wild.find("TXT"), std::string::npos) << wild;

  // Number 3 of that listing, two names (one marked before), a replaced wrong name.
  EXPECT_NE(screen.find("BBSLIST.TXT is already marked for download!"), std::string::npos) << screen;
  EXPECT_NE(screen.find("You have Files MARKED for Download."), std::string::npos) << screen;
  // No word of the marking was taken as a command afterwards.
  EXPECT_EQ(screen.find("above your access level"), std::string::npos) << screen;
}

}  // namespace
}  // namespace morv
