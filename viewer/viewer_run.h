// The viewer's run: its command line, the configuration file, the port, the work directory,
// the time limit, the screen, viewing the file, and the end.
#pragma once

#include <string>
#include <vector>

#include "viewer/viewer.h"

namespace morv {

// The title line every screen of the viewer begins with.
extern const char* const ViewerTitle;

struct SavedDirectory {
  char drive = 'C';
  std::string directory = "\\";
};

SavedDirectory SaveDriveAndDirectory(Viewer& viewer);
void RestoreDriveAndDirectory(Viewer& viewer, const SavedDirectory& saved);

// "glimp.cfg" in the current directory, then in each directory of the PATH text; the plain
// name when none holds it.
std::string FindViewerConfig(Viewer& viewer, const std::string& pathVariable);

// The program: `arguments` without the program's own name. The exit code (always 0).
int RunViewer(Viewer& viewer, const std::vector<std::string>& arguments);

}  // namespace morv
