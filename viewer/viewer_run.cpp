/*
 * Runs the viewer from its arguments to the goodbye text, keeping everything it learns in the
 * Viewer's settings. It finds the file and the configuration, applies the options once before and
 * once after reading the configuration, enters the work directory, works out the time limit and
 * hands over to ViewFile. Until the screen is set up, messages go to the local screen through
 * ShowViewerLocal; after that text goes through SendViewerText. Once the drive and directory are
 * saved, both ways out restore them and close the port.
 */
#include "viewer/viewer_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <sstream>

#include "viewer/archive_browser.h"
#include "viewer/viewer_config.h"
#include "viewer/viewer_port.h"

namespace morv {

const char* const ViewerTitle = "Glimp 1.21 - the file and archive viewer door of MORV-PC";

namespace {

// The one %s takes ViewerTitle. RunViewer formats this into 1024 bytes with snprintf, which cuts a
// longer text short.
const char* const kSyntax =
    "\n"
    "%s\n"
    "\n"
    "Syntax: GLIMP [file] [options]\n"
    "\n"
    "        - [file] is the file you wish to view\n"
    "\n"
    "        - [options] is/are one/some of the many options which\n"
    "          are fully documented in the Glimp documentation.\n"
    "\n";

// stat follows symbolic links, so a link to a regular file counts, while a directory or a device
// does not.
bool IsRegularFile(const std::string& hostPath) {
  struct stat st {};
  return !hostPath.empty() && stat(hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A name on the command line or in an option: a host path when it begins with "/", else a
// DOS name through the drive map. "" when no regular file has that name.
std::string ExistingFile(Viewer& v, const std::string& name) {
  if (name.empty()) return {};
  if (name[0] == '/') return IsRegularFile(name) ? name : std::string();
  ResolvedName found = v.names->Resolve(name, DosNames::Purpose::Existing);
  if (!found.ok() || !found.exists || found.isDevice() || !IsRegularFile(found.hostPath)) return {};
  return found.hostPath;
}

std::string WithTitle(const std::string& message) { return std::string(ViewerTitle) + "\n" + message; }

}  // namespace

// The drive is saved too, because a work directory such as "D:NODE1" changes it.
SavedDirectory SaveDriveAndDirectory(Viewer& viewer) {
  SavedDirectory saved;
  saved.drive = viewer.names->CurrentDrive();
  saved.directory = viewer.names->CurrentDirectory();
  return saved;
}

void RestoreDriveAndDirectory(Viewer& viewer, const SavedDirectory& saved) {
  viewer.names->SetCurrentDrive(saved.drive);
  viewer.names->ChangeDirectory(std::string(1, saved.drive) + ":" + saved.directory);
}

std::string FindViewerConfig(Viewer& viewer, const std::string& pathVariable) {
  const std::string name = "glimp.cfg";
  std::string here = ExistingFile(viewer, name);
  if (!here.empty()) return here;
  std::stringstream dirs(pathVariable);
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    if (dir.empty() || dir[0] != '/') continue;  // only whole host paths: never "." by accident
    // The host's file system compares this name as written, while the lookup in the current
    // directory goes through the DOS name map and also finds "GLIMP.CFG".
    std::string candidate = dir + "/" + name;
    if (IsRegularFile(candidate)) return candidate;
  }
  return name;
}

int RunViewer(Viewer& viewer, const std::vector<std::string>& arguments) {
  Viewer& v = viewer;
  ViewerSettings& s = v.settings;
  ArchiveContext top = NewArchiveContext(v);

  // A first argument with "/" that is no file is taken for an option, which cannot stand first. An
  // empty one passes here and ends at the "cannot find" message below.
  if (arguments.empty() || (!arguments[0].empty() && arguments[0][0] == '/' && !IsRegularFile(arguments[0]))) {
    char text[1024];
    std::snprintf(text, sizeof text, kSyntax, ViewerTitle);
    ShowViewerLocal(v, text);
    return 0;
  }
  s.fileArgument = arguments[0];
  // Resolved now, because a relative name would mean another file once the work directory is
  // entered.
  const std::string filePath = ExistingFile(v, s.fileArgument);
  if (filePath.empty()) {
    ShowViewerLocal(v, WithTitle("Error, cannot find " + s.fileArgument + ".\n"));
    return 0;
  }

  const char* path = getenv("PATH");
  const std::string foundConfig = FindViewerConfig(v, path ? path : "");
  SetViewerDefaults(v);
  s.configFile = foundConfig;
  // This first pass lets "-o" name another configuration file before one is read. Its results are
  // ignored; the second pass reports failures.
  for (std::size_t i = 1; i < arguments.size(); ++i) ApplyViewerOption(v, arguments[i], false);

  const std::string configName = s.configFile;
  const std::string configPath = configName == foundConfig && configName[0] == '/' ? configName : ExistingFile(v, configName);
  if (configPath.empty() || !ReadViewerConfig(v, configPath)) {
    ShowViewerLocal(v, "\nCannot find config file: " + configName + ".\n");
    return 0;
  }
  s.configFile = configPath;

  // Applied again so that options win over the configuration file. A line may already be open when
  // an option fails, so it is closed before leaving.
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    if (!ApplyViewerOption(v, arguments[i], true)) {
      CloseViewerPort(v);
      return 0;
    }
  }
  s.configFile = configPath;  // "-o" applied again names the same file
  if (s.idleLimit == ViewerUnset) s.idleLimit = 0;
  if (s.maxLine == ViewerUnset) s.maxLine = 0;
  s.filePath = filePath;

