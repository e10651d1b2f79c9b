// Benchmark of N)ew files: a generated board of 50 plain directories of 2,000 entries each
// and an FMS directory of 100,000 records, scanned non-stop for the files since a date over
// A)ll, the caller on a pseudo-terminal whose other end answers the prompts and drops the
// listing. Prints the seconds of each scan and what reached the caller.
//
//   bench-newfiles [rounds]     (default 3)

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/node.h"
#include "core/time_accounting.h"
#include "files/directory_files.h"
#include "files/directory_listing.h"
#include "files/file_section.h"
#include "terminal/serial_line.h"
#include "tests/support/line_platform.h"
#include "tests/support/scratch_dir.h"

namespace {

constexpr int kDirectories = 50;
// Fifty directories of this size hold 100,000 entries, as many as the FMS directory has records.
constexpr int kEntries = 2000;
constexpr int kFmsRecords = 100000;
constexpr int kDescriptionWidth = 45;

double CpuSeconds() {
  // Counts the calling thread alone, so the work of the simulated caller's thread stays out of the
  // node's figure.
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Entry `i` of `count`, dated evenly from 01-01-20 to 12-28-26 in that order.
std::string EntryLine(const std::string& name, int i, int count) {
  // Spreads i over 7 years of 12 months of 28 days, numbered 0 to 2351. The last entry gets 2351:
  // year 20 + 6, month 1 + 83 % 12 = 12 and day 1 + 27 = 28. The max avoids a division by zero
  // when count is 1.
  const int day = static_cast<int>(static_cast<long long>(i) * (7 * 12 * 28 - 1) / std::max(count - 1, 1));
  const int year = 20 + day / (12 * 28);
  const int month = 1 + day / 28 % 12;
  const int dom = 1 + day % 28;
  char date[16];
  std::snprintf(date, sizeof date, "%02d-%02d-%02d", month, dom, year);
  char size[16];
  // The product stays within int for i up to about 271,000, which matters if kFmsRecords is
  // raised.
  std::snprintf(size, sizeof size, "%8d", 1000 + (i * 7919) % 900000);
  std::string line = name;
  // Fixed columns: 13 for the name, 8 for the size, 2 blanks, 8 for the date and 2 blanks put the
  // description at 33, the offset that the cut below and FmsRecord rely on.
  line.resize(13, ' ');
  line += std::string(size) + "  " + date + "  " + "Generated entry " + std::to_string(i) +
          " of the benchmark board";
  line.resize(std::min<std::size_t>(line.size(), 33 + kDescriptionWidth));
  return line;
}

// Pads to 33 + 45 = 78 characters, then adds 3 of category and the line end, so each record, the
// heading included, is 83 bytes long.
std::string FmsRecord(std::string line, const std::string& category) {
  line.resize(33 + kDescriptionWidth, ' ');
  std::string cat = category;
  cat.resize(3, ' ');
  return line + cat + "\r\n";
}

void WriteFms(const morv::ScratchDir& dir, bool sorted) {
  std::string fms = FmsRecord(sorted ? "\\FMS" : "\\FMS NOSORT", "");
  fms.reserve(static_cast<std::size_t>(kFmsRecords) * 84);
  // Starts at 1 because the heading is the first record; the total is then exactly kFmsRecords.
  for (int i = 1; i < kFmsRecords; ++i) {
    fms += FmsRecord(EntryLine("F" + std::to_string(i) + ".ZIP", i, kFmsRecords), "GEN");
  }
  dir.Write("FILES/FMS.DIR", fms);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
  const morv::ScratchDir dir;
  dir.MakeDir("FILES");
  std::string all;
  for (int d = 1; d <= kDirectories; ++d) {
    char name[8];
    std::snprintf(name, sizeof name, "D%02d", d);
    std::string text;
    for (int i = 0; i < kEntries; ++i) {
      text += EntryLine(std::string(name) + "E" + std::to_string(i) + ".ZIP", i, kEntries) + "\r\n";
      if (i % 10 == 0) text += " a continuation line of the entry\r\n";
    }
    dir.Write("FILES/" + std::string(name) + ".DIR", text);
    all += std::string(name) + "\r\n";
  }
  all += "FMS\r\n";
  dir.Write("FILES/ALLDIRS.LST", all);

  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    std::perror("posix_openpt");
    return 1;
  }
  // The caller: answers the date, the directory and the end-of-list prompts, drops the rest.
  std::atomic<bool> done{false};
  // Atomic because the caller's thread adds to the counts while the main thread reads them.
  std::atomic<long long> received{0};
  std::atomic<long long> lines{0};
  std::string directoryAnswer = "A";
  // Guards directoryAnswer, a string that the main thread changes between scans while the caller's
  // thread may read it.
  std::mutex answerLock;
  std::thread caller([&] {
    char buffer[65536];
    std::string tail;
    while (!done) {
      pollfd p{master, POLLIN, 0};
      // The 50 ms limit lets the loop notice done even when the node sends nothing.
      if (poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) continue;
      received += n;
      // Text is gathered across reads, so a prompt or an entry split between two of them is still
      // recognised.
      tail.append(buffer, static_cast<std::size_t>(n));
      // Entries shown (each "Generated entry" line), counted once each.
      for (std::size_t at = tail.find("Generated entry"); at != std::string::npos;
           at = tail.find("Generated entry", at + 1)) {
        ++lines;
        // Changing the letter keeps an entry that stays in the tail from being counted again after
        // the next read.
        tail[at] = 'g';
      }
      // Trimmed only after counting, so no entry is lost even when one read brings far more than
      // 4096 bytes.
      if (tail.size() > 4096) tail.erase(0, tail.size() - 4096);
      std::string reply;
      if (tail.find("Files on/after") != std::string::npos) {
        // This is 12-01-26. By the dating in EntryLine, entries 1977 to 1999 of a plain directory
        // fall on or after it, 23 in each, and records 98851 to 99999 of the FMS directory, 1149
        // in all.
        reply = "120126\r";
      } else if (tail.find("Directory (") != std::string::npos) {
        std::lock_guard<std::mutex> hold(answerLock);
        reply = directoryAnswer + "\r";
      } else if (tail.find("End list") != std::string::npos) {
        reply = "\r";
      }
      if (!reply.empty()) {
        // Forgetting the text just answered keeps the same prompt from being answered twice.
        tail.clear();
        (void)!write(master, reply.data(), reply.size());
      }
    }
  });

  morv::Node node(morv::LinePlatform(ptsname(master), dir.path(), 50));
  morv::OpenCallerPort(node, "38400", ",N,8,1");
  morv::NodeConfig& c = node.config;
  c.FmsDirectoryName = "C:\\FILES\\";
  c.DefaultDirectoryName = "FMS";
  c.DirExtension = "DIR";
  c.AllDirectoriesList = "@C:\\FILES\\ALLDIRS.LST";
  c.DescriptionWidth = kDescriptionWidth;
  c.CommandSecurity[19] = 10;
  c.SysopSecurity = 100;
  c.KeyboardTimeout = 60;
  node.cycle.caller.CallerSecurity = 20;
  node.cycle.caller.CallerName = "PAT MORGAN";
  node.cycle.caller.ExpertMode = true;
  node.cycle.terminal.PageLength = 0;  // non-stop
  node.cycle.core.SessionStartTimer = morv::Timer(node);
  // A whole day, so that the caller's time does not run out during a long benchmark.
  node.cycle.core.SessionAllowedSeconds = 24 * 3600;
  // The directory lists depend on the names and paths configured above, so they are set up last.
  morv::SizeDirectoryLists(node);
  morv::BuildDirectoryChoices(node);

  std::printf("%d plain directories of %d entries, an FMS directory of %d records; "
              "new files since 12-01-26, non-stop\n",
              kDirectories, kEntries, kFmsRecords);
  int status = 0;
  struct Scan {
    const char* what;
    const char* word;
    bool sorted;
  } scans[] = {{"A)ll, FMS directory sorted", "A", true},
               {"A)ll, FMS directory NOSORT", "A", false},
               {"FMS directory alone, NOSORT", "FMS", false}};
  for (const Scan& s : scans) {
    WriteFms(dir, s.sorted);
    // The FMS file has just been rewritten under the same name, so the name remembered from the
    // scan before is dropped.
    node.cycle.library.OpenDirectoryName.clear();
    {
      std::lock_guard<std::mutex> hold(answerLock);
      directoryAnswer = s.word;
    }
    for (int round = 0; round < rounds; ++round) {
      const long long bytesBefore = received;
      const long long linesBefore = lines;
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = CpuSeconds();
      // A new command line: nothing stacked from the last request.
      node.cycle.terminal.WordIndex = 0;
      node.cycle.terminal.WordLimit = 0;
      node.cycle.terminal.InputWordCount = 0;
      // The field carries the request in and the result out, so it must be set again before each
      // round.
      node.cycle.core.FileSectionCode = morv::FileCodeNewFiles;
      morv::RunFileSection(node);
      // Both times are taken before the wait below, which therefore adds nothing to them.
      const double cpu = CpuSeconds() - cpuStart;
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      // What the caller has not read yet belongs to this scan.
      for (long long last = -1; last != received;) {
        // The loop ends once 300 ms pass without a new byte. Starting last at -1 guarantees at
        // least one such wait.
        last = received;
        usleep(300000);
      }
      std::printf("%-30s %6.2f s a scan, node CPU %5.2f s; %lld new entries shown (%lld bytes)%s\n",
                  s.what, seconds, cpu, static_cast<long long>(lines - linesBefore),
                  static_cast<long long>(received - bytesBefore),
                  node.cycle.core.FileSectionCode == morv::FileResultDone ? "" : "  FAILED");
      std::fflush(stdout);
      if (node.cycle.core.FileSectionCode != morv::FileResultDone || node.gone()) status = 1;
      if (node.gone()) break;
    }
  }
  // Set before the join, or the caller's thread would not leave its loop. The master end is closed
  // only afterwards, because that thread still reads from it.
  done = true;
  caller.join();
  close(master);
  return status;
}
