/*
 * Runs the library-disk commands against a scratch board whose drive L: is a directory of small
 * disks, and checks the caller's screen, the library state and the archives produced.
 * LibraryFixture writes the files, reads the drive map and then sets the configuration; Command
 * plays the change-disk command and Type queues answers for the prompts. One test runs installed
 * archivers and reads their work with separate listing programs, so a wrong argument order or
 * directory shows up as wrong contents.
 */
#include "files/library_disks.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/node.h"
#include "platform/dos_names.h"
#include "platform/text.h"
#include "tests/support/pty_process.h"
#include "core/callers_log.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// A board with a library drive L: of two disks: 0005 (two files) and 0012 (two files and
// three subdirectories of one or two files each).
struct LibraryFixture : TerminalFixture {
  // The order matters: DRIVES.MAP is written before ReadNameMap is called, and the map is read
  // before OpenLog names a file on C:.
  LibraryFixture() {
    dir.Write("DRIVES.MAP", "C: .\r\nL: lib\r\n");
    dir.Write("lib/DISKS/0005/README.TXT", "disk five\r\n");
    dir.Write("lib/DISKS/0005/TOOL.EXE", std::string(300, 'x'));
    dir.Write("lib/DISKS/0012/GAMES.TXT", "disk twelve\r\n");
    dir.Write("lib/DISKS/0012/LIST.DOC", "the list\r\n");
    dir.Write("lib/DISKS/0012/ADVENT/ADVENT.EXE", std::string(500, 'a'));
    dir.Write("lib/DISKS/0012/ADVENT/ADVENT.DAT", "caves\r\n");
    dir.Write("lib/DISKS/0012/CHESS/CHESS.EXE", std::string(400, 'c'));
    dir.Write("lib/DISKS/0012/TETRIS/TETRIS.COM", std::string(200, 't'));
    dir.MakeDir("LIBWORK");
    // Three kinds of record: 0005 has path and description on one line; 0012 ends at its path, so
    // its description, comma and all, is the next line; 0013 names a directory that is never made.
    dir.Write(LibraryDiskListFile,
              "0005,\\DISKS\\0005,Utilities for every day\r\n"
              "0012,\\DISKS\\0012\r\n"
              "Games, with three subdirectories\r\n"
              "0013,\\DISKS\\0013,A disk that is not there\r\n");
    ReadNameMap();
    OpenLog();
    NodeConfig& c = node.config;
    c.LibraryDrive = "L:";
    c.LibraryWorkPath = "C:\\LIBWORK\\";
    c.LibraryDiskCount = 20;
    c.LibraryArchiverCommand = "zip -q";
    c.DefaultArchiveExtension = "ZIP";
    node.cycle.library.LibraryAvailable = true;
  }
  void Type(const std::string& line) {
    // Each line is due 50 later than the one before, so answers queued together reach the prompts
    // in order.
    typed += 50;
    port->QueueInputAt(At(typed), line + "\r");
  }
  // The change-disk command as typed: "C" alone, or "C" and a disk number.
  void Command(const std::string& argument) {
    // Fills the parsed words directly, from index 1 as ChooseDisk reads them. A count of 1 makes
    // it ask; a count of 2 makes it try the argument first.
    TerminalState& term = t();
    term.InputWords[1] = "C";
    term.InputWordCount = 1;
    if (!argument.empty()) {
      term.InputWords[2] = argument;
      term.InputWordCount = 2;
    }
    RunLibraryDiskCommand(node, LibraryStep::ChooseDisk);
  }
  std::string Current() { return node.platform.names->CurrentDirectory('L'); }
  int Count(const std::string& out, const std::string& text) {
    int n = 0;
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
    return n;
  }
  // The callers log beside the board's files.
  void OpenLog() {
    node.config.CallersLogName = "C:\\CALLERS" + node.cycle.core.commandLine.NodeId + ".LOG";
    node.config.LogAllEvents = TrueValue;
    OpenCallersLog(node);
  }
  std::vector<std::string> LogLines() {
    const std::string name = "CALLERS" + node.cycle.core.commandLine.NodeId + ".LOG";
    return dir.Exists(name) ? CallersLogLines(dir.Read(name)) : std::vector<std::string>{};
  }
  int64_t typed = 0;
};

