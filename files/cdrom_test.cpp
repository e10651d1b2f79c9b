/*
 * Exercises the disk settings, the choice from the list, the file copy and the drive lock on real
 * files in a scratch board directory. The fixture maps C: and E: onto that directory, gives the
 * node configured values to return to, and feeds typed answers through a simulated port. A second
 * fixture opened on the same directory acts as another node, so the two meet at the same lock
 * file. Waiting runs on each fixture's test clock, which lets the tests measure the wait and act
 * in the middle of it.
 */
#include "files/cdrom.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/file_helpers.h"
#include "core/node.h"
#include "platform/dos_names.h"
#include "core/callers_log.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// Field 8 is "N", so taking this disk leaves copying off; tests that copy turn CdCopyEnabled on
// afterwards.
constexpr const char* DiskLine = "Shareware one,E:\\DIRS\\CD1.DIR,MAIN.CDR,DIR.CAT,FIDX.DEF,LIDX.DEF,E,N,N";

// A node of a board with a CD-ROM on E: (a read-only tree would be the real thing; the
// files here only need to be there) and its CD-ROM list.
struct CdRomFixture : TerminalFixture {
  CdRomFixture() { SetUp(); }
  // Opens a further node on an existing board. The id must be set before SetUp, which builds the
  // work directory and log names from it.
  CdRomFixture(const std::string& board, const std::string& id)
      : TerminalFixture(board) {
    node.cycle.core.commandLine.NodeId = id;
    node.cycle.core.commandLine.NodeText = id;
    SetUp();
  }
  void SetUp() {
    dir.MakeDir("cd");
    // The NODE directory below it is left out, so the first copy has to create it.
    dir.MakeDir("UPLOAD");
    // Must be written before ReadNameMap. C: is the board itself and E: its "cd" directory, so
    // "E:\DISK2\F0.BIN" is the file "cd/DISK2/F0.BIN".
    dir.Write("DRIVES.MAP", "C: .\r\nE: cd\r\n");
    ReadNameMap();
    OpenLog();
    NodeConfig& c = node.config;
    const std::string& id = node.cycle.core.commandLine.NodeId;
    c.NodeWorkDir = "C:\\UPLOAD\\NODE" + id + "\\";
    c.UseDosFileCalls = -1;
    // The live and Saved values start out equal, which is the state that Leave has to bring back.
    c.FileIndexName = "C:\\FIDX.DEF";
    c.FileLocationListName = "C:\\LIDX.DEF";
    c.SavedFileIndexName = c.FileIndexName;
    c.SavedFileLocationListName = c.FileLocationListName;
    c.LibraryDrive = c.SavedLibraryDrive = "L:";
    c.LibraryDirectoryPrefix = c.SavedLibraryDirectoryPrefix = "C:\\LIB\\";
    c.LibraryDirExtension = c.SavedLibraryDirExtension = "LIB";
    c.MasterDirectoryName = c.SavedMasterDirectoryName = "DIR";
    c.DirectoryListName = c.SavedDirectoryListName = "C:\\DIRS.LST";
    c.FmsDirectoryName = "C:\\FILES\\";
    c.SavedLibraryDirectoryName = "C:\\LIB\\FMS.LIB";
    node.cycle.library.LibraryDirectoryName = c.SavedLibraryDirectoryName;
  }
  void Type(const std::string& line) {
    // Each line is queued for a later time than the one before, so the answers arrive in the order
    // they were typed.
    typed += 50;
    port->QueueInputAt(At(typed), line + "\r");
  }
  // Takes the disk the way a node does on entering the library section. ListCdRomDisks does not
  // set CdRomActive, so it is set here; without it the copy and lookup calls would return at once.
  void OnCdRom() {
    std::ofstream(node.platform.names->startDirectory() + "/CDR" + node.cycle.core.commandLine.NodeId + ".CFG")
        << DiskLine << "\r\n";
    ListCdRomDisks(node, CdRomListMode::FirstDisk);
    node.cycle.library.CdRomActive = true;
  }
  // The callers log beside the board's files.
  void OpenLog() {
    node.config.CallersLogName = "C:\\CALLERS" + node.cycle.core.commandLine.NodeId + ".LOG";
    node.config.LogAllEvents = TrueValue;
    OpenCallersLog(node);
  }
  // A log that does not exist yet reads as no lines.
  std::vector<std::string> LogLines() {
    const std::string name = "CALLERS" + node.cycle.core.commandLine.NodeId + ".LOG";
    return dir.Exists(name) ? CallersLogLines(dir.Read(name)) : std::vector<std::string>{};
  }
  int64_t typed = 0;
};

