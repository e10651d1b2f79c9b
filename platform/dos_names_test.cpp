/*
 * Checks name resolution against real files in a scratch directory, since case folding and lookup
 * order depend on what the host returns. The fixture lays out a board tree and a drive map with
 * one line that cannot be parsed; tests that need another map write it before constructing
 * DosNames, which reads the map only then. The closing tests cover the free functions, which need
 * no files.
 */
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// A board laid out the way a sysop copies one over from DOS: mixed case on the host.
class DosNamesTest : public ::testing::Test {
 protected:
  // Host names are in mixed case while the tests ask in other spellings, so a lookup that
  // respected case would fail.
  void SetUp() override {
    dir.Write("srv/board/Morv1.def", "config");
    dir.Write("srv/board/msgs/Users", "users");
    dir.Write("srv/files/readme.txt", "files");
    // The map mixes what the parser must cope with: DOS line ends, both comment signs, a
    // lower-case key with several blanks, a relative path and network addresses. "Q /nowhere"
    // lacks its colon and is the seventh line, counting the comments.
    dir.Write("node/DRIVES.MAP",
              "| drives of node 1\r\n"
              "# and devices\r\n"
              "C: " + dir.path() + "/srv/board\r\n"
              "d:   ../srv/files\r\n"
              "COM2: /dev/ttyUSB0\r\n"
              "PRN: printer.log\r\n"
              "Q /nowhere\r\n"
              "COM3: telnet:2323\r\n"
              "COM4: TCP:[::1]:4000\r\n"
              "\r\n");
  }
  // GoogleTest builds a new fixture object for each test, so files written by one test go through
  // a different ScratchDir object than those of the next.
  ScratchDir dir;
};

TEST_F(DosNamesTest, MapFileDrivesAndCaseInsensitiveLookup) {
  DosNames names(dir / "node");
  EXPECT_TRUE(names.hasMapFile());
  EXPECT_EQ(names.CurrentDrive(), 'C');

  // The missing "board" fails before ".." could cancel it, as each directory is checked when it is
  // entered.
  const ResolvedName def = names.Resolve("c:\\board\\..\\Morv1.def");
  EXPECT_EQ(def.error, ErrPathNotFound) << "BOARD is the root of C:, there is no C:\\BOARD";

  const ResolvedName found = names.Resolve("c:\\MORV1.DEF");
  ASSERT_TRUE(found.ok());
  EXPECT_EQ(found.hostPath, dir / "srv/board/Morv1.def");

  const ResolvedName users = names.Resolve("C:/MSGS/users");
  ASSERT_TRUE(users.ok());
  EXPECT_EQ(users.hostPath, dir / "srv/board/msgs/Users");

  const ResolvedName relativeRoot = names.Resolve("D:README.TXT");
  ASSERT_TRUE(relativeRoot.ok());
  // The map's "../srv/files" is joined to the start directory without being simplified, so
  // "node/.." stays in the expected path.
  EXPECT_EQ(relativeRoot.hostPath, dir / "node/../srv/files/readme.txt");

  // Exactly one problem also shows that comments, the blank line and the network lines were not
  // reported.
  ASSERT_EQ(names.mapProblems().size(), 1u);
  EXPECT_EQ(names.mapProblems()[0], "line 7: Q /nowhere");
}

// Why a name cannot be found, when the drive map is to blame: the lines it did not
// understand, a drive it does not map, a drive mapped to a directory that is not there.
TEST_F(DosNamesTest, MapTroubleNamesTheDriveMap) {
  // The unparsed line is reported even for a name on C:, which is mapped correctly, and comes
  // ahead of trouble with the drive itself.
  DosNames names(dir / "node");
  const std::string badLine = "DRIVES.MAP line 7: Q /nowhere (not understood)";
  EXPECT_EQ(names.MapTroubleFor("C:\\MORV1.DEF"), std::vector<std::string>{badLine});
  EXPECT_EQ(names.MapTroubleFor("E:\\MORV1.DEF"),
            (std::vector<std::string>{badLine, "DRIVES.MAP maps no drive E:"}));
  // This map parses without trouble, so the missing directory is the only complaint. The name
  // asked about has no drive, which makes it fall to the current drive, C:.
  dir.Write("lost/DRIVES.MAP", "C: gone\r\n");
  DosNames lost(dir / "lost");
  EXPECT_EQ(lost.MapTroubleFor("MORV1.DEF"),
            std::vector<std::string>{"DRIVES.MAP maps drive C: to " + dir.path() +
                                     "/lost/gone, which is no directory"});
  // srv holds no DRIVES.MAP, so the answer is empty at once, even for a file that does not exist.
  DosNames unmapped(dir / "srv");
  EXPECT_TRUE(unmapped.MapTroubleFor("X:\\MORV1.DEF").empty()) << "no map: not the map's fault";
}

