#include "tests/support/scripted_caller.h"

namespace morv {

ScriptedCaller::ScriptedCaller(FakeClock& clock, FakePort& port) : clock_(clock), port_(port) {
  clock_.SetSleepHook([this] { Poll(); });
}

ScriptedCaller::~ScriptedCaller() { clock_.SetSleepHook({}); }

ScriptedCaller& ScriptedCaller::Answer(std::string prompt, std::string reply) {
  script_.emplace_back(std::move(prompt), std::move(reply));
  return *this;
}

const std::string& ScriptedCaller::Transcript() {
  transcript_ += port_.TakeOutput();
  return transcript_;
}

std::string ScriptedCaller::Unanswered() const {
  std::string left;
  for (const auto& step : script_) left += "[" + step.first + "] ";
  return left;
}

void ScriptedCaller::Poll() {
  Transcript();
  if (script_.empty() || port_.Pending() > 0) return;
  const std::size_t at = transcript_.find(script_.front().first, mark_);
  if (at == std::string::npos) return;
  port_.QueueInput(script_.front().second + "\r");
  mark_ = transcript_.size();
  script_.pop_front();
}

}  // namespace morv
