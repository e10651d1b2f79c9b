// Rates without a termios constant (7200, 14400, 28800 ...) go through the kernel's
// termios2 interface, whose header cannot share a unit with <termios.h>.
#include "platform/serial_custom_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace morv {

bool SetCustomLineSpeed(int fd, long speed) {
  termios2 settings{};
  if (ioctl(fd, TCGETS2, &settings) != 0) return false;
  settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  settings.c_ispeed = static_cast<speed_t>(speed);
  settings.c_ospeed = static_cast<speed_t>(speed);
  return ioctl(fd, TCSETS2, &settings) == 0;
}

long ReadLineSpeed(int fd) {
  termios2 settings{};
  if (ioctl(fd, TCGETS2, &settings) != 0) return 0;
  return static_cast<long>(settings.c_ospeed);
}

}  // namespace morv
