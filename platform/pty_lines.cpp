/*
 * Carries carrier and ring across a pseudo-terminal in the pixel fields of its window size,
 * written at the master and read at the slave.
 */
#include "platform/pty_lines.h"

#include <sys/ioctl.h>

namespace morv {

bool SetPtyModemLines(int masterFd, PtyModemLines lines) {
  winsize size{};
  // The current size is read first so that writing it back keeps the rows and columns.
  if (ioctl(masterFd, TIOCGWINSZ, &size) != 0) return false;
  size.ws_xpixel = PtyModemLinesMark;
  size.ws_ypixel = static_cast<unsigned short>((lines.carrier ? PtyCarrierBit : 0) |
                                               (lines.ring ? PtyRingBit : 0));
  return ioctl(masterFd, TIOCSWINSZ, &size) == 0;
}

std::optional<PtyModemLines> ReadPtyModemLines(int slaveFd) {
  winsize size{};
  if (ioctl(slaveFd, TIOCGWINSZ, &size) != 0) return std::nullopt;
  if (size.ws_xpixel != PtyModemLinesMark) return std::nullopt;
  PtyModemLines lines;
  lines.carrier = (size.ws_ypixel & PtyCarrierBit) != 0;
  lines.ring = (size.ws_ypixel & PtyRingBit) != 0;
  return lines;
}

}  // namespace morv
