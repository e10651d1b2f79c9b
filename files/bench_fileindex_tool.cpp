// Benchmark of the file index: a sorted index of 200,000 names (18-byte records) and the
// tab file the board's own listpegs makes for it, then look-ups of names present and absent,
// with and without the tab record (records read and microseconds per look-up, each record
// read from the file as the node reads it), and wildcard searches over the index.
//
//   bench-fileindex LISTPEGS [lookups]     (default 20000)

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/node.h"
#include "files/file_index.h"
#include "platform/child_process.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "tests/support/terminal_fixture.h"

namespace {

using namespace morv;

// Also the record count given to LookupFileIndex, so it must agree with the number of records
// written to FIDX.DEF.
constexpr int kRecords = 200000;
const char* const kExtensions[] = {"ZIP", "ARC", "LZH", "TXT", "EXE"};

// Builds 12 characters of name, 4 of number and the line end, 18 bytes in all. The length has to
// equal IndexShortRecord, because Lookups finds records by multiplying.
std::string IndexRecord(const std::string& name) {
  std::string r = name;
  r.resize(12, ' ');
  return r + "   1\r\n";
}

// 200,000 distinct names whose first characters spread over the tab file's alphabet.
std::vector<std::string> MakeNames() {
  const std::string first = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::vector<std::string> names;
  names.reserve(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    char base[16];
    // The pair of first character and quotient differs for every i, which makes the names
    // distinct. For i = 37 it is '1' and 1, and with extension 37 % 5 = 2 the name is
    // 10000001.LZH.
    std::snprintf(base, sizeof base, "%c%07d", first[static_cast<std::size_t>(i) % first.size()],
                  i / static_cast<int>(first.size()));
    names.push_back(std::string(base) + "." + kExtensions[i % 5]);
  }
  // The loop cycles through the first characters, so its names come out unordered and must be
  // sorted for the index.
  std::sort(names.begin(), names.end());
  return names;
}

bool RunListpegs(const std::string& listpegs, const std::string& dir) {
  ChildOptions options;
  options.argv = {listpegs, "/INDEXPOS=1", "/B"};
  options.workingDirectory = dir;
  SystemClock clock;
  // Starts at -1 so that an exit code that was not filled in cannot pass for success.
  int code = -1;
  return RunChild(options, clock, 60000, {}, &code) == ChildEnd::Exited && code == 0;
}

// Time and reads are averages per look-up, while found is the total of the run.
struct Figures {
  double micros = 0;
  double reads = 0;
  int found = 0;
};

Figures Lookups(int fd, const std::vector<std::string>& wanted, const std::string& tab) {
  Figures f;
  std::string text;
  const auto read = [&](int32_t n) {
    std::string r(IndexShortRecord, '\0');
    // Record numbers start at 1, so record 3 begins at byte 36. Each call is a real read, and its
    // cost is part of the time measured.
    const ssize_t got = ::pread(fd, r.data(), r.size(), static_cast<off_t>(n - 1) * IndexShortRecord);
    // A short or failed read hands back only the bytes that arrived, down to an empty record.
    r.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return r;
  };
  long totalReads = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& name : wanted) {
    int reads = 0;
    if (LookupFileIndex(name, kRecords, tab, read, text, &reads) > 0) ++f.found;
    totalReads += reads;
  }
  const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
  // The division is sound because main asks for at least one look-up.
  f.micros = took.count() / static_cast<double>(wanted.size());
  f.reads = static_cast<double>(totalReads) / static_cast<double>(wanted.size());
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench-fileindex LISTPEGS [lookups]\n");
    return 2;
  }
  char* full = ::realpath(argv[1], nullptr);  // the run changes directory
  // Falls back to the argument as given when it cannot be resolved. The text is copied here,
  // before the buffer is freed.
  const std::string listpegs = full ? full : argv[1];
  std::free(full);
  const int lookups = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20000;

  TerminalFixture f;
  ScratchDir dir;
  Node& n = f.node;
  n.platform.names = std::make_unique<DosNames>(dir.path());
  // The assignment above replaced the DosNames object, so the file table must be pointed at the
  // new one before files are opened through it.
  n.files->SetNames(n.platform.names.get());
  n.config.FileIndexName = "C:\\FIDX.DEF";
  n.config.FileLocationListName = "C:\\LIDX.DEF";
  n.config.WildcardSearchFileName = "C:\\WILDCARD.DEF";
  n.cycle.core.NodeWorkPath = "C:\\";
  n.cycle.caller.CallerSecurity = 10;

  const std::vector<std::string> names = MakeNames();
  std::string index;
  index.reserve(static_cast<std::size_t>(kRecords) * IndexShortRecord);
  for (const std::string& name : names) index += IndexRecord(name);
  dir.Write("FIDX.DEF", index);
  std::string location = "C:\\FILES\\";
  location.resize(64, ' ');
  dir.Write("LIDX.DEF", location + "\r\n");
  dir.Write("WILDCARD.DEF", "150,9999\r\n");
  // Has to come after the index is written, since the tab file is made from it in the same
  // directory.
  if (!RunListpegs(listpegs, dir.path())) {
    std::fprintf(stderr, "listpegs failed\n");
    return 1;
  }
  LoadFileIndex(n);
  // Without a full tab record, the runs labelled "with tab file" would not measure what their
  // label says.
  if (!n.cycle.library.FileIndexActive || n.cycle.library.TabRecord.size() != TabRecordBytes) {
    std::fprintf(stderr, "the index or its tab file was not taken\n");
    return 1;
  }

  // The fixed seed picks the same names in each run, so figures can be compared.
  std::mt19937 random(1);
  std::vector<std::string> present, absent;
  for (int i = 0; i < lookups; ++i) {
    const std::string& name = names[random() % names.size()];
    present.push_back(name);
    // DOC is not in kExtensions, so the name is surely absent, yet it shares its base with a real
    // record and the search ends among its neighbours.
    absent.push_back(name.substr(0, name.find('.')) + ".DOC");
  }
  const int fd = ::open((dir.path() + "/FIDX.DEF").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  std::printf("index of %d records (%d bytes each), %d look-ups of each kind\n", kRecords,
              IndexShortRecord, lookups);
  // The name lists are held by reference and must outlive the table; an empty tab stands for a
  // look-up without the tab record.
  const struct {
    const char* what;
    const std::vector<std::string>& wanted;
    std::string tab;
  } runs[] = {{"present, with tab file", present, n.cycle.library.TabRecord},
              {"present, without tab file", present, ""},
              {"absent, with tab file", absent, n.cycle.library.TabRecord},
              {"absent, without tab file", absent, ""}};
  for (const auto& run : runs) {
    const Figures fig = Lookups(fd, run.wanted, run.tab);
    std::printf("%-27s %6.1f records read, %7.2f us per look-up (%d found)\n", run.what, fig.reads,
                fig.micros, fig.found);
  }
  ::close(fd);

  // "*.ZIP" stops at the most matches listed; "*.DOC" matches nothing, so it reads every record.
  for (const char* wanted : {"*.ZIP", "*.DOC"}) {
    for (int round = 0; round < 3; ++round) {
      // Built anew for each round, so nothing the search does to it carries over.
      std::string pattern = wanted;
      const auto start = std::chrono::steady_clock::now();
      const bool matched = SearchWildcardMatches(n, pattern, "");
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      // Empties the output of the search after the clock has stopped, so rounds do not pile up
      // text.
      f.port->TakeOutput();
      std::printf("\"%s\" wildcard search over the index: %.3f s (%s)\n", wanted, took.count(),
                  matched ? "stopped at the most matches listed" : "no match, every record read");
    }
  }
  return 0;
}
