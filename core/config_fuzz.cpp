// Any node configuration file: the read ends with one of its own error numbers, takes no
// more values than the file's positions and the listed paths, and lists at most 99 download
// paths besides the upload area.
#include <string>

#include "core/config.h"
#include "core/node.h"
#include "platform/text_input.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  static const morv::ScratchDir dir;
  morv::Node node(morv::FakePlatform(dir.path()));
  node.cycle.ModeWord = (mode & 1) ? -62 : 1;
  node.cycle.messages.InConference = (mode & 2) != 0;
  node.cycle.messages.SubboardFlag = (mode & 4) != 0;
  if (mode & 8) node.config.PortName = "COM0";

  morv::TextInput text(input.Rest());
  int taken = 0;
  morv::ReadNodeConfigValues(node, "MORV1.DEF", [&](std::string& item) {
    ++taken;
    return text.ReadItem(item) ? 0 : morv::ConfigPastEnd;
  });
  const int error = node.cycle.ErrorCode;
  FUZZ_CHECK(error == 0 || error == morv::ConfigTooOld || error == morv::ConfigBadValue ||
             error == morv::ConfigOverflow || error == morv::ConfigNotANumber ||
             error == morv::ConfigPastEnd);
  FUZZ_CHECK(taken <= morv::NodeConfigPositionCount + 99 + 1);
  FUZZ_CHECK(node.config.DownloadPaths.size() <= 100);
  if (error == 0 && node.cycle.ModeWord != -62) {
    FUZZ_CHECK(!node.config.DownloadPaths.empty());
    FUZZ_CHECK(node.config.DownloadPathCount ==
               static_cast<int16_t>(node.config.DownloadPaths.size()));
  }
  return 0;
}