// The first line is in small letters and the expected values in capitals, which covers the
// upper-casing. The second line differs in every field, so taking the wrong disk would show.
TEST(CdRom, TheDiskLineSetsEachValueAndLeavingPutsThemBack) {
  CdRomFixture f;
  f.dir.Write("CDR1.CFG", std::string("shareware one,e:\\dirs\\cd1.dir,main.cdr,dir.cat,fidx.def,lidx.def,e,n,n\r\n") +
                              "Second,F:\\CD2.DIR,M.X,D,FI.DEF,LI.DEF,F,Y,Y\r\n");
  ASSERT_TRUE(FileExists(f.node, CdRomListFileName(f.node))) << CdRomListFileName(f.node) << " " << f.node.cycle.ErrorCode;
  ListCdRomDisks(f.node, CdRomListMode::FirstDisk);
  const NodeConfig& c = f.node.config;
  struct Value {
    const char* what;
    std::string got;
    std::string want;
  };
  const std::vector<Value> chosen = {
      {"library directory", f.node.cycle.library.LibraryDirectoryName, "E:\\DIRS\\CD1.DIR"},
      {"directory prefix", c.LibraryDirectoryPrefix, "E:\\DIRS\\"},
      {"directory path", f.node.cycle.core.DirectoryPath, "E:\\DIRS\\"},
      {"master directory", c.MasterDirectoryName, "MAIN"},
      {"directory extension", c.LibraryDirExtension, "CDR"},
      {"directory list", c.DirectoryListName, "E:\\DIRS\\DIR.CAT"},
      {"index", c.FileIndexName, "E:\\DIRS\\FIDX.DEF"},
      {"location list", c.FileLocationListName, "E:\\DIRS\\LIDX.DEF"},
      {"drive", c.LibraryDrive, "E"},
      {"copy", f.node.cycle.library.CdCopyEnabled ? "copy" : "straight", "straight"},
  };
  for (const Value& v : chosen) EXPECT_EQ(v.got, v.want) << v.what;

  // The drive comes back as "L:" with its colon, exactly as configured, while the disk had set the
  // single letter "E".
  ListCdRomDisks(f.node, CdRomListMode::Leave);
  const std::vector<Value> back = {
      {"library directory", f.node.cycle.library.LibraryDirectoryName, "C:\\LIB\\FMS.LIB"},
      {"directory prefix", c.LibraryDirectoryPrefix, "C:\\LIB\\"},
      {"directory path", f.node.cycle.core.DirectoryPath, "C:\\FILES\\"},
      {"master directory", c.MasterDirectoryName, "DIR"},
      {"directory extension", c.LibraryDirExtension, "LIB"},
      {"directory list", c.DirectoryListName, "C:\\DIRS.LST"},
      {"index", c.FileIndexName, "C:\\FIDX.DEF"},
      {"location list", c.FileLocationListName, "C:\\LIDX.DEF"},
      {"drive", c.LibraryDrive, "L:"},
      {"copy", f.node.cycle.library.CdCopyEnabled ? "copy" : "straight", "straight"},
  };
  for (const Value& v : back) EXPECT_EQ(v.got, v.want) << v.what;
}

