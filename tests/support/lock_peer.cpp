/*
 * Makes a second Node over the same directory with network type 3 set; the first node needs its
 * own UseLocksOnTheFiles call.
 */
#include "tests/support/lock_peer.h"

#include "tests/support/fake_platform.h"

namespace morv {

void UseLocksOnTheFiles(Node& node) { node.config.NetworkType = 3; }

std::unique_ptr<Node> OtherLockingNode(const std::string& dir) {
  auto other = std::make_unique<Node>(FakePlatform(dir));
  other->cycle.messages.MessageFileName = "MESSAGES";
  UseLocksOnTheFiles(*other);
  return other;
}

}  // namespace morv