TEST_F(DosNamesTest, BoardPathWithDirectoryUnderTheMappedDrive) {
  // The usual layout: C: is the host directory that holds BOARD.
  dir.Write("drive/BOARD/MORV1.DEF", "config");
  // Takes the place of the fixture's map, so it has to be written before the constructor runs.
  dir.Write("node/DRIVES.MAP", "C: " + dir.path() + "/drive\r\n");
  DosNames names(dir / "node");
  // Both components differ in case from the host, so the directory and the file each go through
  // the folded lookup.
  const ResolvedName found = names.Resolve("c:\\board\\Morv1.def");
  ASSERT_TRUE(found.ok()) << found.error;
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(found.hostPath, dir / "drive/BOARD/MORV1.DEF");
}

// Create excuses only a missing last component, so a missing directory is 76 under either purpose.
// Wildcards and quotes give 64 rather than 53, because characters are checked before the host is
// asked.
TEST_F(DosNamesTest, MissingPiecesGiveTheirErrorNumbers) {
  DosNames names(dir / "node");
  // The purpose belongs to each row because it changes the answer: "C:\MSGS\" is 64 as a file and
  // no error as a directory.
  struct Case {
    const char* name;
    DosNames::Purpose purpose;
    int error;
  } cases[] = {
      {"C:\\NOSUCH\\MORV1.DEF", DosNames::Purpose::Existing, ErrPathNotFound},
      {"C:\\NOSUCH\\NEW.DAT", DosNames::Purpose::Create, ErrPathNotFound},
      {"C:\\MISSING.DEF", DosNames::Purpose::Existing, ErrFileNotFound},
      {"C:\\MORV1.DEF\\X", DosNames::Purpose::Existing, ErrPathNotFound},  // a file as dir
      {"C:\\..\\MORV1.DEF", DosNames::Purpose::Existing, ErrPathNotFound},  // above the root
      {"E:\\ANY.DAT", DosNames::Purpose::Create, ErrPathNotFound},           // unmapped drive
      {"C:\\MSGS", DosNames::Purpose::Existing, ErrNone},  // found; opening it fails later
      {"C:\\MSGS\\", DosNames::Purpose::Existing, ErrBadFileName},
      {"C:\\MSGS\\", DosNames::Purpose::Directory, ErrNone},
      {"C:\\MORV1.DEF", DosNames::Purpose::Directory, ErrPathNotFound},
      {"C:\\A*.DEF", DosNames::Purpose::Existing, ErrBadFileName},
      {"C:\\A?.DEF", DosNames::Purpose::Create, ErrBadFileName},
      {"C:\\A\"B", DosNames::Purpose::Create, ErrBadFileName},
      {"", DosNames::Purpose::Existing, ErrBadFileName},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(names.Resolve(c.name, c.purpose).error, c.error) << c.name;
  }
}

