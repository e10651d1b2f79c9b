// Any FMS directory and any directory it chains to, with any header keywords: the record
// length and the description width the header line gives stay within their bounds, and the
// new-files count at logon ends, never above its limit, " At least" only at the limit.
#include <string>

#include "core/node.h"
#include "core/time_accounting.h"
#include "files/directory_files.h"
#include "platform/dos_files.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/terminal_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  morv::TerminalFixture f;
  morv::Node& n = f.node;
  n.config.FmsDirectoryName = "C:\\FILES\\";
  n.config.DefaultDirectoryName = "FMS";
  n.config.DirExtension = "DIR";
  n.config.PersonalDirectoryName = (mode & 1) ? "FMS" : "";
  n.config.DescriptionWidth = static_cast<int16_t>(input.Byte());
  n.config.PersonalNameWidth = static_cast<int16_t>(input.Byte());
  n.config.SysopSecurity = 100;
  n.config.NewFilesCountLimit = static_cast<int16_t>(mode >> 2);
  n.cycle.caller.CallerSecurity = static_cast<int16_t>(input.Byte());
  n.config.SessionMinutes = 60;
  morv::SaveConfiguredTimeLimits(n);
  morv::StartSessionClock(n);
  morv::RecomputeSessionMinutes(n);
  f.dir.Write("FILES/OLD.DIR", input.Part());
  f.dir.Write("FILES/FMS.DIR", input.Rest());

  std::string prefix;
  const int count = morv::CountNewFmsFiles(n, (mode & 2) ? "20260101" : "19800101", prefix);
  const int limit = n.config.NewFilesCountLimit > 0 ? n.config.NewFilesCountLimit : 32767;
  FUZZ_CHECK(count >= 0 && count <= limit);
  FUZZ_CHECK(prefix.empty() || (prefix == " At least" && count == limit));
  const morv::LibraryState& library = n.cycle.library;
  if (library.FmsRecordLength != 0) {
    FUZZ_CHECK(library.FmsRecordLength >= 39 &&
               library.FmsRecordLength <= morv::FileTable::MaxRecordLength);
    FUZZ_CHECK(n.config.DescriptionWidth >= 1);
    FUZZ_CHECK(library.FmsCategoryWidth >= 1);
  }
  return 0;
}
