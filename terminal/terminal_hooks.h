// Where the caller terminal calls into units that are built elsewhere: the sysop keys and
// status line, the macro interpreter, highlight colours, the callers log, the full carrier
// test, voice and the locked append file. Each unit fills its member when the node is built;
// an empty member means "that unit is not there", and the terminal does the plain thing.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace morv {

struct Node;

struct TerminalHooks {
  // Sysop status line and local keys: reads the local key (KeyPressed first, else the
  // console without waiting) and acts on a sysop key; results in ModeWord. A key that is no
  // sysop key is left in KeyPressed. Returns the number (1-24) of the sysop key it acted on,
  // 0 when none. Empty: local two-byte keys are dropped, other keys are left in KeyPressed.
  std::function<int(Node&)> HandleSysopKey;
  // Redraws the status row (ModeWord 2 on entry: only redraw).
  std::function<void(Node&)> ShowStatusLine;

  // Carrier test with the drop grace and the once-per-call log; ModeWord -1 when gone.
  // Empty: a plain test of the port's carrier.
  std::function<void(Node&)> TestCarrierAndLog;

  // Callers log line of a kind 1-3.
  std::function<void(Node&, const std::string& text, int kind)> WriteCallersLog;

  // Colours the highlight markers of a prompt line in place.
  std::function<void(Node&, std::string& line)> ExpandHighlightMarkers;

  // Voice: speaks a phrase number, or a text with phrase 65.
  std::function<void(Node&, int phrase, const std::string& text)> SpeakPhrase;

  // Macro interpreter, as the line input sees it. RunMacroLines leaves the answer line in
  // OutputLine, or sets MacroPromptVariable with the prompt in OutputLine, or leaves a page
  // pause (MacroTypingPaused / MacroTemplate), or clears MacroRunning.
  std::function<void(Node&)> RunMacroLines;
  // The answer check of a macro; the result in CheckResult (TRUE when accepted).
  std::function<void(Node&)> CheckAnswerInRange;
  // TRUE when the running macro's file is at its end.
  std::function<bool(Node&)> MacroFileAtEnd;
  // Offers an answer word as a macro name; TRUE when a macro started.
  std::function<bool(Node&, const std::string& word)> TryAnswerAsMacro;

  // File layer with the node lock (append lock action 9/10, file 2).
  std::function<bool(Node&, const std::string& name)> OpenAppendLocked;
  std::function<void(Node&)> CloseAppendLocked;
  std::function<bool(Node&, const std::string& name)> OpenFile2ForInput;
  std::function<bool(Node&, std::vector<std::string>& items)> ReadArrayFromFile2;
};

}  // namespace morv
