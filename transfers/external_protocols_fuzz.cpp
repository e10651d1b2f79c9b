// Any protocol log with any result layout: the reader stays within its bounds, and every
// name it hands on is a bare name (no path, no "..", no device) that the node may look up
// in its own directories only.
#include <string>
#include <string_view>

#include "platform/dos_names.h"
#include "tests/support/fuzz_support.h"
#include "transfers/external_protocols.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const int direction = input.Flag() ? 1 : 2;
  const morv::ResultLayout layout = morv::ParseResultLayout(input.Part());
  FUZZ_CHECK(layout.statusWord >= 1 && layout.statusWord <= 64);
  FUZZ_CHECK(layout.nameWord >= 1 && layout.nameWord <= 64);
  const std::string log(input.Rest());
  const auto entries = morv::ParseProtocolLog(log, layout, direction);
  FUZZ_CHECK(entries.size() <= morv::kMaxLogEntries);
  for (const morv::ProtocolLogEntry& e : entries) {
    FUZZ_CHECK(!e.status.empty());
    FUZZ_CHECK(morv::DosNames::IsBareName(e.name));
    FUZZ_CHECK(e.name.find_first_of("\\/:") == std::string::npos);
    FUZZ_CHECK(e.name.find("..") == std::string::npos);
    FUZZ_CHECK(morv::DosNames::DeviceOf(e.name).kind == morv::DosDevice::None);
    FUZZ_CHECK(e.status != "B");
    (void)morv::FailedStatus(e.status, layout, direction);
  }
  std::size_t start = 0;
  for (int lines = 0; start < log.size() && lines < 64; ++lines) {
    std::size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string name = morv::LogLineFileName(std::string_view(log).substr(start, end - start));
    FUZZ_CHECK(name.size() <= 12);
    FUZZ_CHECK(name.find_first_of(" \\/:") == std::string::npos);
    start = end + 1;
  }
  return 0;
}