TEST(LibraryDisks, ChoosingADisk) {
  // The number of prompts tells a retry from an accepted answer: with 20 disks, "0" and "21" each
  // cause another question and "5" ends it, three in all. An argument that is accepted at once
  // gives none.
  struct Case {
    const char* what;
    std::string argument;              // on the command line
    std::vector<std::string> answers;  // typed at the prompt
    bool listMissing;
    std::string disk;                  // CurrentLibraryDisk afterwards
    std::string current;               // the library drive's current directory
    int prompts;
  } cases[] = {
      {"12 on the command line gives 0012", "12", {}, false, "0012", "\\DISKS\\0012", 0},
      {"0 and past the count ask again", "", {"0", "21", "5"}, false, "0005", "\\DISKS\\0005", 3},
      {"an empty answer: none, the root current", "", {""}, false, "0000", "\\", 1},
      {"a number the list does not hold", "", {"7"}, false, "", "\\", 1},
      {"a disk whose directory is missing: none, the root", "13", {}, false, "0000", "\\", 0},
      {"no list: the number stays chosen", "", {"5"}, true, "0005", "\\", 1},
      // Digits only: "1|SH" has the value 1, but would become part of the archive names.
      {"a number with more than digits asks again", "1|SH", {"5X", "+5", "12"}, false, "0012",
       "\\DISKS\\0012", 3},
  };
  for (const Case& c : cases) {
    LibraryFixture f;
    // The fixture has already written the list, so this case takes it away before the command
    // runs.
    if (c.listMissing) ::unlink((f.dir.path() + "/" + LibraryDiskListFile).c_str());
    for (const std::string& a : c.answers) f.Type(a);
    f.Command(c.argument);
    const std::string out = f.port->TakeOutput();
    EXPECT_EQ(f.node.cycle.library.CurrentLibraryDisk, c.disk) << c.what;
    EXPECT_EQ(f.Current(), c.current) << c.what;
    EXPECT_EQ(f.Count(out, "Change Library disk from "), c.prompts) << c.what << out;
    if (c.prompts > 0) {
      EXPECT_NE(out.find(" to (1 - 20)"), std::string::npos) << c.what;
    }
  }
}

TEST(LibraryDisks, ShowsTheDiskAndTheArchivesReady) {
  LibraryFixture f;
  RunLibraryDiskCommand(f.node, LibraryStep::ShowDisk);
  EXPECT_EQ(f.port->TakeOutput(), "No Library disk currently selected\r\n");
  f.Command("12");
  EXPECT_EQ(f.node.cycle.library.LibraryDiskDescription, "Games, with three subdirectories")
      << "a path that ends at the line end: the next line describes the disk";
  f.Command("5");
  EXPECT_EQ(f.node.cycle.library.LibraryDiskDescription, "Utilities for every day");
  LibraryState& l = f.node.cycle.library;
  l.ArchivedLibraryDisk = "0012";
  // The state an archive run can leave, set by hand: slots 0, 1 and 3 filled and slot 2 empty,
  // which ShowDisk must pass over. The assignment leaves four slots, so the resize brings back the
  // full number.
  l.LibraryArchiveNames = {"DK0012", "DK0012A", "", "DK0012C"};
  l.LibraryArchiveNames.resize(LibraryArchiveSlots);
  l.LibraryArchiveCount = 4;
  f.port->TakeOutput();
  // Downloading DK0012A (as the download flow names it) drops its line only.
  f.node.cycle.core.SectionNumber = 6;
  // The name comes with its extension, but the slots hold base names. DK0012 must stay although
  // DK0012A begins with it.
  AfterLibraryDownload(f.node, "DK0012A.ZIP");
  RunLibraryDiskCommand(f.node, LibraryStep::ShowDisk);
  EXPECT_EQ(f.port->TakeOutput(),
            "Library disk 0005 selected - Utilities for every day\r\n"
            "DK0012.ZIP ready for transmission!\r\n"
            "DK0012C.ZIP ready for transmission!\r\n");
  // Without a library drive nothing is said.
  l.LibraryAvailable = false;
  RunLibraryDiskCommand(f.node, LibraryStep::ShowDisk);
  EXPECT_EQ(f.port->TakeOutput(), "");
}

