// Any command tail: the node number stays a node number (1 to 32766) whose texts are its
// digits, the configuration name keeps what the tail does not replace, and every handed-over
// switch text comes out trimmed.
#include <string>

#include "core/command_line.h"
#include "tests/support/fuzz_support.h"

namespace {

bool Trimmed(const std::string& text) {
  return text.empty() || (text.front() != ' ' && text.back() != ' ');
}

bool Digits(const std::string& text) {
  if (text.empty() || text.size() > 4) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return text[0] != '0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  morv::CommandLineValues values;
  values.NodeConfigName = std::string(input.Part());
  const std::string before = values.NodeConfigName;
  const std::string_view tail = input.Rest();
  morv::ParseCommandLine(tail, values);

  FUZZ_CHECK(values.NodeRecordNumber >= 2 && values.NodeRecordNumber <= 32767);
  FUZZ_CHECK(Digits(values.NodeText));
  FUZZ_CHECK(values.NodeId == values.NodeText);
  FUZZ_CHECK(values.NodeSuffix == (values.NodeText == "1" ? "" : values.NodeText));
  FUZZ_CHECK(values.NodeOwnConfigName == values.NodeConfigName);
  FUZZ_CHECK(values.NodeConfigName == before || values.NodeConfigName.size() <= tail.size() ||
             values.NodeConfigName == "MORV" + values.NodeText + ".DEF");
  for (const std::string* text : {&values.HandedOverMinutesText, &values.HandedOverSpeedText,
                                  &values.HandedOverConnectText, &values.CallerSpeedText}) {
    FUZZ_CHECK(Trimmed(*text));
    FUZZ_CHECK(text->size() <= tail.size() + 16);
  }
  // Parsing again gives the same values: nothing depends on what an earlier parse left.
  morv::CommandLineValues again = values;
  morv::ParseCommandLine(tail, again);
  FUZZ_CHECK(again.NodeRecordNumber == values.NodeRecordNumber);
  FUZZ_CHECK(again.NodeConfigName == values.NodeConfigName);
  FUZZ_CHECK(again.HandedOverConnectText == values.HandedOverConnectText);
  FUZZ_CHECK(again.DebugMode == values.DebugMode && again.LocalWord == values.LocalWord);
  return 0;
}
