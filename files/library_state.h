// File-section state of one call cycle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct LibraryState {
  // Set at every configuration read (core/config)
  bool CdRomActive = false;          // the LIBR section works on a CD-ROM disk list
  std::string DirectoryFileName;     // the FMS directory file (formed after the read)
  std::string LibraryDirectoryName;  // the library directory file (formed after the read)

  // Set by the error handler by line (core/error_handler); owned by the upload unit.
  bool UploadAbandoned = false;

  // Set at node set-up (core/startup): a library drive is configured. Without one, every
  // library letter stands for a letter of an earlier section.
  bool LibraryAvailable = false;

  // Read by the command loop until the file section lands.
  std::string MarkedFiles;  // the caller's marked names, each followed by a CR
};

}  // namespace morv
