// Where the caller-record unit calls into units that are built elsewhere: the protocol
// choice, the colour texts, the echo choice, the port mode and the line end. Each unit fills
// its member when the node is built; an empty member means "that unit is not there", and
// the step is skipped.
#pragma once

#include <cstdint>
#include <functional>

namespace morv {

struct Node;

struct CallerHooks {
  // Checks DefaultProtocol against the protocols on offer (resets it to none when missing).
  std::function<void(Node&)> ValidateProtocol;
  // SetColourStrings: GraphicsMode and the graphics letter for a mode.
  std::function<void(Node&, int16_t mode)> SetColourStrings;
  // SetHighlightStrings: the colour texts emptied or filled for the colour-off flag.
  std::function<void(Node&, bool colorsOff)> SetHighlightStrings;
  // ConfirmEchoSetting: tells the caller who echoes typed characters (IdlePortMode).
  std::function<void(Node&)> ConfirmEchoSetting;
  // SwitchPortMode: the port set for the echo letter IdlePortMode.
  std::function<void(Node&)> SwitchPortMode;
  // BuildLineEnd: LineEndText rebuilt from the line-feed and NUL settings.
  std::function<void(Node&)> BuildLineEnd;
};

}  // namespace morv
