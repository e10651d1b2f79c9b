// Any conference mail list and any answers, scanned twice (the second scan resumes where the
// first stopped): the scans end, the resume position stays inside the list, the main board's
// user file is never touched however the list names it, and in a member file only the
// caller's own record may change, and then only to the deleted form.
#include <string>

#include "callers/user_file.h"
#include "callers/user_record.h"
#include "core/node.h"
#include "messages/conference_mail_scan.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_port.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/message_fixture.h"
#include "tests/support/scratch_dir.h"

namespace {

constexpr char kCaller[] = "ANN LEE";

// A user file of four records: the caller at `at` (1-4, 0 for none), other callers around.
std::string UserFile(int at, int lastRead) {
  std::string bytes;
  for (int number = 1; number <= 4; ++number) {
    morv::UserRecord record;
    record.SetUserRecName(number == at ? kCaller : "OTHER CALLER " + std::to_string(number));
    morv::UserOptions options = record.Options();
    options.LastMessageRead = static_cast<int16_t>(lastRead);
    record.SetOptions(options);
    bytes += record.bytes();
  }
  return bytes;
}

std::string MessageFile(long highest) {
  morv::fixtures::MessageFileFixture file(0);
  file.SetHighest(highest);
  return file.Bytes();
}

// Each record of `after` equals the one of `before`, or is the caller's marked deleted.
bool OnlyCallerOmitted(const std::string& before, const std::string& after) {
  if (before.size() != after.size()) return false;
  for (std::size_t at = 0; at < before.size(); at += morv::UserRecordLength) {
    const std::string was = before.substr(at, morv::UserRecordLength);
    const std::string now = after.substr(at, morv::UserRecordLength);
    if (was == now) continue;
    if (morv::UserRecord(was).UserRecName().rfind(kCaller, 0) != 0) return false;
    if (now[0] != '\0' || now.compare(1, 12, "deleted user") != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t choices = input.Byte();
  const uint8_t highest = input.Byte();
  const uint8_t lastRead = input.Byte();
  const std::string answers(input.Part());
  const std::string list(input.Rest());

  const std::string users = UserFile(1, lastRead);
  const std::string aaa = UserFile(2, lastRead / 2);
  const std::string bbb = UserFile((choices >> 4) % 5, 0);
  dir.Write("USERS", users);
  dir.Write("AAAU.DEF", aaa);
  dir.Write("BBBU.DEF", bbb);
  dir.Write("MSGS", MessageFile(highest));
  dir.Write("AAAM.DEF", MessageFile(highest / 2));
  dir.Write("BBBM.DEF", MessageFile(choices));
  dir.Write("CONFMAIL.DEF", list);

  morv::Node node(morv::FakePlatform(dir.path()));
  auto& clock = static_cast<morv::FakeClock&>(*node.platform.clock);
  auto& port = static_cast<morv::FakePort&>(*node.platform.port);
  node.config.HashFieldStart = 1;
  node.config.ConfMailList = "CONFMAIL.DEF";
  node.config.UsersFileName = "USERS";
  node.config.KeyboardTimeout = 60;
  node.cycle.ModeWord = 1;
  morv::CallerState& caller = node.cycle.caller;
  caller.CallerName = caller.LogonCallerName = kCaller;
  node.cycle.conference.MainUserFileName = caller.CurrentUserFileName = "USERS";
  caller.CallerRecordNumber = 1;
  caller.LastMessageRead = lastRead;
  node.cycle.messages.MessageFileName = "MSGS";
  node.cycle.core.CommandNumber = (choices & 4) ? 16 : 0;
  node.cycle.terminal.NonStopOutput = (choices & 8) != 0;
  port.QueueInput(answers);
  port.DropCarrierAt(clock.MonotonicMillis() + 30 * 60 * 1000);

  for (int scan = 0; scan < 2 && !node.gone(); ++scan) {
    morv::ScanConferencesForMail(node, false, (choices & 1) != 0, (choices & 2) != 0);
    const int32_t resume = node.cycle.conference.ScanResumePair;
    FUZZ_CHECK(resume >= 0 && resume < 4096);
  }
  FUZZ_CHECK(dir.Read("USERS") == users);
  FUZZ_CHECK(OnlyCallerOmitted(aaa, dir.Read("AAAU.DEF")));
  FUZZ_CHECK(OnlyCallerOmitted(bbb, dir.Read("BBBU.DEF")));
  return 0;
}
