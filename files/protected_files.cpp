#include "files/protected_files.h"

#include "core/file_helpers.h"
#include "core/node.h"
#include "core/shared_steps.h"
#include "files/file_index.h"
#include "platform/dos_files.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/output.h"

namespace morv {

bool CheckProtectedFile(Node& node, std::string& actionText, std::string_view fileName,
                        bool* badFormat) {
  FileTable& files = NodeFiles(node);
  const std::string& list = node.config.ProtectedFilesListName;
  if (list.empty() || files.Open(2, list, FileMode::Input) != 0) {
    node.cycle.ErrorCode = 0;
    return true;
  }
  bool allowed = true;
  // Bounded: a list of more entries than any board keeps is read no further.
  for (int entry = 0; entry < 100000; ++entry) {
    std::string items[3];
    int got = 0;
    for (; got < 3; ++got) {
      if (files.ReadItem(2, items[got]) != 0) break;
    }
    if (got == 0) break;  // the end of the list
    if (got < 3 && badFormat != nullptr) *badFormat = true;
    if (!MatchWildcardName(TrimBlanks(items[0]), fileName)) {
      if (got < 3) break;
      continue;
    }
    // The first match decides. An entry cut short protects with what it holds: without
    // a level nobody may have the file, without a password the level alone decides.
    if (got < 2 || Val(items[1]) > node.cycle.caller.CallerSecurity) {
      allowed = false;
      break;
    }
    const std::string password = UpperCase(TrimBlanks(items[2]));
    if (password.empty()) break;
    const std::string own =
        UpperCase(TrimBlanks(node.cycle.caller.UserRecordBuffer.UserRecPassword()));
    if (!own.empty() && own == password) break;
    files.Close(2);
    node.cycle.OutputLine = "Enter a Password for " + node.cycle.terminal.WorkFileName;
    AskLine(node, AskVariant::Password);
    if (node.gone() || node.cycle.core.FileSectionCode > 1) return false;
    std::string answer = UpperCase(TrimBlanks(node.cycle.terminal.TypedLine));
    const std::size_t blank = answer.find(' ');
    if (blank != std::string::npos) answer.resize(blank);
    allowed = !answer.empty() && answer == password;
    node.cycle.terminal.TypedLine.clear();
    break;
  }
  files.Close(2);
  node.cycle.ErrorCode = 0;
  if (!allowed && (actionText == "View ARC" || actionText == "TYPE file")) {
    actionText += " " + node.cycle.terminal.WorkFileName;
    const TerminalState& t = node.cycle.terminal;
    SendLine(node, t.HighlightColor[7] + " Protected File! " + t.NormalColor);
  }
  return allowed;
}

}  // namespace morv
