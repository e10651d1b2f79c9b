// Any bulletin check file (.FCK) and any last-call date: the check ends; the count it
// reports is the count it returns; the names offered are single words, at most 98, one for
// each new bulletin up to that; a later last call never finds more new bulletins than the
// earliest one (01-01-80) does.
#include <algorithm>
#include <string>
#include <vector>

#include "core/node.h"
#include "terminal/display_files.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/terminal_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  const std::string date(input.Take(input.Byte() % 12));
  morv::TerminalFixture f;
  morv::Node& node = f.node;
  node.config.BulletinFilePrefix = "BULLET";
  node.config.BulletinCount = mode % 8;
  node.cycle.core.NewsFileName = "NEWS.TXT";
  node.cycle.caller.ExpertMode = true;
  node.cycle.terminal.PageLength = 0;
  // 2026-03-04, 2026-03-06 12:00, 2026-03-07 12:00, 1999-12-31.
  const int64_t times[] = {1772582400, 1772798400, 1772884800, 946598400};
  for (int i = 0; i < 4; ++i) {
    const std::string name = i == 3 ? "NEWS.TXT" : "BULLET" + std::to_string(i + 1);
    f.dir.Write(name, "x\r\n");
    f.dir.SetTime(name, times[i]);
  }
  if (mode & 8) f.dir.Write("BULLET.FCK", input.Rest());

  auto check = [&](const std::string& lastCall) {
    node.cycle.core.CheckedBulletinPrefix.clear();
    f.port->TakeOutput();
    std::vector<std::string> names;
    const int count = morv::CheckNewBulletins(node, lastCall, names);
    FUZZ_CHECK(count >= 0);
    FUZZ_CHECK(names.size() == static_cast<std::size_t>(std::min(count, morv::MaxOfferedBulletins)));
    for (const std::string& name : names) {
      FUZZ_CHECK(!name.empty() && name.find(' ') == std::string::npos);
    }
    const std::string out = f.port->TakeOutput();
    const std::string said = count > 0 ? "There Are " + std::to_string(count) + " New" : "There Are NO New";
    FUZZ_CHECK(out.find(said) != std::string::npos);
    return count;
  };
  const int since = check(date);
  const int all = check("01-01-80");
  FUZZ_CHECK(since <= all);
  return 0;
}