  const SavedDirectory saved = SaveDriveAndDirectory(v);
  std::string workDir = s.workDir;
  // "D:NODE1" becomes drive D and "NODE1". A bare "D:" leaves an empty name, which counts as not
  // entered.
  if (workDir.size() >= 2 && std::isalpha(static_cast<unsigned char>(workDir[0])) && workDir[1] == ':') {
    v.names->SetCurrentDrive(workDir[0]);
    workDir.erase(0, 2);
  }
  ResolvedName made = v.names->Resolve(workDir, DosNames::Purpose::Create);
  // The result is not needed: an existing directory makes mkdir fail, and ChangeDirectory decides.
  // mkdir creates the last level only.
  if (made.ok() && !made.isDevice() && !made.hostPath.empty()) mkdir(made.hostPath.c_str(), 0755);
  const bool entered = !workDir.empty() && v.names->ChangeDirectory(workDir) == ErrNone;

  // A maxTime of 0 sets no cap. With 30, an option of 45 becomes 30, 20 stays 20, and 0 stays 0
  // because 30 is not below it.
  if (s.maxTime != 0 && (s.timeLimit == ViewerUnset || s.maxTime < s.timeLimit)) {
    s.timeLimit = s.maxTime;
  } else if (s.timeLimit == ViewerUnset) {
    s.timeLimit = 0;
  }

  if (!entered) {
    ShowViewerLocal(v, WithTitle("Error changing to directory - " + workDir + "!  Exiting immediately!\n"));
    RestoreDriveAndDirectory(v, saved);
    CloseViewerPort(v);
    return 0;
  }

  if (v.openScreen) v.openScreen(v);
  if (v.console) v.console->Clear();
  // The time starts here, so the setup above costs the caller nothing. Elapsed seconds are never
  // -1, so that value matches no second already drawn.
  v.startMillis = v.clock->MonotonicMillis();
  v.lastStatusSecond = -1;
  SendViewerText(v, std::string("\n") + ViewerTitle + "\n");

  ViewFile(v, top, s.fileArgument, 1);

  RestoreDriveAndDirectory(v, saved);
  SendViewerText(v, "\nThanks for using Glimp!\n");
  if (v.console) v.console->WriteStatusLine("");
  CloseViewerPort(v);
  return 0;
}

}  // namespace morv