TEST(LibraryDisks, ArchiveExtensionFromTheCommand) {
  // "zoo a" matches nothing and gets the default PAK; "pkzip -arc" matches twice and shows that
  // ARC is tested before ZIP.
  struct Case {
    const char* command;
    const char* extension;
  } cases[] = {
      {"PKARC -a", "ARC"}, {"pkzip -ex", "ZIP"}, {"lha a", "LZH"}, {"ARJ A -JM", "ARJ"},
      {"zoo a", "PAK"},    {"arc a", "ARC"},     {"zip -q", "ZIP"}, {"pkzip -arc", "ARC"},
  };
  for (const Case& c : cases) EXPECT_EQ(LibraryArchiveExtension(c.command, "PAK"), c.extension) << c.command;
}

bool Have(const char* program) {
  // Looks in /usr/bin only, not along PATH.
  return ::access((std::string("/usr/bin/") + program).c_str(), X_OK) == 0;
}

// The names an archive holds, upper case, sorted, as the real listers show them.
std::vector<std::string> Listed(const std::string& lister, const std::string& archive,
                                const std::vector<std::string>& expected) {
  // The output is raised to upper case because the expected names are. Names are searched in the
  // order of `expected` and only those are reported, so a comparison must list them in that order.
  const std::string out = UpperCase(CommandOutput(lister + " '" + archive + "' 2>&1"));
  std::vector<std::string> found;
  for (const std::string& name : expected) {
    if (out.find(name) != std::string::npos) found.push_back(name);
  }
  return found;
}