// "0" and "4" lie just outside the range of 1 to 3, so both ends are refused before "2" is taken.
TEST(CdRom, ChoosingFromTheList) {
  CdRomFixture f;
  f.dir.Write("CDR1.CFG", std::string(DiskLine) + "\r\nSecond disk,F:\\CD2.DIR,M.X,D,FI.DEF,LI.DEF,F,Y,Y\r\n" +
                              "Third,G:\\CD3.DIR,M.X,D,F,L,G,Y,N\r\n");
  f.Type("0");
  f.Type("4");
  f.Type("2");
  ListCdRomDisks(f.node, CdRomListMode::ChooseDisk);
  const std::string out = f.port->TakeOutput();
  int invalid = 0;
  // Each search starts one character past the last match, so every showing of the message is
  // counted.
  for (std::size_t at = out.find("Ivalid choice.  Must be 1 - 3"); at != std::string::npos;
       at = out.find("Ivalid choice.  Must be 1 - 3", at + 1))
    ++invalid;
  EXPECT_EQ(invalid, 2) << out;
  // The number text " 2" is padded to four columns before the title.
  EXPECT_NE(out.find(" 2  Second disk"), std::string::npos) << out;
  EXPECT_NE(out.find("List which CD-ROM [ENTER] = Quit"), std::string::npos);
  // The path of "F:\CD2.DIR" is "F:\", and field 5 is added to it.
  EXPECT_EQ(f.node.config.FileIndexName, "F:\\FI.DEF");
  EXPECT_TRUE(f.node.cycle.library.CdCopyEnabled);
  EXPECT_EQ(f.node.config.LibraryDrive, "") << "field 9 Y: no drive letter in the lock name";
  EXPECT_EQ(CdRomLockFileName(f.node), "CDWORK.WRK");
  EXPECT_FALSE(f.node.cycle.library.UploadAbandoned);

  // An empty answer quits: the disk in use stays.
  f.Type("");
  ListCdRomDisks(f.node, CdRomListMode::ChooseDisk);
  EXPECT_TRUE(f.node.cycle.library.UploadAbandoned);
  EXPECT_EQ(f.node.config.FileIndexName, "F:\\FI.DEF");
}

TEST(CdRom, CopiesAreEqualWhateverTheSize) {
  CdRomFixture f;
  f.OnCdRom();
  f.node.cycle.library.CdCopyEnabled = true;
  bool first = true;
  // 0 ends the copy at the first read, 1023 to 1025 lie around a 1 KiB boundary, and 70000 exceeds
  // the 65536-byte buffer, so it needs at least two reads.
  for (std::size_t size : {0u, 1023u, 1024u, 1025u, 70000u}) {
    std::string bytes;
    // 7 and 256 share no factor, so the pattern runs through all 256 byte values before it
    // repeats. Zero bytes and line ends are included, and a lost or moved piece would show.
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>(i * 7 % 256);
    const std::string name = "F" + std::to_string(size) + ".BIN";
    f.dir.Write("cd/DISK2/" + name, bytes);
    // Passed by reference: it goes in as the CD-ROM's name and must come out as the copy's.
    std::string work = "E:\\DISK2\\" + name;
    EXPECT_EQ(CopyMarkedFromCdRom(f.node, work, name), CdCopy::Ready);
    EXPECT_EQ(work, "C:\\UPLOAD\\NODE1\\" + name);
    ASSERT_EQ(f.dir.Read("UPLOAD/NODE1/" + name) == bytes, true) << size << f.console->text() << f.node.cycle.library.transfer.FreeSpaceText;
    EXPECT_FALSE(f.dir.Exists("CDWORKE.WRK")) << "the lock goes after the copy";
    // The directory is made once, yet the message is looked for on every pass, so this relies on
    // the console keeping its earlier text.
    const std::string local = f.console->text();
    // The work directory is made on the first copy.
    EXPECT_EQ(local.find("CD-ROM work directory missing...creating directory") != std::string::npos, true);
    (void)first;
    first = false;
  }
  EXPECT_NE(f.port->TakeOutput().find("Please be patient..Copying "), std::string::npos);
  // CdRomActive is still set from OnCdRom, so this empties the work directory.
  ClearCdRomWorkFiles(f.node);
  EXPECT_FALSE(f.dir.Exists("UPLOAD/NODE1/F1024.BIN"));
}

// Free bytes of the file system that holds the path.
unsigned long long FreeBytes(const std::string& path) {
  struct statvfs fs {};
  if (statvfs(path.c_str(), &fs) != 0) return 0;
  // f_bavail counts blocks open to ordinary users, in units of f_frsize.
  return static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
}

