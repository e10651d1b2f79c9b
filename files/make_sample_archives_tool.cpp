// Writes the sample board's small archives, one of each format the view command knows:
// SAMPLE.ZIP, SAMPLE.ARC, SAMPLE.PAK, SAMPLE.LZH (the built-in lister's) and SAMPLE.ARJ
// (VARJ.BAT's), every member stored, so that the Debian archivers read them too.
//
//   make-sample-archives DIRECTORY     (the sample board's FILES directory)

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/archive_bytes.h"

namespace {

namespace ab = morv::archive_bytes;

std::vector<ab::Member> Members(const std::string& format) {
  ab::Member readme;
  readme.name = "README.TXT";
  readme.data = "This " + format +
                " archive comes with the sample board: type V and its name at the main\r\n"
                "or file prompt to see what it holds before you download it.\r\n";
  ab::Member order;
  order.name = "ORDER.FRM";
  order.data = "Name:\r\nAddress:\r\nCity and state:\r\n";
  order.time = 0x6A40;  // 13:18
  return {readme, order};
}

bool Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-sample-archives DIRECTORY\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  const bool ok = Write(dir + "SAMPLE.ZIP", ab::Zip(Members("ZIP"))) &&
                  Write(dir + "SAMPLE.ARC", ab::Arc(Members("ARC"))) &&
                  Write(dir + "SAMPLE.PAK", ab::Arc(Members("PAK"))) &&
                  Write(dir + "SAMPLE.LZH", ab::Lzh(Members("LZH"))) &&
                  Write(dir + "SAMPLE.ARJ", ab::Arj("SAMPLE.ARJ", Members("ARJ")));
  if (!ok) {
    std::fprintf(stderr, "make-sample-archives: cannot write into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