TEST(LibraryDisks, ArchivesWithRealArchivers) {
  struct Case {
    const char* command;
    const char* archiver;
    const char* lister;
    const char* extension;
  } cases[] = {
      {"zip -q", "zip", "unzip -Z1", "ZIP"},
      {"arc a", "arc", "nomarch -l", "ARC"},
      {"lha a", "lha", "lhasa l", "LZH"},
  };
  // Holds the files of both disks, so one packed from the wrong directory appears in the result
  // and fails the comparison.
  const std::vector<std::string> every = {"GAMES.TXT", "LIST.DOC",  "ADVENT.EXE", "ADVENT.DAT",
                                          "CHESS.EXE", "TETRIS.COM", "README.TXT", "TOOL.EXE"};
  for (const Case& c : cases) {
    if (!Have(c.archiver) || !Have(std::string(c.lister).substr(0, std::string(c.lister).find(' ')).c_str())) {
      // Fails the test but goes on, so the other archivers are still tried.
      ADD_FAILURE() << c.archiver << " or its lister is missing (scripts/test installs them)";
      continue;
    }
    LibraryFixture f;
    f.node.config.LibraryArchiverCommand = c.command;
    const std::string ext = c.extension;
    // Another node's archive stays; this node's old ones go.
    f.dir.Write("LIBWORK/DK0099." + ext, "old");
    f.dir.Write("LIBWORK/2DK0099." + ext, "the other node's");
    // Chooses the disk by number, which takes no prompt, so the queued Y is left for the archive
    // question. The output returned covers both commands.
    auto archive = [&](const std::string& disk) {
      f.Command(disk);
      f.Type("Y");
      RunLibraryDiskCommand(f.node, LibraryStep::Archive);
      return f.port->TakeOutput();
    };
    auto list = [&](const std::string& base) {
      return Listed(c.lister, f.dir.path() + "/LIBWORK/" + base + "." + ext, every);
    };

    std::string out = archive("5");
    EXPECT_NE(out.find("Work/RAM disk purged"), std::string::npos) << c.command;
    // Disk 0005 has no subdirectories, so the line counting them must be absent and the list of
    // archives holds one name.
    EXPECT_EQ(out.find("Subdirectories"), std::string::npos) << c.command << out;
    EXPECT_FALSE(f.dir.Exists("LIBWORK/DK0099." + ext)) << c.command << ": the purge deletes";
    EXPECT_TRUE(f.dir.Exists("LIBWORK/2DK0099." + ext)) << c.command;
    EXPECT_EQ(list("DK0005"), (std::vector<std::string>{"README.TXT", "TOOL.EXE"})) << c.command << out;
    EXPECT_EQ(f.node.cycle.library.LibraryArchiveCount, 1);

    // The second round starts from what the first left, its archives, filled slots and current
    // directory, and must give the same result.
    for (int round = 0; round < 2; ++round) {
      out = archive("12");
      EXPECT_NE(out.find(" 3 Subdirectories on Library disk - 0012"), std::string::npos) << c.command << out;
      EXPECT_NE(out.find("Disk - 0012; Subdirectory - 3 archived for download"), std::string::npos) << out;
      // The purge covers every disk number, so archiving another disk removes the archives of the
      // one before.
      EXPECT_FALSE(f.dir.Exists("LIBWORK/DK0005." + ext)) << c.command;
      EXPECT_EQ(list("DK0012"), (std::vector<std::string>{"GAMES.TXT", "LIST.DOC"})) << c.command << out;
      // Letters follow the order of the directory listing: ADVENT is A, CHESS is B and TETRIS is
      // C.
      EXPECT_EQ(list("DK0012A"), (std::vector<std::string>{"ADVENT.EXE", "ADVENT.DAT"})) << c.command;
      EXPECT_EQ(list("DK0012B"), (std::vector<std::string>{"CHESS.EXE"})) << c.command;
      EXPECT_EQ(list("DK0012C"), (std::vector<std::string>{"TETRIS.COM"})) << c.command;
      // The disk's own directory is current again, not its last subdirectory.
      EXPECT_EQ(f.Current(), "\\DISKS\\0012") << c.command;
    }
    RunLibraryDiskCommand(f.node, LibraryStep::ShowDisk);
    out = f.port->TakeOutput();
    for (const char* base : {"DK0012.", "DK0012A.", "DK0012B.", "DK0012C."}) {
      EXPECT_NE(out.find(base + ext + " ready for transmission!"), std::string::npos) << out;
    }
  }
}

TEST(LibraryDisks, ArchiveCommandRefusals) {
  LibraryFixture f;
  // No disk has been chosen, so the refusal comes before the question and no answer has to be
  // queued.
  RunLibraryDiskCommand(f.node, LibraryStep::Archive);
  EXPECT_EQ(f.port->TakeOutput(), "First select a Library disk!\r\n");
  f.Command("5");
  f.port->TakeOutput();
  f.Type("N");
  RunLibraryDiskCommand(f.node, LibraryStep::Archive);
  const std::string out = f.port->TakeOutput();
  EXPECT_NE(out.find("Archive files in Library disk - 0005 for download (Y,[N])"), std::string::npos);
  // The purge and the change of ArchivedLibraryDisk both come after a Y, so an N must leave no
  // sign of either.
  EXPECT_EQ(out.find("purged"), std::string::npos);
  EXPECT_TRUE(f.node.cycle.library.ArchivedLibraryDisk.empty());
}

}  // namespace
}  // namespace morv
