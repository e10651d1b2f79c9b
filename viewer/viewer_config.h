// The viewer's command-line options and its configuration file "glimp.cfg": the main keys,
// and the archive format sections chosen by a file's extension.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "viewer/viewer.h"

namespace morv {

// The decimal number at the start of a text (leading blanks and a sign allowed); 0 when
// there is none; kept within 16 bits.
int16_t ParseViewerNumber(std::string_view text);

// The defaults of every setting (DESQview never runs here: direct video stays 1).
void SetViewerDefaults(Viewer& viewer);
int QueryViewerDesqview();

// One option argument: its second character chooses it, case ignored; the value follows.
// `openPort`: the port option opens the caller's line (the second application); false
// when that open failed and the program must end.
bool ApplyViewerOption(Viewer& viewer, std::string_view argument, bool openPort);

// Reads the main keys of the configuration file (a host path); false when it cannot be
// opened. Format sections are skipped.
bool ReadViewerConfig(Viewer& viewer, const std::string& hostPath);

// Fills the context's format keys from the section for the extension and from the lines
// outside sections; true when a section for the extension exists.
bool ReadArchiveFormat(ArchiveContext& context, const std::string& configHostPath,
                       std::string_view extension);

// True when a section named by the text after "format_" serves the extension: their first
// three characters agree, case ignored, a shorter one ending at the same place.
bool FormatSectionMatches(std::string_view sectionName, std::string_view extension);

}  // namespace morv
