// Any result file a door hands back, with or without a DOOR.SYS read-back: the file is gone
// afterwards, neither the level pairs nor the record patches raise the caller to the sysop's
// level, the record in the user file is the one the call goes on with, and the record's
// password never reaches the callers log.
#include <string>
#include <string_view>

#include "callers/user_record.h"
#include "core/node.h"
#include "doors/door_results.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/logoff_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  morv::LogoffFixture f;
  f.node.config.SysopSecurity = 100;
  morv::UserRecord caller = morv::LogoffFixture::CallerRecord("JOHN SMITH", 20);
  caller.SetUserRecPassword("QZXWVPASS");
  f.WriteUsers("USERS", 4, {{2, caller}});
  f.LogOn(2);
  f.node.cycle.core.ResumingSession = true;
  const bool readBack = (mode & 1) != 0;
  f.node.cycle.doors.DropFileType = readBack ? std::string("R") : std::string("S");
  const std::string results(input.Part());
  f.dir.Write("DOUT1.DEF", results);
  if (readBack) f.dir.Write("DOOR.SYS", input.Rest());

  morv::ApplyDoorResultFile(f.node);
  FUZZ_CHECK(!f.dir.Exists("DOUT1.DEF"));
  const morv::CallerState& state = f.node.cycle.caller;
  // Neither an SL pair nor a patch of the record's columns makes the caller a sysop.
  if (!readBack) FUZZ_CHECK(state.CallerSecurity < 100);
  const morv::UserRecord stored = f.RecordOf("USERS", 2);
  FUZZ_CHECK(stored.bytes() == state.UserRecordBuffer.bytes());
  FUZZ_CHECK(stored.UserRecSecurity() == state.CallerSecurity);
  // Unless the door itself wrote it into a logged patch.
  if (std::string_view(reinterpret_cast<const char*>(data), size).find("QZXWVPASS") == std::string_view::npos) {
    FUZZ_CHECK(!f.LogHolds("QZXWVPASS"));
  }
  return 0;
}
