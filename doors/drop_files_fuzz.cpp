// DOOR.SYS both ways. Whatever texts the caller's record and answers hold, the node's own
// file has its 52 lines and reads back to the caller's level unchanged (a door that changed
// nothing changes nothing); and any file a door leaves changes only the level and the
// counters the read-back takes, nothing else of the record.
#include <string>

#include "callers/user_record.h"
#include "core/node.h"
#include "doors/drop_files.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace {

// A text the caller could have typed: no control characters.
std::string Typed(morv::fuzz::FuzzInput& input, std::size_t most) {
  std::string text(input.Part().substr(0, most));
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 32) c = '.';
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  morv::TerminalFixture f;
  morv::ScratchCallersLog log(f.node);
  morv::Node& node = f.node;
  node.config.PortName = "COM2";
  node.config.UsersFileName = "C:\\BOARD\\USERS";
  node.cycle.core.commandLine.NodeText = "2";
  node.cycle.core.TimeCheckSuspended = true;
  node.cycle.core.SessionAllowedSeconds = 45 * 60;
  morv::CallerState& caller = node.cycle.caller;
  morv::UserRecord& record = caller.UserRecordBuffer;
  caller.CallerSecurity = static_cast<int16_t>(input.Word());
  caller.MainBoardSecurity = caller.CallerLogonLevel = caller.CallerSecurity;
  caller.TimesOn = static_cast<int16_t>(input.Word());
  caller.CallerUploads = static_cast<int16_t>(input.Word());
  caller.CallerDownloads = static_cast<int16_t>(input.Word());
  record.SetUserRecBankedMinutes(input.Byte());
  caller.CallerFirstName = Typed(input, 15);
  caller.CallerLastName = Typed(input, 15);
  caller.CallerName = caller.CallerFirstName + " " + caller.CallerLastName;
  caller.CallerPassword = Typed(input, 15);
  record.SetUserRecCity(Typed(input, 24));
  caller.DefaultProtocol = Typed(input, 1);
  caller.ExpiryDateText = Typed(input, 8);
  node.cycle.conference.ConferenceName = Typed(input, 12);

  const std::string text = morv::DoorSysText(node);
  std::size_t lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  FUZZ_CHECK(lines == 52);
  FUZZ_CHECK(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0);

  const int16_t level = caller.CallerSecurity;
  log.dir().Write("DOOR.SYS", text);
  morv::ReadDoorSysFile(node);
  FUZZ_CHECK(caller.CallerSecurity == level);
  FUZZ_CHECK(!caller.SecurityChanged);

  // A file the door wrote.
  log.dir().Write("DOOR.SYS", input.Rest());
  const morv::UserRecord before = record;
  morv::ReadDoorSysFile(node);
  FUZZ_CHECK(record.UserRecSecurity() == caller.CallerSecurity || record.bytes() == before.bytes());
  morv::UserRecord expected = before;
  expected.SetUserRecSecurity(record.UserRecSecurity());
  expected.SetUserRecUploads(record.UserRecUploads());
  expected.SetUserRecDownloads(record.UserRecDownloads());
  expected.SetUserRecTodayBytes(record.UserRecTodayBytes());
  expected.SetUserRecBankedMinutes(record.UserRecBankedMinutes());
  expected.SetUserRecTodayDownloads(record.UserRecTodayDownloads());
  expected.SetUserRecUploadBytes(record.UserRecUploadBytes());
  expected.SetUserRecDownloadBytes(record.UserRecDownloadBytes());
  FUZZ_CHECK(expected.bytes() == record.bytes());
  return 0;
}
