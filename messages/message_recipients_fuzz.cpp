// A new message to a distribution list, any list, with a recipient work file left behind by
// an earlier entry: the message is saved with one header per name the work file carries
// (at most 255), never one from the stale work file; with names in front of the list, they
// come first, in order, a comma inside a name kept, and every receiver is from the list.
#include <algorithm>
#include <string>
#include <vector>

#include "core/node.h"
#include "messages/message_commands.h"
#include "messages/message_entry.h"
#include "messages/message_records.h"
#include "platform/record.h"
#include "platform/text.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/message_fixture.h"
#include "tests/support/terminal_fixture.h"

namespace {

// The headers of the newest message in the file's bytes.
std::vector<morv::MessageHeader> LastMessageHeaders(const std::string& bytes) {
  std::vector<morv::MessageHeader> headers;
  long last = 0;
  for (long r = 4; r * 128 <= static_cast<long>(bytes.size()); ++r) {
    morv::Record record(128);
    record.SetText(1, 128, bytes.substr((r - 1) * 128, 128));
    if (morv::IsHeaderRecord(record) && morv::DecodeHeader(record).Number >= 2) {
      last = r;
      break;
    }
  }
  for (long r = last; last > 0 && r * 128 <= static_cast<long>(bytes.size()); ++r) {
    morv::Record record(128);
    record.SetText(1, 128, bytes.substr((r - 1) * 128, 128));
    if (!morv::IsHeaderRecord(record)) break;
    const morv::MessageHeader header = morv::DecodeHeader(record);
    if (header.Number != 2) break;
    headers.push_back(header);
  }
  return headers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  morv::ScratchDir dir;
  morv::TerminalFixture f{dir.path()};
  morv::Node& node = f.node;
  morv::MessageState& m = node.cycle.messages;
  m.MessageFileName = m.MainMessageFileName = "MESSAGES";
  m.MaxMessageLines = 10;
  node.config.KillAnySecurity = 100;
  node.config.HeaderSecurityLevel = 100;
  node.config.SysopSecurity = 110;
  node.config.MessageSecurity = 10;
  node.config.KeyboardTimeout = 60;
  node.config.HashFieldStart = 30;  // names are not looked up in a user file
  node.config.DistributionListsAllowed = 1;
  node.config.DistributionListDirectory = "LISTS\\";
  node.cycle.core.CurrentBoardName = "MAIN";
  node.cycle.core.CommandLetters = "QBCDEFGHIJKLMNOPQRSTUVWXYZ";
  node.cycle.core.NodeWorkPath = "";
  node.cycle.core.commandLine.NodeId = "1";
  node.cycle.terminal.PageLength = 0;
  node.cycle.core.TimeCheckSuspended = morv::TrueValue;
  morv::CallerState& c = node.cycle.caller;
  c.CallerName = c.LogonCallerName = "BOB RAY";
  c.CallerFirstName = "BOB";
  c.CallerSecurity = 10;
  c.RightMargin = 30;
  c.ExpertMode = true;
  morv::fixtures::MessageFileFixture file{2};
  morv::fixtures::FixtureMessage first;
  first.sender = "ANN LEE";
  first.receivers = {"BOB RAY"};
  file.Add(first);
  file.WriteTo(dir / "MESSAGES");

  const bool front = (mode & 1) != 0;
  const std::string list = (front ? std::string("ann lee\r\n  BOB, RAY JR  \r\n") : std::string()) +
                           std::string(input.Part());
  dir.MakeDir("LISTS");
  dir.Write("LISTS/CLUB.LST", list);
  dir.Write("NWRK1", "STALE NAME,7\r\n" + std::string(input.Rest()));

  morv::TerminalState& t = node.cycle.terminal;
  t.InputWords[1] = "E";
  t.WordIndex = 1;
  t.WordLimit = t.InputWordCount = 1;
  f.port->QueueInput("d\rclub\rmeeting\rSee you all.\r\rs\r\r");
  node.cycle.core.MessageCommandCode = morv::message_entry::EnterMessage;
  morv::RunMessageCommand(node, false, false, false, false);

  const std::vector<morv::MessageHeader> headers = LastMessageHeaders(dir.Read("MESSAGES"));
  FUZZ_CHECK(headers.size() <= morv::MaxReceivers);
  const std::string upperList = morv::UpperCase(list);
  for (const morv::MessageHeader& h : headers) {
    FUZZ_CHECK(!h.Receiver.empty());
    FUZZ_CHECK(h.HeaderCount == headers.size());
    if (upperList.find("STALE") == std::string::npos) FUZZ_CHECK(h.Receiver.find("STALE") == std::string::npos);
  }
  if (front) {
    FUZZ_CHECK(headers.size() >= 2);
    for (const morv::MessageHeader& h : headers) FUZZ_CHECK(upperList.find(h.Receiver) != std::string::npos);
    FUZZ_CHECK(headers[0].Receiver == "ANN LEE");
    FUZZ_CHECK(headers[1].Receiver == "BOB, RAY JR");
  }
  return 0;
}
