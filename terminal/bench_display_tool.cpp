// Benchmark of typing a display file: a 1 MB file full of smart-text codes typed non-stop to
// a caller on a pseudo-terminal, whose other end reads and drops what comes. Prints MB/s
// and the CPU time the node took.
//
//   bench-display [megabytes]     (default 1)

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/node.h"
#include "core/time_accounting.h"
#include "terminal/display_files.h"
#include "terminal/serial_line.h"
#include "tests/support/line_platform.h"
#include "tests/support/scratch_dir.h"

namespace {

// User plus system time of the calling thread alone, so the thread that drains the terminal is not
// counted. Both samples must be taken on the thread that types the file.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number parses as 0 and is raised to 1, as are negative values.
  const long megabytes = argc > 1 ? std::max(1L, std::strtol(argv[1], nullptr, 10)) : 1;
  const morv::ScratchDir dir;
  const std::string line =
      "{C1Hello {FN{C0, you have {TR minutes left; {SL level, {TE on line, [A]bort\r\n";
  std::string file;
  while (file.size() < static_cast<std::size_t>(megabytes) * 1024 * 1024) file += line;
  dir.Write("BIG.TXT", file);

  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  // The other end cannot be opened until it has been granted and unlocked, so this comes before
  // ptsname is used below.
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("posix_openpt");
    return 1;
  }
  std::atomic<bool> done{false};
  std::atomic<long long> received{0};
  // A pseudo-terminal buffers little, so without a reader the typing would stall. The 50 ms poll
  // limit lets the loop notice the done flag when no data comes.
  std::thread drain([&] {
    char buffer[65536];
    while (!done) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) received += n;
    }
  });

  morv::Node node(morv::LinePlatform(ptsname(master), dir.path(), 50));
  morv::OpenCallerPort(node, "38400", ",N,8,1");
  // 123 is the character code of "{", so the code and the marker string below agree with the codes
  // in the test line.
  node.config.SmartTextMarkerCode = 123;
  node.cycle.core.SmartTextMarker = "{";
  node.cycle.caller.CallerFirstName = "PAT";
  node.cycle.caller.CallerSecurity = 10;
  node.cycle.terminal.NonStopOutput = true;
  // A caller just logged on with an hour to go.
  node.cycle.core.SessionStartTimer = morv::Timer(node);
  // Set high so that the time limit does not end the run early.
  node.cycle.core.SessionAllowedSeconds = 3600;

  const auto start = std::chrono::steady_clock::now();
  const double cpuStart = CpuSeconds();
  int16_t abortCounter = 0;
  morv::TypeTextFile(node, "BIG.TXT", abortCounter, false);
  // Both clocks stop before the pause below, so waiting for the reader does not lower the reported
  // speed.
  const double cpu = CpuSeconds() - cpuStart;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Gives the reader time to take what is still in the terminal buffer, so that the byte count
  // includes it.
  usleep(200000);
  done = true;
  // The join must come before the close, or the thread could poll a closed descriptor.
  drain.join();
  close(master);

  // Uses the real file size, which runs past the requested one by less than a line.
  const double mb = static_cast<double>(file.size()) / (1024.0 * 1024.0);
  std::printf("typed %.2f MB of display file (%lld bytes reached the caller) in %.2f s: %.2f MB/s, "
              "node CPU %.2f s\n",
              mb, static_cast<long long>(received), seconds, mb / seconds, cpu);
  return node.gone() ? 1 : 0;
}
