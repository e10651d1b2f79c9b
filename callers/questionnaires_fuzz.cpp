// Any questionnaire script with any answers: the load keeps its bounds, the run ends (the
// caller's line runs dry and then drops), the level stays within the scripts' highest, and an
// answer file, when written, holds only whole CR LF lines.
#include <algorithm>
#include <string>

#include "callers/questionnaires.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "platform/dos_files.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_port.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t choices = input.Byte();
  const std::string answers(input.Part());
  const std::string chained(input.Part());
  const std::string script(input.Rest());
  dir.Write("ANS", "");
  dir.Write("Q.DEF", script);
  dir.Write("NEXT.DEF", chained);

  // The loader alone, over both scripts: a run that chains from one to the other may leave
  // the level the first gave, up to the higher of their highest levels.
  int16_t highest = -32768;
  for (const char* name : {"Q.DEF", "NEXT.DEF"}) {
    morv::Node node(morv::FakePlatform(dir.path()));
    node.config.MacroVariableCount = static_cast<int16_t>(choices % 40);
    node.cycle.terminal.UpperCaseOnly = (choices & 0x40) != 0;
    FUZZ_CHECK(morv::NodeFiles(node).Open(2, name, morv::FileMode::Input) == 0);
    morv::QuestionnaireScript loaded;
    if (morv::LoadQuestionnaireScript(node, "HEADER", loaded)) {
      highest = std::max(highest, loaded.maxLevel);
      FUZZ_CHECK(loaded.entries.size() >= 2 && loaded.entries.size() <= morv::MaxScriptEntries + 1);
      for (std::size_t i = 2; i < loaded.entries.size(); ++i) {
        if (!loaded.entries[i].empty() && loaded.entries[i][0] == '?') {
          FUZZ_CHECK(i + 1 < loaded.entries.size() && loaded.entries[i + 1] == "!");
        }
      }
    }
  }

  // The whole run, with the answers typed and then the line dropped.
  morv::Node node(morv::FakePlatform(dir.path()));
  auto& clock = static_cast<morv::FakeClock&>(*node.platform.clock);
  auto& port = static_cast<morv::FakePort&>(*node.platform.port);
  node.config.MacroVariableCount = static_cast<int16_t>(choices % 40);
  node.config.KeyboardTimeout = 60;
  node.cycle.ModeWord = 1;
  morv::CallerState& caller = node.cycle.caller;
  caller.CallerName = "FUZZ CALLER";
  caller.CallerSecurity = caller.CallerLogonLevel = static_cast<int16_t>(choices >> 4);
  port.QueueInput(answers);
  port.DropCarrierAt(clock.MonotonicMillis() + 30 * 60 * 1000);
  node.cycle.terminal.WorkFileName = "Q.DEF";
  const int16_t before = caller.CallerSecurity;
  morv::RunQuestionnaireScript(node);
  FUZZ_CHECK(node.cycle.CheckResult == morv::TrueValue || node.cycle.CheckResult == morv::FalseValue);
  if (caller.CallerSecurity != before) FUZZ_CHECK(caller.CallerSecurity <= highest);
  const std::string saved = dir.Read("ANS");
  FUZZ_CHECK(saved.empty() || (saved.size() >= 2 && saved.compare(saved.size() - 2, 2, "\r\n") == 0));
  return 0;
}
