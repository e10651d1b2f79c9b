#include "tests/support/lock_peer.h"

#include "tests/support/fake_clock.h"

namespace morv {

void UseLocksOnTheFiles(Node& node) {
  node.config.NetworkType = 3;
  node.platform.clock = std::make_unique<FakeClock>();
}

std::unique_ptr<Node> OtherLockingNode(const std::string& dir) {
  auto other = std::make_unique<Node>();
  other->startDirectory = dir;
  other->cycle.messages.MessageFileName = "MESSAGES";
  UseLocksOnTheFiles(*other);
  return other;
}

}  // namespace morv
