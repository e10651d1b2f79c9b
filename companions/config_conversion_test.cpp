#include "companions/config_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "companions/config_layout.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/text_input.h"
#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// An old text value with a double quote inside once ended its item early in the new file, so
// that every later value stood one position off (a fuzzing finding).
TEST(ConfigConversion, ADoubleQuoteInATextKeepsThePositions) {
  ScratchDir dir;
  DosNames names(dir.path());
  std::string old = "\"17.3C\",A\"B";
  for (int i = 3; i <= 315; ++i) old += ",0";
  dir.Write("OLD.DEF", old + "\r\n");
  FileTable files(&names);
  ASSERT_EQ(files.Open(1, "OLD.DEF", FileMode::Input), 0);
  ConversionData data;
  ASSERT_EQ(ReadOldConfig(files, 1, VersionCount, data), 0);
  files.Close(1);
  int marker = 0;
  ASSERT_EQ(ConvertOldConfig(data, VersionCount, marker), 0);
  NewConfigFile file(files, 2);
  ASSERT_EQ(file.Create(names, "NEW.DEF"), 0);
  ASSERT_EQ(WriteNewConfig(file, data, marker), 0);

  TextInput written(dir.Read("NEW.DEF"));
  std::vector<std::string> items;
  for (std::string item; written.ReadItem(item);) items.push_back(item);
  ASSERT_EQ(items.size(), static_cast<std::size_t>(NewLayoutPositionCount));
  int quoted = 0;
  for (const std::string& item : items) quoted += item == "A'B";
  EXPECT_EQ(quoted, 1);
}

}  // namespace
}  // namespace morv
