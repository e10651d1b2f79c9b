// Any door definition file, a caller of any level, with and without "defined doors only":
// the door opens, is refused or is missing consistently (the banner, the log line and the
// exit batch together, never with a refusal); a complete record of another door in front
// changes nothing; a record of the door in front decides alone, by its two levels, whatever
// follows. A record that would run a child door (form "S") is only read, never run: its
// command is the sysop's own shell line.
#include <optional>
#include <string>
#include <vector>

#include "core/file_helpers.h"
#include "core/node.h"
#include "core/program_exit.h"
#include "doors/doors.h"
#include "platform/dos_files.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/logoff_fixture.h"

namespace {

constexpr const char* kDoor = "HELLO";
constexpr const char* kProgram = "DOORS\\HELLO.BAT";

struct Outcome {
  bool loaded = false;
  bool tooLow = false;
  bool tooHigh = false;
  bool missing = false;
  std::vector<std::string> exitLines;  // the exit batch after its first line
  bool operator==(const Outcome&) const = default;
};

// JOHN SMITH on node 1 at the given level; the door's program in DOORS\.
struct DoorBoard : morv::LogoffFixture {
  explicit DoorBoard(int16_t level) {
    node.config.SysopSecurity = 100;
    node.config.DoorDefinitionFileName = "DOORS.DEF";
    node.config.BatchPrefix = "";
    node.config.ExitBatchReturnLine = "MORV 1";
    node.config.ExitBatchFileName = "DOOR1.BAT";
    WriteUsers("USERS", 4, {{2, CallerRecord("JOHN SMITH", 20)}});
    LogOn(2);
    node.cycle.caller.CallerSecurity = level;
    dir.MakeDir("DOORS");
    dir.Write("DOORS/HELLO.BAT", "exit 0\n");
  }

  // Whether any record of the door asks for the child form.
  bool ChildRecord() {
    morv::OpenTextForInput(node, "DOORS.DEF", 2);
    bool child = false;
    if (node.cycle.CheckResult == morv::TrueValue) {
      while (std::optional<morv::DoorRecord> record = morv::FindDoorRecord(node, kDoor)) {
        FUZZ_CHECK((*record)[1] == kDoor);
        if ((*record)[4] == "S") child = true;
      }
    }
    morv::NodeFiles(node).Close(2);
    node.cycle.ErrorCode = 0;
    return child;
  }

  Outcome Open(bool definedOnly) {
    Outcome out;
    node.cycle.core.CommandWord = kProgram;
    try {
      morv::OpenDoor(node, definedOnly);
    } catch (const morv::ProgramExit& exit) {
      FUZZ_CHECK(exit.kind == morv::ExitKind::BatchFile);
      const std::string script = dir.Read("DOOR1.BAT");
      for (std::size_t at = script.find('\n'); at != std::string::npos && at + 1 < script.size();) {
        const std::size_t end = script.find('\n', at + 1);
        std::string line = script.substr(at + 1, end - at - 1);
        // The board's own directory differs from run to run.
        for (std::size_t d = line.find(dir.path()); d != std::string::npos; d = line.find(dir.path(), d)) {
          line.replace(d, dir.path().size(), "<board>");
        }
        out.exitLines.push_back(line);
        at = end;
      }
      FUZZ_CHECK(!out.exitLines.empty() && out.exitLines.back() == "MORV 1");
    }
    const std::string said = port->TakeOutput();
    out.loaded = said.find("door loaded at") != std::string::npos;
    out.tooLow = said.find("Too low security to use door HELLO") != std::string::npos;
    out.tooHigh = said.find("Too high security to use Door HELLO") != std::string::npos;
    out.missing = console->text().find("Missing door program") != std::string::npos;
    // Every way is one of four, and each leaves its marks together.
    FUZZ_CHECK(out.loaded + out.tooLow + out.tooHigh + out.missing <= 1);
    FUZZ_CHECK(out.loaded == LogHolds("HELLO door opened at"));
    FUZZ_CHECK(out.loaded == !out.exitLines.empty());
    FUZZ_CHECK(out.missing == LogHolds("Missing door program"));
    if (out.missing || out.tooLow || out.tooHigh) FUZZ_CHECK(said.find("door loaded") == std::string::npos);
    return out;
  }
};

// The outcome of the file for the caller, or nothing when a child door might run.
std::optional<Outcome> Run(const std::string& file, int16_t level, bool definedOnly) {
  DoorBoard board(level);
  board.dir.Write("DOORS.DEF", file);
  if (board.ChildRecord()) return std::nullopt;
  return board.Open(definedOnly);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t mode = input.Byte();
  const int16_t level = static_cast<int8_t>(input.Byte());
  const bool definedOnly = (mode & 1) != 0;
  if ((mode & 2) == 0) {
    const std::string file(input.Rest());
    const std::optional<Outcome> alone = Run(file, level, definedOnly);
    if (!alone) return 0;
    const std::string other = "OTHER,0,,X,DOORS\\HELLO.BAT,N,,0,100,,\r\n";
    const std::optional<Outcome> behind = Run(other + file, level, definedOnly);
    FUZZ_CHECK(behind && *behind == *alone);
    return 0;
  }
  const int16_t lowest = static_cast<int8_t>(input.Byte());
  const int16_t highest = static_cast<int8_t>(input.Byte());
  const std::string first = std::string(kDoor) + "," + std::to_string(lowest) + ",,X," + kProgram + ",N,,0," +
                            std::to_string(highest) + ",,\r\n";
  const std::optional<Outcome> decided = Run(first + std::string(input.Rest()), level, definedOnly);
  if (!decided) return 0;
  FUZZ_CHECK(decided->tooLow == (lowest > level));
  FUZZ_CHECK(decided->tooHigh == (lowest <= level && highest < level));
  FUZZ_CHECK(decided->loaded == (lowest <= level && level <= highest));
  if (decided->loaded) FUZZ_CHECK(decided->exitLines.front().find("HELLO.BAT") != std::string::npos);
  return 0;
}
