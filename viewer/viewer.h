// Glimp, the file viewer a caller runs as a door: its settings, the context of one archive
// level, and the one context of a run that every viewer procedure is handed.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/port.h"

namespace morv {

// A setting that neither an option nor the configuration file gave.
constexpr int16_t ViewerUnset = -1;

struct ViewerSettings {
  int16_t pageLength = 23;
  int16_t timeLimit = ViewerUnset;  // minutes, 0 = none
  int16_t maxTime = 0;              // minutes, 0 = none
  int16_t idleLimit = ViewerUnset;  // seconds, 0 = none
  int16_t maxLine = ViewerUnset;    // lines shown per file, 0 = no limit
  int16_t maxBlanks = 0;            // consecutive blank lines shown, 0 = no limit
  int16_t listingWidth = 79;        // the configured width minus 1
  int16_t nested = 32000;           // archive levels below the first
  int16_t directVideo = 1;          // kept for the configuration file; the screen is a terminal
  int16_t fossil = 0;               // not 0: the line is standard input and output
  int16_t portNumber = 0;           // the "-p" option: 0 local, 1 to n a COM port
  std::string workDir = "g$p_view.vue";
  std::string configFile = "glimp.cfg";  // host path once found
  std::string fileArgument;              // the first argument as given
  std::string filePath;                  // its host path
};

// ViewerSessionState: the run goes on while it is Running.
enum : int16_t {
  ViewerRunning = 1,
  ViewerCarrierLost = 2,
  ViewerTimeUp = 3,
  ViewerIdleUp = 4,
};

// Results of viewing a file or browsing an archive besides the states 1-4.
constexpr int ViewerQuit = 5;
constexpr int ViewerListFailed = -1;

enum class PromptMode { None = 0, Dir = 1, Main = 2, List = 3 };

// One archive level: its format section and its listing.
struct ArchiveContext {
  std::string waitfor1;
  std::string waitfor2;
  std::string listFile;      // name of the listing in the current directory
  std::string archivePath;   // host path of the archive or member viewed ("%file%")
  std::string fileSpec;      // "*.*", a wildcard answer or the member to extract ("%filespec%")
  std::string listTemplate;
  std::string header1;       // with a line end added
  std::string header2;
  std::string unpackTemplate;
  int16_t offset1 = 0;
  int16_t offset2 = 0;
  int16_t offset3 = 0;
  int16_t swap = 0;
  int16_t directView = 0;    // 1: the file of the command line is paged itself
  std::vector<std::string> listing;  // the member lines of the cut listing, line ends kept
};

struct Viewer {
  ViewerSettings settings;

  // The machine: clock, the local screen, DOS names (the current directory lives there).
  Clock* clock = nullptr;
  Console* console = nullptr;
  DosNames* names = nullptr;
  // Messages shown before the screen is set up (standard error in the program).
  std::ostream* localOut = nullptr;

  // The caller's line; none for port 0. `openLine` opens COMn (or, with "fossil", the
  // line handed over as standard input and output); nullptr when it cannot.
  std::unique_ptr<Port> port;
  std::function<std::unique_ptr<Port>(int number, bool fossil)> openLine;
  // Sets up the local screen once the port is chosen (the line on standard input and
  // output leaves the screen to standard error's terminal); tests leave it empty.
  std::function<void(Viewer&)> openScreen;

  // Run state.
  int16_t state = ViewerRunning;
  PromptMode promptMode = PromptMode::None;
  int16_t nestingLevel = 1;
  int64_t startMillis = 0;
  int64_t lastStatusSecond = -1;
  int64_t bytesShown = 0;
  int64_t fileLength = 0;
  bool lineLost = false;      // a send stalled past its bound: the caller counts as gone
  int column = 1;             // the caller's cursor column as our own output left it
  int pendingByte = -1;       // a received byte taken while waiting
  std::string pendingLocalKey;

  // Archivers may write files of this size at most.
  int64_t archiverFileLimit = 64ll * 1024 * 1024;
};

}  // namespace morv
