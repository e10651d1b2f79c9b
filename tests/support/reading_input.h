// Whether a program on a pseudo-terminal is waiting in its read. lrzsz's Xmodem receivers
// flush their terminal's input right after each answer they write; on a real line the
// sender's next block is still on its way then, but through a pseudo-terminal it can be
// there within microseconds and be thrown away when the receiver is held up between its
// write and its flush (a loaded machine): a 6 s wait before it asks again. A relay that
// hands the bytes over only while the receiver reads keeps a line's delay.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace morv {

// True when `pid` is blocked reading its standard input, or has ended, or cannot be looked
// at (the bytes then go through at once).
inline bool ReadingItsInput(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream stat(proc + "/stat");
  // pid (comm) state: an ended program not yet waited for is a zombie. The name may hold
  // blanks, so the state is the word after the last ")".
  std::string line;
  if (!std::getline(stat, line)) return true;
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'Z' || line[close + 2] == 'X')
    return true;
  std::ifstream in(proc + "/syscall");
  std::string number;
  std::string fd;
  if (!(in >> number)) return true;
  return number == std::to_string(SYS_read) && (in >> fd) && fd == "0x0";
}

// Waits, bounded (about 5 s: a program busy for longer gets the bytes anyway), until `pid`
// reads its input.
inline void WaitUntilReading(pid_t pid) {
  for (int waited = 0; waited < 10000; ++waited) {
    if (ReadingItsInput(pid)) return;
    ::usleep(500);
  }
}

}  // namespace morv
