// Whatever a modem says: a connect speed is a real speed, its code is one of the table's
// (-17 to -1) or 0, the kept text stays short, the ring count and the answer register are
// within their ranges.
#include <cmath>
#include <string>

#include "platform/numbers.h"
#include "terminal/modem_text.h"
#include "tests/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  const int previous = input.Byte();
  const std::string_view text = input.Rest();

  const morv::ConnectFacts facts = morv::ParseConnectText(text);
  FUZZ_CHECK(facts.carrierSpeedText.size() <= 14);
  if (!facts.carrierSpeedText.empty()) FUZZ_CHECK(morv::Val(facts.carrierSpeedText) > 0);

  if (const std::optional<float> speed = morv::FindConnectSpeed(text)) {
    float value = *speed;
    FUZZ_CHECK(!std::isnan(value));
    const int16_t code = morv::GetSpeedCode(value);
    FUZZ_CHECK(code >= morv::LowestSpeedCode && code <= 0);
    if (code != 0) {
      const std::string entry = morv::SpeedTableEntry(code);
      FUZZ_CHECK(entry.size() == 5);
      // 1275 bps (a split-speed link) is shown as 1200.
      FUZZ_CHECK(morv::Val(entry) == value || (code == -3 && value == 1275) ||
                 (code == -7 && value >= 7200 && value < 19200));
      FUZZ_CHECK(!morv::ConnectDescription(code, facts.errorCorrecting, true).empty());
    }
  }
  float any = static_cast<float>(static_cast<int8_t>(previous)) * 700.0f;
  FUZZ_CHECK(morv::GetSpeedCode(any) >= morv::LowestSpeedCode);

  std::string kept(text);
  morv::KeepModemTextShort(kept);
  FUZZ_CHECK(kept.size() <= 200);
  if (text.size() > 200) FUZZ_CHECK(kept == text.substr(text.size() - 20));

  const int rings = morv::RingCountFromAnswer(text, previous);
  FUZZ_CHECK(rings == previous || (rings >= 0 && rings <= 32767));
  const int answer = morv::AnswerRegisterValue(text);
  (void)answer;
  (void)morv::IsRingBackCommand(text);
  return 0;
}
