// Any CD-ROM list of a node and any answers to its choice: the choice ends; a disk's drive
// is one letter at most and its master directory name holds no dot; leaving the CD-ROM puts
// every configured setting back; the first disk is the list's first line, whatever follows.
#include <string>
#include <vector>

#include "core/node.h"
#include "files/cdrom.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/terminal_fixture.h"

namespace {

// The settings a disk changes, in one comparable piece.
std::vector<std::string> Settings(const morv::Node& node) {
  const morv::NodeConfig& c = node.config;
  return {node.cycle.library.LibraryDirectoryName, c.LibraryDirectoryPrefix, node.cycle.core.DirectoryPath,
          c.MasterDirectoryName, c.LibraryDirExtension, c.DirectoryListName, c.FileIndexName,
          c.FileLocationListName, c.LibraryDrive, node.cycle.library.CdCopyEnabled ? "copy" : "straight"};
}

// A board with a CD-ROM on E: and its configured library settings.
struct CdBoard : morv::TerminalFixture {
  CdBoard() {
    dir.MakeDir("cd");
    dir.Write("DRIVES.MAP", "C: .\r\nE: cd\r\n");
    ReadNameMap();
    morv::NodeConfig& c = node.config;
    c.NodeWorkDir = "C:\\UPLOAD\\NODE1\\";
    c.UseDosFileCalls = -1;
    c.FileIndexName = c.SavedFileIndexName = "C:\\FIDX.DEF";
    c.FileLocationListName = c.SavedFileLocationListName = "C:\\LIDX.DEF";
    c.LibraryDrive = c.SavedLibraryDrive = "L:";
    c.LibraryDirectoryPrefix = c.SavedLibraryDirectoryPrefix = "C:\\LIB\\";
    c.LibraryDirExtension = c.SavedLibraryDirExtension = "LIB";
    c.MasterDirectoryName = c.SavedMasterDirectoryName = "DIR";
    c.DirectoryListName = c.SavedDirectoryListName = "C:\\DIRS.LST";
    c.FmsDirectoryName = "C:\\FILES\\";
    c.SavedLibraryDirectoryName = "C:\\LIB\\FMS.LIB";
    node.cycle.library.LibraryDirectoryName = c.SavedLibraryDirectoryName;
    node.cycle.core.DirectoryPath = c.FmsDirectoryName;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  const std::string list(input.Part());
  {
    CdBoard b;
    const std::vector<std::string> configured = Settings(b.node);
    b.node.cycle.caller.RightMargin = mode % 90;
    b.dir.Write(morv::CdRomListFileName(b.node), list);
    b.port->QueueInput(input.Rest());
    morv::ListCdRomDisks(b.node, (mode & 128) ? morv::CdRomListMode::FirstDisk : morv::CdRomListMode::ChooseDisk);
    FUZZ_CHECK(b.node.config.LibraryDrive.size() <= 1 || b.node.config.LibraryDrive == "L:");
    FUZZ_CHECK(b.node.config.MasterDirectoryName.find('.') == std::string::npos);
    morv::ListCdRomDisks(b.node, morv::CdRomListMode::Leave);
    FUZZ_CHECK(Settings(b.node) == configured);
  }
  CdBoard b;
  b.dir.Write(morv::CdRomListFileName(b.node),
              "shareware one,e:\\dirs\\cd1.dir,main.cdr,dir.cat,fidx.def,lidx.def,e,n,n\r\n" + list);
  morv::ListCdRomDisks(b.node, morv::CdRomListMode::FirstDisk);
  FUZZ_CHECK(Settings(b.node) == (std::vector<std::string>{"E:\\DIRS\\CD1.DIR", "E:\\DIRS\\", "E:\\DIRS\\", "MAIN",
                                                           "CDR", "E:\\DIRS\\DIR.CAT", "E:\\DIRS\\FIDX.DEF",
                                                           "E:\\DIRS\\LIDX.DEF", "E", "straight"}));
  return 0;
}
