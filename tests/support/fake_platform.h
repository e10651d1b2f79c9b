// The doubles of every platform service, for a node under test: a fake clock, a fake local
// console and a fake caller line that both follow that clock, and the DOS names of a
// directory of the test.
#pragma once

#include <string>

#include "core/node.h"

namespace morv {

Platform FakePlatform(const std::string& startDirectory);

}  // namespace morv
