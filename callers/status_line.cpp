/*
 * Builds the sysop's status row from the node, terminal and caller state and hands it to the
 * console. The flag part is cached in the core state: ShowStatusLine rebuilds it unless ModeWord
 * is 2, and StatusLineText reads only that cached text. Colours are added last, so they do not
 * count toward the widths.
 */
#include "callers/status_line.h"

#include "core/node.h"
#include "platform/console.h"
#include "platform/numbers.h"

namespace morv {

namespace {
constexpr std::size_t kLineWidth = 66;
constexpr const char* kStatusColour = "\x1b[1;36;44m";
constexpr const char* kEraseToEnd = "\x1b[K";
constexpr const char* kColourReset = "\x1b[00;37;40m";
}  // namespace

std::string StatusFlagText(const Node& node) {
  const CoreState& core = node.cycle.core;
  const TerminalState& t = node.cycle.terminal;
  std::string text = "Node " + core.commandLine.NodeText + " " + core.PageMarker + " ";
  if (core.SysopAvailable) text += "AVL ";
  if (core.PageAlertOn) text += "PAGE ";
  if (core.PrinterLogOn) text += "LPT ";
  if (core.SysopNext) text += "SYS ";
  if (t.XoffPending) text += "XOFF ";
  if (t.CtsTrouble) text += "CTS ";
  if (node.cycle.caller.IsNewCaller) text += "NEW ";
  return text + " " + t.CallerSpeedText + " ";
}

std::string StatusLineText(const Node& node) {
  const CoreState& core = node.cycle.core;
  const CallerState& caller = node.cycle.caller;
  const std::string& flags = core.StatusFlagText;
  const std::string level = IntegerText(caller.CallerSecurity);
  const std::string minutes = IntegerText(core.MinutesLeft);
  const long used = static_cast<long>(level.size() + minutes.size() + caller.CallerName.size() +
                                      caller.CityText.size() + flags.size() + 2);
  // With 14 characters of flags, " 10", " 45", a name of 8 and a city of 10, used is 40 and pad
  // 24. Longer fields bring it to 0, not below.
  const long pad = 64 - used < 1 ? 0 : 64 - used;
  std::string line = flags + std::string(static_cast<std::size_t>(pad), ' ') + level + " " +
                     caller.CallerName + " " + caller.CityText + minutes + " ";
  // Cuts before the lock state is added, so long names cannot push that off.
  if (line.size() > kLineWidth) line.resize(kLineWidth);
  return line + " " + core.LockStateText;
}

void ShowStatusLine(Node& node) {
  if (!node.cycle.terminal.LocalDisplayOn) return;
  if (node.cycle.ModeWord != 2) node.cycle.core.StatusFlagText = StatusFlagText(node);
  std::string line = StatusLineText(node);
  if (node.config.LocalScreenAnsi != 0) {
    line = kStatusColour + line + kEraseToEnd + kColourReset + node.cycle.terminal.NormalColor;
  }
  node.platform.console->WriteStatusLine(line);
}

}  // namespace morv
