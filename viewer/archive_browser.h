// Browsing an archive through the archiver that "glimp.cfg" names for its extension: the
// listing, its numbered member lines, the Dir and Main prompts, and members viewed one
// level deeper (paged, or opened as archives in a sub-directory of their own).
#pragma once

#include <string>
#include <string_view>

#include "platform/child_process.h"
#include "viewer/viewer.h"

namespace morv {

// The sub-directory a nested archive is opened in.
constexpr const char* ViewerNestDirectory = "g$p_view.vue";

// A fresh context: a list file name of its own, the file specification "*.*".
ArchiveContext NewArchiveContext(Viewer& viewer);

// Views a file at a level (1: the file of the command line, whose host path the settings
// hold; deeper: a member extracted into the current directory). Returns 1 to go on, 5 when
// the caller quit, 2-4 when the run must stop, -1 after a failed listing.
int ViewFile(Viewer& viewer, ArchiveContext& context, const std::string& name, int level);
int BrowseArchive(Viewer& viewer, ArchiveContext& context, int level);

// Moves the member lines of the list file (those between the waitfor1 and waitfor2 lines)
// into the list file itself and the context; the member count + 1, or -1.
int CutListing(Viewer& viewer, ArchiveContext& context, const std::string& listFile);
// The name of member line n.
std::string GetEntryName(const ArchiveContext& context, int n);

// Fills a command template (values shell-quoted) and runs it in the current directory.
ChildEnd RunArchiver(Viewer& viewer, const ArchiveContext& context, const std::string& commandTemplate);
// Replaces every occurrence; the search goes on behind each inserted value.
std::string ReplacePlaceholder(std::string text, std::string_view placeholder, std::string_view value);

// 1 when the answer may be used as a name, else sends a line end and returns 0.
int CheckTypedFileName(Viewer& viewer, std::string_view text);
bool IsAllDigits(std::string_view text);
// A regular file of that name in the current directory, not reached through a link.
bool MatchExistingFile(Viewer& viewer, const std::string& name);
// A name of the form GLIMPxxxxxx that no file in the current directory has.
std::string MakeTempName(Viewer& viewer);

// Host path of a name in the current directory (the existing file whatever its case).
std::string CurrentDirectoryPath(Viewer& viewer, const std::string& name);
// The text after the last "\" or "/".
std::string ViewerBaseName(std::string_view name);

}  // namespace morv