// Follows one lock through its whole life: node 1 keeps it after a copy without room, node 2 gives
// up twice, node 1 passes its own lock, and node 2 gets the drive once node 1 clears up.
TEST(CdRom, TwoNodesTakeTurnsOnTheDrive) {
  CdRomFixture one;
  // Same directory, different id: the lock name is the same for both nodes, and what is written in
  // it tells them apart.
  CdRomFixture two(one.dir.path(), "2");
  one.OnCdRom();
  two.OnCdRom();
  for (CdRomFixture* f : {&one, &two}) {
    f->node.cycle.library.CdCopyEnabled = true;
    // WaitForCdRomBeforeLookup waits only in section 6; the copy itself does not look at the
    // section.
    f->node.cycle.core.SectionNumber = 6;
  }
  one.dir.Write("cd/SMALL.TXT", "small file\r\n");
  // A file larger than the work drive's room: node 1's copy fails and it keeps the drive.
  {
    one.dir.Write("cd/HUGE.BIN", "");
    const std::string huge = one.dir.path() + "/cd/HUGE.BIN";
    // truncate sets the length without writing data, so a file 1 GiB larger than the free space
    // can exist. The size check turns it down before a byte is read.
    ASSERT_EQ(truncate(huge.c_str(), static_cast<off_t>(FreeBytes(one.dir.path()) + (1ull << 30))), 0);
  }
  std::string name = "E:\\HUGE.BIN";
  EXPECT_EQ(CopyMarkedFromCdRom(one.node, name, "HUGE.BIN"), CdCopy::Ready);
  EXPECT_EQ(name, "E:\\HUGE.BIN") << "sent from the CD-ROM itself";
  EXPECT_TRUE(one.node.cycle.library.CdCopyFailed);
  // The lock outlives the call and holds node 1's id, which is what node 2 runs into next.
  EXPECT_EQ(one.dir.Read("CDWORKE.WRK"), "1\r\n");
  EXPECT_NE(one.console->text().find("CD ROM work drive insufficient space to copy!"), std::string::npos);

  // Node 2 waits 29 seconds and gives up, in both places that wait.
  const int64_t before = two.clock->MonotonicMillis();
  name = "E:\\SMALL.TXT";
  EXPECT_EQ(CopyMarkedFromCdRom(two.node, name, "SMALL.TXT"), CdCopy::Refused);
  // 29 waits of 1000 ms on the test clock: the count of tries starts at 1 and gives up on reaching
  // 30.
  EXPECT_EQ(two.clock->MonotonicMillis() - before, 29000);
  std::string out = two.port->TakeOutput();
  EXPECT_NE(out.find("CD ROM Drive is busy...please wait"), std::string::npos);
  EXPECT_NE(out.find("File SMALL.TXT currently unavailable..notify SysOp!"), std::string::npos) << out;
  EXPECT_FALSE(WaitForCdRomBeforeLookup(two.node, "SMALL.TXT"));
  EXPECT_TRUE(two.node.cycle.library.CdFileUnavailable);
  out = two.port->TakeOutput();
  EXPECT_NE(out.find("File SMALL.TXT currently unavailable...please try again!"), std::string::npos) << out;

  // Node 1 does not wait for its own lock: its next file goes from the CD-ROM at once.
  const int64_t sleeps = one.clock->SleepCount();
  name = "E:\\SMALL.TXT";
  EXPECT_EQ(CopyMarkedFromCdRom(one.node, name, "SMALL.TXT"), CdCopy::Ready);
  EXPECT_EQ(name, "E:\\SMALL.TXT");
  EXPECT_EQ(one.clock->SleepCount(), sleeps);
  EXPECT_EQ(one.port->TakeOutput().find("busy"), std::string::npos);

  // Node 2 waits while node 1 still holds the drive; node 1 clears its work files after a
  // few seconds, and node 2 copies.
  int waits = 0;
  // The hook runs inside node 2's wait, so node 1 can act in the middle of it without a second
  // thread. It counts sleeps, not seconds: the 30th has to come before the 29 one-second waits are
  // over for the copy to go ahead.
  two.clock->SetSleepHook([&] {
    if (++waits == 30) ClearCdRomWorkFiles(one.node);
  });
  name = "E:\\SMALL.TXT";
  EXPECT_EQ(CopyMarkedFromCdRom(two.node, name, "SMALL.TXT"), CdCopy::Ready);
  EXPECT_EQ(name, "C:\\UPLOAD\\NODE2\\SMALL.TXT");
  EXPECT_EQ(one.dir.Read("UPLOAD/NODE2/SMALL.TXT"), "small file\r\n");
  EXPECT_FALSE(one.dir.Exists("CDWORKE.WRK"));
  bool logged = false;
  // Node 1's log gets this line when its work files are cleared, not when the copy failed.
  for (const std::string& line : one.LogLines()) logged = logged || line == "CD-ROM work drive insufficient space";
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace morv
