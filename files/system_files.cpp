#include "files/system_files.h"

#include <string>

#include "core/node.h"
#include "platform/text.h"

namespace morv {

namespace {

// The name part and extension, upper case, without drive or directory.
std::string BareName(std::string_view name) {
  const std::size_t slash = name.find_last_of("\\/:");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string bare = UpperCase(TrimBlanks(std::string(name)));
  // "NAME." and "NAME" are one file to DOS.
  if (!bare.empty() && bare.back() == '.') bare.pop_back();
  return bare;
}

std::string Extension(const std::string& bare) {
  const std::size_t dot = bare.find('.');
  return dot == std::string::npos ? "" : bare.substr(dot + 1);
}

}  // namespace

bool SameFileName(std::string_view a, std::string_view b) {
  const std::string left = BareName(a);
  return !left.empty() && left == BareName(b);
}

bool IsSystemFile(Node& node, std::string_view name, bool withExtensions) {
  const std::string bare = BareName(name);
  if (bare.empty()) return false;
  if (withExtensions) {
    const std::string extension = Extension(bare);
    if (extension.size() == 3 && std::string("DEF,MNU,OLD,PUI,BAK,").find(extension + ",") != std::string::npos) {
      return true;
    }
    if (SameFileName(bare, node.cycle.messages.MessageFileName)) return true;
  }
  const NodeConfig& c = node.config;
  const std::string* const names[] = {
      &node.cycle.caller.CurrentUserFileName, &c.CallersLogName,
      &c.CommentsFileName,                    &c.ProtectedFilesListName,
      &c.ExtraSystemFileName,                 &node.cycle.messages.MainMessageFileName,
      &node.cycle.caller.MainUserFileName,    &c.PasswordFileName,
      &c.ExitBatchReturnLine,                 &c.ExitBatchFileName,
      &node.cycle.core.commandLine.NodeConfigName,
  };
  for (const std::string* system : names) {
    if (SameFileName(bare, *system)) return true;
  }
  return false;
}

}  // namespace morv
