/*
 * Decides whether a name means one of the board's own files. Both sides are reduced to an
 * upper-case name and extension before they are compared, so a path or other letter case makes no
 * difference. IsSystemFile tests the extension first when asked to, then compares CommandWord with
 * the configured and currently open names through SameFileName. Both results are nonzero, so
 * callers must compare with the constants and not use them as a truth value.
 */
#include "files/system_files.h"

#include <array>

#include "core/node.h"
#include "platform/text.h"
#include "terminal/output.h"

namespace morv {

namespace {

// Name and extension of a DOS name, without drive or directory, upper case.
std::string BareUpper(std::string_view name) {
  const std::size_t cut = name.find_last_of("\\/:");
  std::string bare(cut == std::string_view::npos ? name : name.substr(cut + 1));
  while (!bare.empty() && bare.back() == ' ') bare.pop_back();
  while (!bare.empty() && bare.front() == ' ') bare.erase(0, 1);
  return UpperAscii(bare);
}

}  // namespace

int SameFileName(std::string_view name, std::string_view systemName) {
  const std::string a = BareUpper(name);
  const std::string b = BareUpper(systemName);
  // Unset names are empty; without this an empty command word would match them.
  if (a.empty() || b.empty()) return NotSystemFile;
  return a == b ? IsASystemFile : NotSystemFile;
}

int IsSystemFile(Node& node, bool withExtensions) {
  const std::string name = BareUpper(node.cycle.core.CommandWord);
  if (withExtensions) {
    const std::size_t dot = name.find('.');
    // The length test keeps a shorter extension such as "EF" from matching the tail of "DEF,".
    if (dot != std::string::npos && name.size() - dot - 1 == 3) {
      const std::string ext = name.substr(dot + 1);
      if (std::string("DEF,MNU,OLD,PUI,BAK,").find(ext + ",") != std::string::npos)
        return IsASystemFile;
    }
  }
  const NodeConfig& c = node.config;
  std::vector<std::string> names = {
      node.cycle.caller.CurrentUserFileName, c.CallersLogName, c.CommentsFileName,
      c.ProtectedFilesListName, c.ExtraSystemFileName, node.cycle.messages.MainMessageFileName,
      c.MessagesFileName, c.UsersFileName, c.MainPasswordFileName, c.PasswordFileName,
      c.ExitBatchReturnLine, c.ExitBatchFileName, node.cycle.core.ConfigFileOpenName};
  if (withExtensions) names.push_back(node.cycle.messages.MessageFileName);
  for (const std::string& system : names) {
    if (SameFileName(name, system) == IsASystemFile) return IsASystemFile;
  }
  return NotSystemFile;
}

}  // namespace morv
