/*
 * Lets a caller change how the board talks to their terminal: toggles, text colour, graphics mode,
 * RIP and echo. The menus read a letter through one shared question helper, turn it into an option
 * or mode number by its position in a string, and change the caller and terminal state held in the
 * node. The graphics dialogue reuses the highlighting toggle and the colour question. A lost
 * caller can turn up after any prompt, so gone() is tested again before an answer is acted on.
 */
#include "callers/preferences.h"

#include <cstdlib>
#include <string>

#include "callers/logon_checks.h"
#include "core/command_loop.h"
#include "core/node.h"
#include "core/seams.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/colours.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {

namespace {

constexpr char ColourReset[] = "\x1b[00;37;40m";
constexpr char QuitsHint[] = " ([ENTER] quits)";

// Asks with the caller's TurboKey choice; the answer upper-cased and trimmed ("" when the
// caller typed nothing or is gone).
std::string Ask(Node& node, const std::string& prompt) {
  TerminalState& t = node.cycle.terminal;
  if (node.gone()) return {};
  t.PromptTurboKey = t.CallerTurboKey ? 1 : 0;
  node.cycle.OutputLine = prompt;
  GetNextAnswer(node);
  // An empty answer stands for both a plain Enter and a lost caller, so code that acts on Enter
  // has to test gone() first.
  if (node.gone()) return {};
  return UpperCase(TrimBlanks(CurrentAnswer(node)));
}

std::string OnOff(bool on) { return OffOnText(on); }

// Builds the colour sequence from the stored brightness and colour number: "1" and 31 give
// ESC[1;40;31m, bright red on black.
std::string NormalColourOf(const CallerState& caller) {
  return "\x1b[" + caller.TextBright + ";40;" + std::to_string(caller.TextColorNumber) + "m";
}

// The reset goes out while highlighting is still on. ColorsOff is read again after
// SetHighlightStrings, so the caller's own colour is put in NormalColor only if that call left
// colours on.
void SwitchHighlighting(Node& node) {
  TerminalState& t = node.cycle.terminal;
  if (!t.ColorsOff) SendLineWithEnds(node, ColourReset, 0);
  SetHighlightStrings(node, !t.ColorsOff);
  if (!t.ColorsOff) t.NormalColor = NormalColourOf(node.cycle.caller);
}

}  // namespace

// Repeats until an empty answer, so several options can be changed in one visit; an unknown letter
// just asks again.
void ShowToggleMenu(Node& node) {
  TerminalState& t = node.cycle.terminal;
  for (;;) {
    if (node.gone()) return;
    if (t.WordLimit <= t.WordIndex) {
      node.cycle.OutputLine = "A)utodwnld   B)ullet  C)ase     F)ile   H)ilite";
      PrintMarkedLine(node);
      if (node.gone()) return;
    }
    const std::string answer = Ask(node, "L)ine feeds  N)ulls   T)urboKey X)pert  !)bell");
    if (answer.empty()) return;
    const std::string letters = ToggleLetters;
    const std::size_t at = letters.find(answer[0]);
    if (at == std::string::npos) continue;
    // The position in ToggleLetters plus one is the option number, so the order of the letters
    // must match the cases of ToggleCallerOption: the letter at position 4 gives option 5,
    // highlighting.
    ToggleCallerOption(node, static_cast<int>(at) + 1);
  }
}

