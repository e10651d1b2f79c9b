// Any name typed at the logon's name questions and any invalid-names file: the questions end
// (six tries, or the line drops); an accepted name is upper case, trimmed, at most 31
// characters, first and last of 2 or more; the invalid-names check is the check of its three
// names one by one, and a plain name standing on a line of its own is found.
#include <string>

#include "callers/logon_checks.h"
#include "core/node.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace {

bool Upper(const std::string& word) {
  for (char c : word) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u > 90) return false;
  }
  return word.empty() || (word.front() != ' ' && word.back() != ' ');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  morv::fuzz::FuzzInput input(data, size);
  const uint8_t choices = input.Byte();
  const std::string typed(input.Part());
  const std::string list(input.Rest());

  morv::TerminalFixture f(dir.path());
  morv::Node& node = f.node;
  node.config.InvalidNamesFileName = "BADNAMES";
  node.config.FirstNamePrompt = "first name?";
  node.config.LastNamePrompt = "last name?";
  node.cycle.terminal.PageLength = 0;
  f.port->QueueInput(typed);
  f.port->DropCarrierAt(f.At(30 * 60 * 1000));
  const morv::NameEntryResult result = morv::AskCallerName(node);
  const morv::CallerState& caller = node.cycle.caller;
  std::string first = "ANN";
  std::string last = "LEE";
  if (result == morv::NameEntryResult::Accepted) {
    FUZZ_CHECK(Upper(caller.CallerFirstName) && Upper(caller.CallerLastName));
    FUZZ_CHECK(morv::NameRulesPass(caller.CallerFirstName, caller.CallerLastName));
    FUZZ_CHECK(caller.CallerName.size() <= 31);
    first = caller.CallerFirstName;
    last = caller.CallerLastName;
  } else if (result == morv::NameEntryResult::TriesUsedUp) {
    FUZZ_CHECK(caller.LogonNameTries >= 6);
  }
  const std::string full = morv::JoinCallerName(first, last);

  dir.Write("BADNAMES", list);
  const bool any = morv::IsInvalidName(node, first, last, full);
  FUZZ_CHECK(any == (morv::IsInvalidName(node, first, "", "") ||
                     morv::IsInvalidName(node, "", last, "") ||
                     morv::IsInvalidName(node, "", "", full)));
  FUZZ_CHECK(!morv::IsInvalidName(node, "", "", ""));
  if ((choices & 1) && first.find_first_of(",\"") == std::string::npos) {
    dir.Write("BADNAMES", first + "\r\n" + list);
    FUZZ_CHECK(morv::IsInvalidName(node, first, "", ""));
  }
  return 0;
}
