// Any session restore file and marked-files list a restart may find: every value read is
// bounded, the marked names come back one per CR with none empty, and the list is gone
// afterwards.
#include <string>
#include <utility>

#include "core/node.h"
#include "doors/door_exit.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/logoff_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  morv::LogoffFixture f;
  f.dir.Write("DRST1.DEF", input.Part());
  const bool marked = input.Flag();
  if (marked) f.dir.Write("MARK1.LST", input.Rest());

  morv::ReadSessionRestoreFile(f.node);
  morv::ReadMarkedFilesFile(f.node);
  const morv::CycleState& cycle = f.node.cycle;
  for (const std::string* value :
       {&cycle.core.CallSummaryText, &cycle.caller.IndividualFieldValue, &cycle.caller.MainLastOnText,
        &cycle.terminal.LogonTimeText, &cycle.doors.CurrentDoorName, &std::as_const(f.node.config.UploadPath),
        &cycle.library.transfer.UploadAddressee}) {
    FUZZ_CHECK(value->size() <= 512);
  }
  FUZZ_CHECK(!f.dir.Exists("MARK1.LST"));
  const std::string& names = cycle.library.MarkedFiles;
  FUZZ_CHECK(names.empty() || names.back() == '\r');
  FUZZ_CHECK(names.find("\r\r") == std::string::npos && (names.empty() || names[0] != '\r'));
  FUZZ_CHECK(names.size() <= 1000 * 129);
  return 0;
}
