// DOS names over a drive map from the input: resolving never fails in a way the error
// numbers do not name, and a name from outside never leaves the directory the board chose
// for it, whatever the map, the directory and the name.
#include <filesystem>
#include <string>

#include "platform/dos_names.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"

using morv::DosNames;
using morv::ResolvedName;

namespace {

// A small board tree, so that names find real files and directories.
const morv::ScratchDir& Board() {
  static const morv::ScratchDir dir;
  static const bool made = [] {
    dir.Write("BOARD/MORV1.DEF", "x");
    dir.Write("BOARD/files/Upload.Dir", "x");
    dir.Write("BOARD/FILES/A.ZIP", "x");
    dir.Write("other/secret.txt", "x");
    dir.MakeDir("BOARD/NODE1");
    return true;
  }();
  (void)made;
  return dir;
}

bool KnownError(int error) {
  switch (error) {
    case morv::ErrNone: case morv::ErrFileNotFound: case morv::ErrPathNotFound:
    case morv::ErrBadFileName: case morv::ErrPathFileAccess: case morv::ErrDeviceIo:
    case morv::ErrPermissionDenied: case morv::ErrBadFileNumber:
      return true;
    default:
      return false;
  }
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A host path with "//", "." and trailing separators taken out, for comparing.
std::string Normal(const std::string& path) {
  std::string text = std::filesystem::path(path).lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  while (text.size() > 1 && text[0] == '/' && text[1] == '/') text.erase(0, 1);
  return text;
}

}  // namespace

// Input: DRIVES.MAP, zero byte, a purpose byte, then pairs of directory and bare name, each
// ended by a zero byte.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  morv::fuzz::FuzzInput input(data, size);
  const morv::ScratchDir& board = Board();
  board.Write(DosNames::MapFileName, input.Part());
  const DosNames names(board.path());
  const DosNames::Purpose purpose = static_cast<DosNames::Purpose>(input.Byte() % 2);

  for (int pair = 0; pair < 8 && !input.empty(); ++pair) {
    const std::string_view directory = input.Part();
    const std::string_view bare = input.Part();

    const ResolvedName plain = names.Resolve(directory, purpose);
    FUZZ_CHECK(KnownError(plain.error));

    const ResolvedName outside = names.ResolveOutside(directory, bare, purpose);
    FUZZ_CHECK(KnownError(outside.error));
    if (!DosNames::IsBareName(bare)) {
      FUZZ_CHECK(outside.error == morv::ErrBadFileName);
      continue;
    }
    if (!outside.ok()) continue;
    FUZZ_CHECK(!outside.isDevice());
    // The file sits right in the directory the name was given with.
    const std::filesystem::path host(outside.hostPath);
    FUZZ_CHECK(Lower(host.filename().string()) == Lower(std::string(bare)));
    const std::string parent = Normal(host.parent_path().string());
    if (directory.empty()) {
      FUZZ_CHECK(parent == Normal(names.CurrentHostDirectory()));
    } else {
      const ResolvedName dir = names.Resolve(directory, DosNames::Purpose::Directory);
      FUZZ_CHECK(dir.ok());
      FUZZ_CHECK(parent == Normal(dir.hostPath));
    }
  }
  return 0;
}
