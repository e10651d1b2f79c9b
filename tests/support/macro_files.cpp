/*
 * Gives a node its macro settings and writes macro files where it looks for them.
 */
#include "tests/support/macro_files.h"

#include "core/node.h"
#include "tests/support/scratch_dir.h"

namespace morv {

void UseMacros(Node& node) {
  node.config.MacroDirectory = "C:\\";
  node.config.MacroExtension = ".MCR";
  node.config.MacroVariableCount = 30;
  node.cycle.core.SmartTextMarker = "{";
}

void WriteMacro(const ScratchDir& dir, const std::string& name,
                const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  // "MENU" is written as MENU.MCR, while "MENU.TXT" keeps its name; the extension must match
  // UseMacros.
  dir.Write(name.find('.') == std::string::npos ? name + ".MCR" : name, text);
}

}  // namespace morv