// A positive option flips the setting and shows the result, and its negative only shows it: 7
// switches the nulls, -7 reports them. Zero and numbers beyond 10 either way do nothing.
void ToggleCallerOption(Node& node, int option) {
  if (node.gone() || option == 0 || option < -10 || option > 10) return;
  const NodeConfig& config = node.config;
  CallerState& caller = node.cycle.caller;
  TerminalState& t = node.cycle.terminal;
  const bool flip = option > 0;
  switch (std::abs(option)) {
    case 1:
      if (flip) caller.AutoDownloadOn = !caller.AutoDownloadOn;
      SendLine(node, "Autodownload " + OnOff(caller.AutoDownloadOn));
      return;
    case 2:
      if (flip) caller.CheckOldBulletins = !caller.CheckOldBulletins;
      SendLine(node, std::string(caller.CheckOldBulletins ? "Check" : "Skip ") +
                         " old Bulletins in logon");
      return;
    case 3:
      if (flip) {
        // Only switching to capitals is refused, while colour graphics (mode 2) or highlighting is
        // on; going back to mixed case is always allowed. The return comes before the flip, so the
        // setting stays as it was.
        if (!t.UpperCaseOnly && (t.GraphicsMode == 2 || !t.ColorsOff)) {
          SendLine(node, "Graphics & Hilite must be OFF to use UpperCase");
          return;
        }
        t.UpperCaseOnly = !t.UpperCaseOnly;
        SetKeyCheckedOutput(node);
      }
      SendLine(node, std::string("UPPER CASE ") + (t.UpperCaseOnly ? "ONLY" : "and lower"));
      return;
    case 4:
      if (flip) caller.SkipNewFilesCheck = !caller.SkipNewFilesCheck;
      SendLine(node, std::string(caller.SkipNewFilesCheck ? "Skip" : "Check") +
                         " new files in logon");
      return;
    case 5:
      if (config.ConfiguredEmphasis.empty()) {
        SendLine(node, "Highlighting unavailable");
        return;
      }
      if (flip) SwitchHighlighting(node);
      if (node.gone()) return;
      SendLine(node, t.EmphasisColor + "Highlighting" + t.NormalColor + " " + OnOff(!t.ColorsOff));
      // The colour question follows only a flip. It returns at once when the flip has turned
      // colours off.
      if (flip) ChooseTextColour(node);
      return;
    case 6:
      // The local screen needs its line feeds.
      if (flip && !node.cycle.core.LocalSession) {
        t.LineFeedsOn = !t.LineFeedsOn;
        BuildLineEnd(node);
      }
      SendLine(node, "Line Feeds " + OnOff(t.LineFeedsOn));
      return;
    case 7:
      if (flip) {
        t.NullsOn = !t.NullsOn;
        t.NullText = t.NullsOn ? std::string(5, '\0') : std::string();
        // The line end is rebuilt after both the flag and the null text have changed.
        BuildLineEnd(node);
      }
      SendLine(node, "Nulls " + OnOff(t.NullsOn));
      return;
    case 8:
      if (flip) t.CallerTurboKey = !t.CallerTurboKey;
      SendLine(node, "TurboKey " + OnOff(t.CallerTurboKey));
      return;
    case 9:
      if (flip) {
        caller.ExpertMode = !caller.ExpertMode;
        AskMoreYesNo(node, false);
      }
      SendLine(node, caller.ExpertMode ? "Expert" : "Novice");
      return;
    case 10:
      if (flip) caller.PromptBellOn = !caller.PromptBellOn;
      SendLine(node, "Prompt Bell " + OnOff(caller.PromptBellOn));
      return;
    default:
      return;
  }
}

// Goes round after each choice, sending the new colour before the prompt so the caller sees it at
// work; Enter keeps it.
void ChooseTextColour(Node& node) {
  CallerState& caller = node.cycle.caller;
  TerminalState& t = node.cycle.terminal;
  while (!t.ColorsOff && !node.gone()) {
    SendLineWithEnds(node, t.NormalColor, 0);
    const std::string answer =
        Ask(node, std::string("Make text R)ed,G)reen,Y)ellow,B)lue,P)urple,C)yan,W)hite") + QuitsHint);
    if (node.gone()) return;
    if (answer.empty()) {
      t.NormalColor = NormalColourOf(caller);
      return;
    }
    const std::size_t at = std::string("RGYBPCW").find(answer[0]);
    if (at == std::string::npos) continue;
    // The letters stand in the order of the ANSI foreground codes from 31, so R gives 31, B at
    // position 3 gives 34 and W gives 37.
    caller.TextColorNumber = static_cast<int16_t>(31 + at);
    const bool bright = AskYesNo(node, "Make text BRIGHT (Y,[N])", false, true);
    if (node.gone()) return;
    caller.TextBright = bright ? "1" : "0";
    t.NormalColor = NormalColourOf(caller);
  }
}

