// Any password file and ban file: the entry search ends, takes its values from one entry of
// the file, and the ban check answers 0 or 1 (or what it was given when there is no file).
#include <string>

#include "callers/logon_checks.h"
#include "core/node.h"
#include "platform/text_input.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t choices = input.Byte();
  const std::string typed(input.Take(choices & 1 ? 8 : 0));
  const std::string passwords(input.Part());
  const std::string bans(input.Rest());

  // The count of values of the first line that is not a comment, and the entry reader over
  // the file as it stands.
  const int count = morv::CountEntryValues(passwords);
  FUZZ_CHECK(count >= 0 && count <= static_cast<int>(passwords.size()) + 1);
  {
    morv::TextInput values(passwords);
    int entries = 0;
    morv::PasswordEntry entry;
    while (!values.AtEnd() && morv::ReadLimitFields(values, 13 + choices % 9, entry, 0)) {
      FUZZ_CHECK(++entries <= static_cast<int>(passwords.size()));
    }
  }

  dir.Write("PWRDS", passwords);
  dir.Write("CONF.BAN", bans);
  morv::Node node(morv::FakePlatform(dir.path()));
  static_cast<morv::FakeClock&>(*node.platform.clock).SetLocalTime(2026, 1, 1, (choices >> 1) % 24, 30, 0);
  node.config.PasswordFileName = "PWRDS";
  node.config.TempPasswordSecurity = 20;
  node.cycle.caller.CallerSecurity = static_cast<int16_t>(choices & 0x3f);
  morv::PasswordEntry found;
  if (morv::FindPasswordEntry(node, typed, found)) {
    FUZZ_CHECK(found.Password.size() <= 32767);
    if (typed.empty()) FUZZ_CHECK(found.Level == node.cycle.caller.CallerSecurity);
  }

  node.cycle.caller.CallerName = std::string(bans.substr(0, bans.find(',')));
  node.cycle.caller.SysopSessionFlag = true;  // no ban message shown
  const int16_t banned = morv::CheckBanFile(node, "CONFU", 7);
  FUZZ_CHECK(banned == 0 || banned == 1);
  FUZZ_CHECK(morv::CheckBanFile(node, "NOFILEU", 7) == 7);
  return 0;
}
