// Any library disk list, for any disk number: the reader ends, and a record in front of the
// list is the one found for its number, with its path and its description.
#include <string>

#include "core/node.h"
#include "files/library_disks.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/terminal_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  morv::TerminalFixture f;
  std::string disk = std::to_string(input.Word() % 10000);
  disk = std::string(4 - disk.size(), '0') + disk;
  const std::string list(input.Rest());
  morv::LibraryDiskEntry entry;
  bool missing = false;

  f.dir.Write(morv::LibraryDiskListFile, list);
  morv::FindLibraryDisk(f.node, disk, entry, missing);
  FUZZ_CHECK(!missing);

  f.dir.Write(morv::LibraryDiskListFile, disk + ",\\DISKS\\" + disk + ",The disk\r\n" + list);
  FUZZ_CHECK(morv::FindLibraryDisk(f.node, disk, entry, missing));
  FUZZ_CHECK(entry.path == "\\DISKS\\" + disk);
  FUZZ_CHECK(entry.description == "The disk");
  return 0;
}
