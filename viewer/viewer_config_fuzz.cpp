// Any glimp.cfg: every value read is one piece of a line (at most 160 characters), offsets
// never point before a line's start, and whatever came before, keys on whole lines after an
// "end" line are read as written: the main keys, a last line without its line end, and the
// format section of an extension.
#include <string>

#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"
#include "viewer/viewer.h"
#include "viewer/viewer_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  const int width = 2 + input.Byte();
  const std::string extension(input.Take(mode % 4));
  const std::string text(input.Rest());
  const std::string path = dir / "glimp.cfg";

  dir.Write("glimp.cfg", text);
  morv::Viewer viewer;
  morv::SetViewerDefaults(viewer);
  FUZZ_CHECK(morv::ReadViewerConfig(viewer, path));
  FUZZ_CHECK(viewer.settings.workDir.size() <= 160);
  morv::ArchiveContext context;
  morv::ReadArchiveFormat(context, path, extension);
  FUZZ_CHECK(context.offset1 >= 0 && context.offset2 >= 0 && context.offset3 >= 0);
  for (const std::string* value : {&context.listTemplate, &context.unpackTemplate,
                                   &context.waitfor1, &context.waitfor2}) {
    FUZZ_CHECK(value->size() <= 160);
  }
  for (const std::string* header : {&context.header1, &context.header2}) {
    FUZZ_CHECK(header->empty() || (header->size() <= 161 && header->back() == '\n'));
  }

  // A Ctrl-Z ends a text file: nothing after it is read.
  if (text.find('\x1a') != std::string::npos) return 0;
  std::string more = text + "\nend\nformat_zzz\noffset1=7\nlist=LISTER %file%\nend\nwidth=" +
                     std::to_string(width);
  if (mode & 4) more += "\r\n";
  dir.Write("glimp.cfg", more);
  morv::SetViewerDefaults(viewer);
  FUZZ_CHECK(morv::ReadViewerConfig(viewer, path));
  FUZZ_CHECK(viewer.settings.listingWidth == width - 1);
  FUZZ_CHECK(morv::ReadArchiveFormat(context, path, "ZZZ"));
  FUZZ_CHECK(context.offset1 == 7);
  FUZZ_CHECK(context.listTemplate == "LISTER %file%");
  return 0;
}