// True means a mode was chosen and set, even if it equals the old one; false means the caller quit
// or was lost.
bool AskGraphicsMode(Node& node) {
  const NodeConfig& config = node.config;
  TerminalState& t = node.cycle.terminal;
  if (!node.cycle.caller.ExpertMode) ShowFile(node, config.GraphicsHelpFile, DisplayStyle::Stoppable);
  for (;;) {
    if (node.gone()) return false;
    SendLine(node, "GRAPHICS for text files and menus");
    // The mode indexes "NAC" in the prompt, so a value outside 0 to 2 is shown as N.
    const int16_t mode = t.GraphicsMode >= 0 && t.GraphicsMode <= 2 ? t.GraphicsMode : 0;
    const std::string answer =
        Ask(node, std::string("Change from ") + "NAC"[mode] +
                      " to N)one, A)scii-IBM, C)olor-IBM, H)elp" + QuitsHint);
    if (node.gone()) return false;
    if (answer.empty()) {
      SendLine(node, "Unchanged");
      return false;
    }
    // The position is the mode number: N 0, A 1, C 2. H is not in the string and so reaches the
    // help file like any unknown letter.
    const std::size_t at = std::string("NAC").find(answer[0]);
    if (at == std::string::npos) {
      ShowFile(node, config.GraphicsHelpFile, DisplayStyle::Stoppable);
      continue;
    }
    if (at == 1 && !t.EightBitLine) {
      SendLine(node, "Ascii unavailable.  Requires 8 bit");
      continue;
    }
    SetColourStrings(node, static_cast<int16_t>(at));
    return true;
  }
}

void ChangeGraphicsPreferences(Node& node) {
  CallerState& caller = node.cycle.caller;
  TerminalState& t = node.cycle.terminal;
  const bool registering = caller.IsNewCaller || caller.NewCallerLogon;
  bool ripAsked = false;
  if (t.RipEnabled && !registering) {
    ripAsked = true;
    if (AskYesNo(node, "Disable RIP Support (Y, [N])", false, true)) {
      SendLineWithEnds(node, RipResetText, 0);
      t.RipEnabled = false;
      t.GraphicsLetter = "C";
      // Remembers that RIP was turned off here, which is what makes a later visit offer to turn it
      // on again.
      caller.RipSwitchedOff = true;
    }
  } else if (caller.RipSwitchedOff) {
    ripAsked = true;
    if (AskYesNo(node, "Re-enable RIP Support (Y, [N])", false, true)) {
      t.RipEnabled = true;
      t.GraphicsLetter = "R";
      caller.RipSwitchedOff = false;
    }
  }
  if (node.gone()) return;
  // After a RIP question, No or Enter ends the whole dialogue, the colour question included. When
  // no RIP question was asked, the graphics question comes straight away.
  if (ripAsked && !AskYesNo(node, "Change GRAPHICS Defaults (Y, [N])", false, true)) return;
  if (node.gone()) return;
  if (AskGraphicsMode(node)) {
    static const char* const names[] = {"None ", "Ascii", "Color"};
    SendLine(node, std::string("Text Graphics: ") + names[t.GraphicsMode]);
  }
  if (node.gone() || node.config.ConfiguredEmphasis.empty()) return;
  const bool colour = AskYesNo(node, "Do you want colorized prompts ([Y],N)", true, true);
  if (node.gone()) return;
  // Option 5 flips; an answer that keeps the state shows it (and offers the colour) alone.
  if (colour == t.ColorsOff) {
    // The wish equals ColorsOff only when it differs from the present state: colour wanted (true)
    // while ColorsOff is true. The flip asks for the text colour itself.
    ToggleCallerOption(node, 5);
  } else {
    ToggleCallerOption(node, -5);
    if (colour) ChooseTextColour(node);
  }
}

void ChangeEchoSetting(Node& node) {
  CallerState& caller = node.cycle.caller;
  ConfirmEchoSetting(node);
  const std::string intermediate =
      node.config.InterimModeOnText.empty() ? "" : ", I)ntermediate host";
  for (;;) {
    if (node.gone()) return;
    const std::string answer =
        Ask(node, "Change to M)ORV, C)aller's software" + intermediate + QuitsHint);
    if (node.gone() || answer.empty()) return;
    if (std::string("ICM").find(answer[0]) == std::string::npos) continue;
    // Stored before the confirmation, which reads the mode back from IdlePortMode.
    caller.IdlePortMode = std::string(1, answer[0]);
    node.seams->transfers.SwitchPortMode(node);
    ConfirmEchoSetting(node);
    return;
  }
}

// Any mode other than C or I, an empty one included, is reported as MORV.
void ConfirmEchoSetting(Node& node) {
  const std::string& mode = node.cycle.caller.IdlePortMode;
  std::string text = mode == "C"   ? "Please set your communications package"
                     : mode == "I" ? "Intermediate host now set"
                                   : "MORV now set";
  SendLine(node, text + " to echo what you type");
}

}  // namespace morv
