// Benchmark of the CD-ROM copy: a file (50 MB by default) copied from the CD-ROM drive into
// the node's work directory, lock file and free-space check included, five times. Prints
// MB/s of each copy. The source stays in the page cache after the first copy: the figure is
// the node's own cost, not a CD-ROM drive's speed.
//
//   bench-cdrom [megabytes]     (default 50)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/node.h"
#include "files/cdrom.h"
#include "tests/support/terminal_fixture.h"

int main(int argc, char** argv) {
  const long megabytes = argc > 1 ? std::max(1L, std::strtol(argv[1], nullptr, 10)) : 50;
  morv::TerminalFixture f;
  f.dir.MakeDir("cd");
  f.dir.MakeDir("UPLOAD");
  f.dir.Write("DRIVES.MAP", "C: .\r\nE: cd\r\n");
  f.ReadNameMap();
  std::string block(1024 * 1024, '\0');
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 % 251);
  std::string file;
  file.reserve(static_cast<std::size_t>(megabytes) * block.size());
  for (long i = 0; i < megabytes; ++i) file += block;
  f.dir.Write("cd/BIG.BIN", file);
  file.clear();
  f.node.config.NodeWorkDir = "C:\\UPLOAD\\NODE1\\";
  f.node.config.UseDosFileCalls = -1;
  f.node.config.LibraryDrive = "E";
  for (int round = 1; round <= 5; ++round) {
    std::string name = "E:\\BIG.BIN";
    const auto start = std::chrono::steady_clock::now();
    const bool copied = morv::CopyCdRomFileToWork(f.node, f.node.config.NodeWorkDir, name);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!copied) {
      std::fprintf(stderr, "copy %d failed (room on the work drive?)\n", round);
      return 1;
    }
    std::printf("copy %d: %ld MB in %.3f s, %.0f MB/s\n", round, megabytes, seconds, megabytes / seconds);
    morv::ClearCdWorkDirectory(f.node);
  }
  return 0;
}
