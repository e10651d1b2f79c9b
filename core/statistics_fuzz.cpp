// Any statistics file: what is parsed, written out and parsed again is the same, and the
// text written is six lines.
#include <string>

#include "core/callers_log.h"
#include "tests/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view content(reinterpret_cast<const char*>(data), size);
  const morv::Statistics parsed = morv::ParseStatistics(content);
  const std::string text = morv::StatisticsText(parsed);
  std::size_t lines = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2)) {
    ++lines;
  }
  FUZZ_CHECK(text.size() >= 12 && text.compare(text.size() - 2, 2, "\r\n") == 0);
  const morv::Statistics again = morv::ParseStatistics(text);
  FUZZ_CHECK(again.sinceDate == parsed.sinceDate);
  FUZZ_CHECK(again.sinceTime == parsed.sinceTime);
  FUZZ_CHECK(again.uploads == parsed.uploads);
  FUZZ_CHECK(again.newCallers == parsed.newCallers);
  FUZZ_CHECK(again.calls == parsed.calls);
  FUZZ_CHECK(again.sysopMessages == parsed.sysopMessages);
  // The date and time lines hold no line end, so the text is exactly six lines.
  if (parsed.sinceDate.find('\r') == std::string::npos &&
      parsed.sinceTime.find('\r') == std::string::npos) {
    FUZZ_CHECK(lines == 6);
  }
  return 0;
}