TEST_F(DosNamesTest, NewFilesGetTheUpperCaseDosNameAndExactNamesWin) {
  // Two names that differ only in case need a case-sensitive host file system. 'L' is 76 and 'l'
  // is 108, so "LIST.TXT" is the smaller one when neither matches exactly.
  dir.Write("srv/board/LIST.TXT", "upper");
  dir.Write("srv/board/list.txt", "lower");
  DosNames names(dir / "node");
  const ResolvedName created = names.Resolve("C:\\msgs\\NewFile.dat", DosNames::Purpose::Create);
  ASSERT_TRUE(created.ok());
  EXPECT_FALSE(created.exists);
  // Only the new file name is turned to upper case; the directory "msgs" keeps its host spelling.
  EXPECT_EQ(created.hostPath, dir / "srv/board/msgs/NEWFILE.DAT");

  EXPECT_EQ(names.Resolve("C:\\list.txt").hostPath, dir / "srv/board/list.txt");
  EXPECT_EQ(names.Resolve("C:\\LIST.TXT").hostPath, dir / "srv/board/LIST.TXT");
  // Neither spelled exactly: the same one every time (the smallest host name).
  EXPECT_EQ(names.Resolve("C:\\List.Txt").hostPath, dir / "srv/board/LIST.TXT");
}

TEST_F(DosNamesTest, CurrentDirectoryIsKeptPerDrive) {
  DosNames names(dir / "node");
  EXPECT_EQ(names.CurrentDirectory(), "\\");
  EXPECT_EQ(names.ChangeDirectory("msgs"), ErrNone);
  // The stored component is the host's "msgs"; upper case is applied on output, while the host
  // path below shows it as it is on disk.
  EXPECT_EQ(names.CurrentDirectory(), "\\MSGS");
  EXPECT_EQ(names.CurrentHostDirectory(), dir / "srv/board/msgs");
  EXPECT_EQ(names.Resolve("USERS").hostPath, dir / "srv/board/msgs/Users");
  // The ".." removes "msgs" from the starting components, leading back to the root of C:.
  EXPECT_EQ(names.Resolve("..\\MORV1.DEF").hostPath, dir / "srv/board/Morv1.def");

  // CHDIR on another drive changes that drive's directory, not the current drive.
  EXPECT_EQ(names.ChangeDirectory("D:\\"), ErrNone);
  EXPECT_EQ(names.CurrentDrive(), 'C');
  EXPECT_EQ(names.ChangeDirectory("C:\\NOSUCH"), ErrPathNotFound);
  EXPECT_EQ(names.CurrentDirectory('C'), "\\MSGS") << "a failed CHDIR changes nothing";

  EXPECT_EQ(names.SetCurrentDrive('d'), ErrNone);
  // D: is at its own root, untouched by the earlier change into "msgs" on C:.
  EXPECT_EQ(names.Resolve("README.TXT").hostPath, dir / "node/../srv/files/readme.txt");
  EXPECT_EQ(names.SetCurrentDrive('E'), ErrPathNotFound);
  // The refused switch to E: leaves the drive chosen just before.
  EXPECT_EQ(names.CurrentDrive(), 'D');
}

TEST_F(DosNamesTest, WithoutAMapEveryDriveIsTheStartDirectory) {
  dir.Write("bare/Board.Cfg", "x");
  DosNames names(dir / "bare");
  EXPECT_FALSE(names.hasMapFile());
  EXPECT_TRUE(names.DriveMapped('A'));
  EXPECT_TRUE(names.DriveMapped('z'));
  // Q: appears in no setup; without a map any letter leads to the start directory, and the folded
  // lookup still applies.
  EXPECT_EQ(names.Resolve("Q:\\BOARD.CFG").hostPath, dir / "bare/Board.Cfg");
  EXPECT_EQ(names.DevicePath({DosDevice::Com, 1}), "/dev/ttyS0");
  EXPECT_EQ(names.DevicePath({DosDevice::Com, 4}), "/dev/ttyS3");
  EXPECT_EQ(names.DevicePath({DosDevice::Nul, 0}), "/dev/null");
  EXPECT_EQ(names.DevicePath({DosDevice::Prn, 0}), "") << "no printer unless mapped";
}

