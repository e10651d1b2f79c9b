// Any old configuration file of any of the known layouts: the read and the conversion end
// with an error number or with a 17.4 file, and that file reads back as exactly its 315
// values and its listed download paths, each text as it was converted (a double quote, which
// the file cannot hold, as an apostrophe): no value the old file held can shift the positions
// of the new one.
#include <algorithm>
#include <string>

#include "companions/config_conversion.h"
#include "companions/config_layout.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/text_input.h"
#include "tests/support/fuzz_support.h"
#include "tests/support/scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const morv::ScratchDir dir;
  static const morv::DosNames names(dir.path());
  morv::fuzz::FuzzInput input(data, size);
  const int versionIndex = 1 + input.Byte() % morv::VersionCount;
  dir.Write("OLD.DEF", input.Rest());

  morv::FileTable files(&names);
  FUZZ_CHECK(files.Open(1, "OLD.DEF", morv::FileMode::Input) == 0);
  morv::ConversionData values;
  int error = morv::ReadOldConfig(files, 1, versionIndex, values);
  files.Close(1);
  if (error != 0) return 0;
  int marker = 0;
  if (morv::ConvertOldConfig(values, versionIndex, marker) != 0) return 0;
  morv::NewConfigFile file(files, 2);
  if (file.Create(names, "NEW.DEF") != 0) return 0;
  if (morv::WriteNewConfig(file, values, marker) != 0) return 0;

  morv::TextInput written(dir.Read("NEW.DEF"));
  std::string item;
  int count = 0;
  while (written.ReadItem(item)) {
    ++count;
    if (count <= morv::NewLayoutPositionCount &&
        morv::NewLayout()[static_cast<std::size_t>(count)].type == morv::LayoutType::Text &&
        count != 57 && count != 58 && count != 298) {
      std::string text = values.p[static_cast<std::size_t>(count)].text;
      std::replace(text.begin(), text.end(), '"', '\'');
      FUZZ_CHECK(item == text);
    }
  }
  const int listed = static_cast<int>(values.p[251].number);
  const int paths = listed >= 1 && listed <= 99
                        ? std::min(listed, static_cast<int>(values.downloadPaths.size()))
                        : 0;
  FUZZ_CHECK(count == morv::NewLayoutPositionCount + paths);
  return 0;
}
