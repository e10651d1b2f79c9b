// Any file in an archive a caller uploaded, paged to another caller with any answers at the
// viewer's prompts (pages, back, search, hex and text, quit; typed without control keys,
// whose echo is the caller's own): the view ends with one of its
// results, the member is deleted, and the caller's line gets no control byte that the
// viewer's binary test names (1-7, 16-25, 27-30: an escape sequence, a bell, ...; 31, which
// terminals ignore, the hex and chunk views show as it is) from anywhere in the file,
// however late it comes.
#include <string>
#include <vector>

#include "tests/support/fuzz_support.h"
#include "viewer/pager.h"
#include "viewer/viewer_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  morv::ViewerBench bench;
  bench.UseLine();
  bench.viewer.settings.pageLength = 2 + mode % 30;
  bench.viewer.settings.maxBlanks = (mode & 32) ? 2 : 0;
  std::vector<std::string> answers;
  for (std::string_view typed = input.Part(); !typed.empty() && answers.size() < 20;) {
    const std::size_t end = std::min(typed.find('\n'), typed.size());
    // The caller's own keys come back as the echo: only the file's bytes are in question.
    std::string answer;
    for (char c : typed.substr(0, end)) {
      if (static_cast<unsigned char>(c) >= 32) answer += c;
    }
    answers.push_back(answer);
    typed.remove_prefix(std::min(end + 1, typed.size()));
  }
  // A long plain start passes the binary test, which looks at the first 5000 bytes only.
  const std::string file = ((mode & 64) ? std::string(5000, 'a') : std::string()) + std::string(input.Rest());
  bench.dir.Write("MEMBER.TXT", file);
  morv::ArchiveContext context;
  context.archivePath = bench.dir / "MEMBER.TXT";
  context.directView = (mode & 128) ? 1 : 0;
  bench.viewer.startMillis = bench.clock.MonotonicMillis();
  bench.Answers(answers);
  const int result = morv::PageFile(bench.viewer, context, "MEMBER.TXT");
  FUZZ_CHECK(result >= 1 && result <= 5);
  if (!context.directView) FUZZ_CHECK(!bench.dir.Exists("MEMBER.TXT"));
  for (char c : bench.Received()) {
    const unsigned char b = static_cast<unsigned char>(c);
    FUZZ_CHECK(!((b >= 1 && b <= 7) || (b >= 16 && b <= 25) || (b >= 27 && b <= 30)));
  }
  return 0;
}