TEST_F(DosNamesTest, DevicesAreFoundInEveryExistingDirectory) {
  DosNames names(dir / "node");
  // Near misses stand beside the real devices: "CONFIG.SYS" and "NULL" only begin like one, and
  // "COM5" and "LPT4" are past the numbers recognised by name.
  struct Case {
    const char* name;
    DosDevice kind;
    int number;
  } cases[] = {
      {"NUL", DosDevice::Nul, 0},       {"nul.txt", DosDevice::Nul, 0},
      {"C:\\MSGS\\NUL", DosDevice::Nul, 0}, {"COM2", DosDevice::Com, 2},
      {"com4.log", DosDevice::Com, 4},  {"COM1:", DosDevice::Com, 1},
      {"LPT3", DosDevice::Lpt, 3},      {"PRN:", DosDevice::Prn, 0},
      {"Con", DosDevice::Con, 0},       {"AUX.DAT", DosDevice::Aux, 0},
      {"COM5", DosDevice::None, 0},     {"LPT4", DosDevice::None, 0},
      {"CONFIG.SYS", DosDevice::None, 0}, {"NULL", DosDevice::None, 0},
  };
  for (const Case& c : cases) {
    // DeviceOf is static and sees only the text, so these rows depend on neither the map nor the
    // host.
    const DeviceName device = DosNames::DeviceOf(c.name);
    EXPECT_EQ(device.kind, c.kind) << c.name;
    EXPECT_EQ(device.number, c.number) << c.name;
  }

  // With Create, a missing file would get an upper-case path in msgs; the device test comes first,
  // so the mapped port is returned instead.
  const ResolvedName com2 = names.Resolve("C:\\MSGS\\COM2.TXT", DosNames::Purpose::Create);
  ASSERT_TRUE(com2.ok());
  EXPECT_TRUE(com2.isDevice());
  EXPECT_EQ(com2.hostPath, "/dev/ttyUSB0");
  EXPECT_EQ(names.Resolve("PRN").hostPath, dir / "node/printer.log");
  // A network line is kept as written: it is an address, not a path.
  EXPECT_EQ(names.DevicePath({DosDevice::Com, 3}), "telnet:2323");
  // An address taken for a path would come back with the start directory in front. The upper-case
  // "TCP" and the bracketed host must be recognised as well.
  EXPECT_EQ(names.DevicePath({DosDevice::Com, 4}), "TCP:[::1]:4000");
  // The map has no LPT1 line, so the path is borrowed from PRN.
  EXPECT_EQ(names.Resolve("LPT1").hostPath, dir / "node/printer.log") << "LPT1 is PRN";
  // As "IF EXIST DIR\NUL" shows, the directory must exist.
  EXPECT_EQ(names.Resolve("C:\\NOSUCH\\NUL").error, ErrPathNotFound);
}

TEST_F(DosNamesTest, OutsideNamesMustBeBare) {
  DosNames names(dir / "node");
  // Written after the constructor on purpose or not, the file is found: only the map is
  // remembered, directories are read at each lookup.
  dir.Write("srv/board/msgs/upload.zip", "z");
  const ResolvedName good = names.ResolveOutside("C:\\MSGS", "UPLOAD.ZIP");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.hostPath, dir / "srv/board/msgs/upload.zip");
  EXPECT_EQ(names.ResolveOutside("C:\\MSGS\\", "new.zip", DosNames::Purpose::Create).hostPath,
            dir / "srv/board/msgs/NEW.ZIP");

  // Covers each ground for refusal: dots, separators, drives, devices with and without extension,
  // wildcards, the empty name and a control character. "E:X" names an unmapped drive yet must give
  // 64, not 76, which shows the bare test runs before any lookup.
  for (const char* refused :
       {"..", ".", "..\\MORV1.DEF", "../Morv1.def", "MSGS\\USERS", "MSGS/Users", "C:USERS",
        "E:X", "/etc/passwd", "\\MORV1.DEF", "NUL", "com1.zip", "PRN", "CON.TXT", "A..B",
        ".hidden", "*.ZIP", "A?.ZIP", "", "A:B", "X\tY"}) {
    EXPECT_FALSE(DosNames::IsBareName(refused)) << refused;
    // Create is used so that a missing file cannot be the cause of the error.
    EXPECT_EQ(names.ResolveOutside("C:\\MSGS", refused, DosNames::Purpose::Create).error,
              ErrBadFileName)
        << refused;
  }
  EXPECT_TRUE(DosNames::IsBareName("GAME.ZIP"));
  EXPECT_TRUE(DosNames::IsBareName("A-B_C.Z"));

  // Only a drive alone ("C:") takes the name without a "\": a directory text that merely
  // ends in a colon never joins the name into one word, which could name a device.
  EXPECT_EQ(names.ResolveOutside("C:", "UPLOAD.ZIP").error, ErrFileNotFound);
  // Each directory gets a backslash, so "AUX.X:" and "1" become "AUX.X:\1" and the colon inside a
  // component is refused. Joined directly, "AUX.X:1" would have the base "AUX" and count as a
  // device.
  for (const char* directory : {"AUX.X:", "COM1.DIR:", "C:\\MSGS\\AUX:"}) {
    const ResolvedName odd = names.ResolveOutside(directory, "1");
    EXPECT_FALSE(odd.isDevice()) << directory;
    EXPECT_FALSE(odd.ok()) << directory;
  }
}

