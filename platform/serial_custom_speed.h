// Line speeds by number, for rates that have no termios constant.
#pragma once

namespace morv {

// Sets both directions of the line to `speed` bits per second; false when refused.
bool SetCustomLineSpeed(int fd, long speed);
// The output speed the line runs at, 0 when it cannot be read.
long ReadLineSpeed(int fd);

}  // namespace morv
