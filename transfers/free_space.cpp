/*
 * Measures the space left on a host file system and passes it on as text. ReportUploadFreeSpace
 * fills FreeSpaceText, going by drive letter or by the named file's directory, and FreeSpaceBytes
 * turns such a text back into a number. The text is cleared first, so a failed measurement leaves
 * it empty.
 */
#include "transfers/free_space.h"

#include <sys/statvfs.h>

#include <string>

#include "core/file_helpers.h"
#include "core/node.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/output.h"

namespace morv {

namespace {

bool FreeBytesAt(const std::string& hostPath, uint64_t& bytes) {
  struct statvfs fs {};
  if (::statvfs(hostPath.c_str(), &fs) != 0) return false;
  // f_bavail counts units of f_frsize, with f_bsize used when that is zero: 1000 units of 4096
  // give 4096000 bytes.
  const uint64_t unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
  bytes = static_cast<uint64_t>(fs.f_bavail) * unit;
  return true;
}

std::string DirectoryOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  // "FOO" gives ".", "/a/b" gives "/a". "/FOO" is a case of its own, since cutting at 0 would
  // leave an empty path.
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : hostPath.substr(0, slash);
}

bool SameName(const std::string& a, const std::string& b) {
  return !a.empty() && UpperCase(TrimBlanks(a)) == UpperCase(TrimBlanks(b));
}

}  // namespace

Double FreeSpaceBytes(const std::string& text) { return Val(TrimBlanks(text)); }

void ReportUploadFreeSpace(Node& node) {
  TransferState& x = node.cycle.library.transfer;
  const std::string name = node.cycle.core.CommandWord;
  DosNames& names = NodeNames(node);
  x.FreeSpaceText.clear();
  uint64_t bytes = 0;
  if (node.config.UseDosFileCalls != 0) {
    const char letter = name.size() >= 2 && name[1] == ':' ? static_cast<char>(UpperCase(name.substr(0, 1))[0])
                                                           : names.CurrentDrive();
    if (names.DriveMapped(letter) && FreeBytesAt(names.CurrentHostDirectory(letter), bytes)) {
      x.FreeSpaceText = " " + std::to_string(bytes) + " bytes free";
    }
    return;
  }
  if (!FileExists(node, name)) {
    if (SameName(name, node.config.CommentsFileName) || SameName(name, node.cycle.core.FreeSpaceFile)) {
      // Opening for output and closing at once leaves an empty file. The error is cleared because
      // the measurement goes on either way.
      OpenFileForOutput(node, name);
      NodeFiles(node).Close(2);
      node.cycle.ErrorCode = 0;
    } else if (SameName(name, node.config.UploadDirFileName)) {
      SendLine(node, "Upload directory missing.  Tell SysOp");
    }
  }
  ResolvedName resolved = names.Resolve(name);
  if (resolved.ok() && !resolved.isDevice() && FreeBytesAt(DirectoryOf(resolved.hostPath), bytes)) {
    x.FreeSpaceText = " " + std::to_string(bytes) + " Bytes free";
  }
  if (!node.gone()) node.cycle.ModeWord = 1;
  RedrawStatusLine(node);
}

}  // namespace morv