TEST(CheckFileNameCharacters, RefusesTheDosTroubleCharacters) {
  // The empty name passes here, though Resolve refuses it: this check looks only for forbidden
  // characters.
  for (const char* ok : {"MORV1.DEF", "C:\\BOARD\\X.DAT", "a-b_c.txt", "", "C:"}) {
    EXPECT_TRUE(CheckFileNameCharacters(ok)) << ok;
  }
  // The last literal is split in two because a hex escape takes every hex digit that follows, and
  // A, B and C are hex digits.
  for (const char* bad : {"*.*", "A?.TXT", "A B", "A,B", "A;B", "A=B", "A+B", "A<B", "A>B",
                          "A|B", "[A]", "C:/X", "C:\\X:Y", "AB:", "\x80" "ABC"}) {
    EXPECT_FALSE(CheckFileNameCharacters(bad)) << bad;
  }
}

TEST(DosErrorFromErrno, MapsHostFailures) {
  EXPECT_EQ(DosErrorFromErrno(ENOENT), ErrFileNotFound);
  // The same errno as above; the flag tells that the missing thing was a directory.
  EXPECT_EQ(DosErrorFromErrno(ENOENT, true), ErrPathNotFound);
  EXPECT_EQ(DosErrorFromErrno(ENOTDIR), ErrPathNotFound);
  EXPECT_EQ(DosErrorFromErrno(EACCES), ErrPathFileAccess);
  EXPECT_EQ(DosErrorFromErrno(EROFS), ErrPathFileAccess);
  EXPECT_EQ(DosErrorFromErrno(ENOSPC), ErrDiskFull);
  EXPECT_EQ(DosErrorFromErrno(EDQUOT), ErrDiskFull);
  EXPECT_EQ(DosErrorFromErrno(EAGAIN), ErrPermissionDenied);
  // EIO has no case of its own and shows where unlisted errors end up.
  EXPECT_EQ(DosErrorFromErrno(EIO), ErrDeviceIo);
  EXPECT_EQ(DosErrorFromErrno(ENAMETOOLONG), ErrBadFileName);
}

TEST(DosNamesText, DirectoryAndFileNameParts) {
  EXPECT_EQ(DosFileNamePart("C:\\BBS\\CALLERS"), "CALLERS");
  EXPECT_EQ(DosFileNamePart("D:CALLERS.LOG"), "CALLERS.LOG");
  // A trailing separator leaves an empty file name, so callers can tell a directory text from a
  // file.
  EXPECT_EQ(DosFileNamePart("C:\\BBS\\"), "");
  EXPECT_EQ(DosFileNamePart(""), "");
  EXPECT_EQ(DosDirectoryPart("C:\\BBS\\LOG.DEF"), "C:\\BBS\\");
  // The colon counts as a cut and stays with the drive, keeping the name relative to that drive's
  // current directory.
  EXPECT_EQ(DosDirectoryPart("D:CALLERS"), "D:");
  EXPECT_EQ(DosDirectoryPart("CALLERS"), "");
}

}  // namespace
}  // namespace morv
