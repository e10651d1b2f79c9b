// A second node for the lock tests: a separate process that takes and releases node locks
// on command, so that the tests contend with a real other process.
//
//   morv-lock-peer START-DIRECTORY NETWORK-TYPE
//
// Commands, one a line on standard input; each answers one line on standard output:
//   lock ACTION [ARG]     NodeLock with the action, waiting as a node does
//   try ACTION [ARG]      the same, but the bound passes at once (one look at the lock)
//   record N              node record N read as a node reads another's (under the message-file
//                         lock): "record" and its status flags, or "unread"
//   quit
// ARG is the caller's record number for actions 6 and 8 and the append target for 9 and 10.
// The answer is "done " or "nothad " followed by the lock-state text.
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "core/node.h"
#include "core/node_lock.h"
#include "core/node_record.h"
#include "messages/message_file.h"
#include "platform/clock.h"
#include "platform/dos_names.h"
#include "platform/local_port.h"
#include "platform/terminal_console.h"

namespace {

// Real time, except that while `jump` is set every wait is jumped over: a lock that is
// held is then reported at once as not had.
class PeerClock : public morv::Clock {
 public:
  bool jump = false;
  int64_t MonotonicMillis() override { return real_.MonotonicMillis() + jumped_; }
  morv::LocalTime Now() override { return real_.Now(); }
  void SleepMillis(int64_t millis) override {
    if (jump) {
      jumped_ += millis;
    } else {
      real_.SleepMillis(millis);
    }
  }

 private:
  morv::SystemClock real_;
  int64_t jumped_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: morv-lock-peer START-DIRECTORY NETWORK-TYPE\n";
    return 2;
  }
  auto clock = std::make_unique<PeerClock>();
  PeerClock& peerClock = *clock;
  // No screen and no line: the peer only takes locks.
  morv::Node node(morv::Platform(std::move(clock), std::make_unique<morv::TerminalConsole>(-1, -1),
                                 std::make_unique<morv::LocalPort>(),
                                 std::make_unique<morv::DosNames>(argv[1])));
  node.config.NetworkType = int16_t(std::stoi(argv[2]));
  node.config.MessagesFileName = "MESSAGES";
  node.cycle.messages.MessageFileName = "MESSAGES";
  node.cycle.caller.CurrentUserFileName = "USERS";

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command, arg;
    int action = 0;
    words >> command >> action >> arg;
    if (command == "quit") break;
    if (command == "record") {
      morv::NodeRecord record;
      bool read = morv::NodeLock(node, morv::LockAction::LockMessageFile) == morv::LockOutcome::Done;
      if (read) {
        morv::OpenMessageFile(node);
        read = node.cycle.ErrorCode == 0 && morv::ReadNodeRecord(node, action, record);
        morv::NodeLock(node, morv::LockAction::ReleaseMessageFile);
      }
      node.cycle.ModeWord = 0;
      if (!read) {
        std::cout << "unread" << std::endl;
        continue;
      }
      std::cout << "record AVL " << record.SysopAvailable() << " PAGE " << record.PageAlertOn()
                << " SYS " << record.SysopNext() << " LPT " << record.PrinterLogOn() << " SNOOP "
                << record.LocalDisplayOn() << std::endl;
      continue;
    }
    using morv::LockAction;
    const std::optional<LockAction> known = morv::LockActionFromNumber(action);
    if (known == LockAction::LockUserBlock || known == LockAction::ReleaseUserBlock) {
      node.cycle.caller.CallerRecordNumber = std::stoi(arg);
    }
    if (known == LockAction::LockAppend || known == LockAction::ReleaseAppend) {
      node.cycle.core.AppendLockTarget = arg;
    }
    peerClock.jump = command == "try";
    morv::LockOutcome outcome = known ? morv::NodeLock(node, *known) : morv::LockOutcome::Done;
    node.cycle.ModeWord = 0;
    std::cout << (outcome == morv::LockOutcome::Done ? "done " : "nothad ")
              << node.cycle.core.LockStateText << std::endl;
  }
  return 0;
}
