// A caller who answers the node's prompts over the fake line: each reply is typed (with its
// Enter) once the line has shown the text it waits for. It acts from the fake clock's sleep
// hook, so it types only while the node waits for input, as a person at a terminal does.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "tests/support/fake_clock.h"
#include "tests/support/fake_port.h"

namespace morv {

class ScriptedCaller {
 public:
  ScriptedCaller(FakeClock& clock, FakePort& port);
  ~ScriptedCaller();
  ScriptedCaller(const ScriptedCaller&) = delete;
  ScriptedCaller& operator=(const ScriptedCaller&) = delete;

  // When the line shows `prompt` (after the last reply), type `reply` and Enter; `before`,
  // when given, runs first (another node's doing while this caller reads the prompt).
  ScriptedCaller& Answer(std::string prompt, std::string reply, std::function<void()> before = {});
  // Everything the node sent to the line so far.
  const std::string& Transcript();
  // The prompts not reached yet (empty when the script ran to its end).
  std::string Unanswered() const;

 private:
  void Poll();

  FakeClock& clock_;
  FakePort& port_;
  struct Step {
    std::string prompt;
    std::string reply;
    std::function<void()> before;
  };
  std::deque<Step> script_;
  std::string transcript_;
  std::size_t mark_ = 0;  // where the search for the next prompt starts
};

}  // namespace morv
