/*
 * Plays prompts and replies from the fake clock's sleep hook. A Poll collects new output, looks
 * for the front step's prompt from mark_ on and queues its reply, one step at most.
 */
#include "tests/support/scripted_caller.h"

namespace morv {

ScriptedCaller::ScriptedCaller(FakeClock& clock, FakePort& port) : clock_(clock), port_(port) {
  clock_.SetSleepHook([this] { Poll(); });
}

// The hook holds `this`, so it is emptied before the object goes.
ScriptedCaller::~ScriptedCaller() { clock_.SetSleepHook({}); }

ScriptedCaller& ScriptedCaller::Answer(std::string prompt, std::string reply,
                                       std::function<void()> before) {
  script_.push_back(Step{std::move(prompt), std::move(reply), std::move(before)});
  return *this;
}

const std::string& ScriptedCaller::Transcript() {
  transcript_ += port_.TakeOutput();
  return transcript_;
}

std::string ScriptedCaller::Unanswered() const {
  std::string left;
  for (const auto& step : script_) left += "[" + step.prompt + "] ";
  return left;
}

void ScriptedCaller::Poll() {
  Transcript();
  // Unread input means the last reply is still being taken in.
  if (script_.empty() || port_.Pending() > 0) return;
  const std::size_t at = transcript_.find(script_.front().prompt, mark_);
  if (at == std::string::npos) return;
  Step step = std::move(script_.front());
  // The step leaves the script before its function runs, so a Poll entered from there can't play
  // it twice.
  script_.pop_front();
  if (step.before) step.before();
  port_.QueueInput(step.reply + "\r");
  mark_ = transcript_.size();
}

}  // namespace morv
