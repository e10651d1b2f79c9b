// Any archiver listing (the member names come from whoever uploaded the archive) between any
// markers: the cut keeps a bounded number of lines of at most 161 characters, the list file
// afterwards holds exactly those lines and nothing else is left behind, and each member's
// name is one word within the name column's bound.
#include <filesystem>
#include <string>

#include "platform/dos_names.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"
#include "viewer/archive_browser.h"
#include "viewer/viewer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  static morv::DosNames names(dir.path());
  morv::fuzz::FuzzInput input(data, size);
  morv::Viewer viewer;
  viewer.names = &names;
  morv::ArchiveContext context = morv::NewArchiveContext(viewer);
  context.offset3 = static_cast<int16_t>(input.Byte() % 80);
  context.waitfor1 = std::string(input.Part());
  context.waitfor2 = std::string(input.Part());
  dir.Write(context.listFile, input.Rest());

  const int count = morv::CutListing(viewer, context, context.listFile);
  FUZZ_CHECK(count >= 1 && count <= 32767);
  FUZZ_CHECK(context.listing.size() == static_cast<std::size_t>(count - 1));
  std::string kept;
  for (const std::string& line : context.listing) {
    FUZZ_CHECK(!line.empty() && line.size() <= 161);
    kept += line;
  }
  FUZZ_CHECK(dir.Read(context.listFile) == kept);
  for (int n = 1; n <= count - 1 && n <= 200; ++n) {
    const std::string name = morv::GetEntryName(context, n);
    FUZZ_CHECK(name.size() <= static_cast<std::size_t>(context.offset3) + 14);
    FUZZ_CHECK(name.find_first_of(" \r\n") == std::string::npos);
  }
  FUZZ_CHECK(morv::GetEntryName(context, count).empty());
  std::filesystem::remove(dir / context.listFile);
  FUZZ_CHECK(std::filesystem::is_empty(dir.path()));
  return 0;
}
