// DOS wildcards over any pattern and name: a valid 8.3 name matches itself, "*.*" and
// "????????.???" whatever the case; a name that is not 8.3 matches nothing.
#include <cctype>
#include <string>

#include "platform/wildcard.h"
#include "tests/support/fuzz_support.h"

namespace {

std::string Cased(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 128) c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const std::string_view pattern = input.Part();
  const std::string_view name = input.Rest();
  const bool match = morv::MatchDosWildcard(pattern, name);
  const bool valid = morv::IsDosName83(name);
  if (!valid) {
    FUZZ_CHECK(!match);
    return 0;
  }
  FUZZ_CHECK(morv::MatchDosWildcard(name, name));
  FUZZ_CHECK(morv::MatchDosWildcard(Cased(name, false), Cased(name, true)));
  FUZZ_CHECK(morv::MatchDosWildcard("*.*", name));
  FUZZ_CHECK(morv::MatchDosWildcard("????????.???", name));
  FUZZ_CHECK(match == morv::MatchDosWildcard(Cased(pattern, true), Cased(name, false)));
  return 0;
}
