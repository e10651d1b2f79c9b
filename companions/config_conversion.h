// The work of the configuration converter between its questions and its last message:
// reading an old node configuration in the order of its layout, filling what the old layout
// lacks (the conversion cascade), and writing the 17.4 layout with its adjustments.
//
// Each step reports a BASIC error number (0 = none) and the marker of the step that failed;
// the converter chooses its message by the marker.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "companions/config_layout.h"
#include "platform/real.h"

namespace morv {

class DosNames;
class FileTable;

// Markers of the steps.
constexpr int MarkerOpenInput = 1000;
constexpr int MarkerRead = 1010;
constexpr int MarkerConvert = 1020;
constexpr int MarkerStep1 = 2000;  // step n is 2000 + 100 * (n - 1) for steps 1 to 8
constexpr int MarkerStep9 = 2750;
constexpr int MarkerOpenOutput = 3000;
constexpr int MarkerWriteFirst = 4000;  // line n is written under 4000 + 50 * (n - 1)
constexpr int MarkerWritePaths = 4900;
constexpr int MarkerWriteLast = 5000;   // closing and putting the file in place

constexpr int ErrOverflow = 6;  // a 16-bit integer or a single real out of range

// One position's value; the layout's type says which member counts.
struct ConfigValue {
  std::string text;
  Double number = 0;  // a 16-bit integer or a single real
};

struct ConversionData {
  std::array<ConfigValue, NewLayoutPositionCount + 1> p{};  // positions 1-315
  std::vector<std::string> downloadPaths;                   // 1 to P251 (when 1-99)
  int16_t oldSpeedFlag = 0;  // layouts before 16.1A
  int16_t oldLocalAnsi = 0;  // layouts before 16.1A: becomes position 290
  std::string DrivePrefix;   // position 33 up to and including its first colon
};

// Reads the values of the layout of `versionIndex` from the open input file `number`, then
// the download paths; 0 or the error number (62 when the file ends early, 6 for a number out
// of range).
int ReadOldConfig(FileTable& files, int number, int versionIndex, ConversionData& data);

// Sets DrivePrefix and runs the cascade from the step of `versionIndex` on. 0, or the error
// number with `marker` at the failing step.
int ConvertOldConfig(ConversionData& data, int versionIndex, int& marker);

// One line (1-14) of the 17.4 layout with the write adjustments, CR LF at the end; 0 or the
// error number.
int FormatNewConfigLine(const ConversionData& data, int line, std::string& text);

// The output file. Written under a temporary name beside it and put in place only when
// complete, so that a failure leaves a file of the output's name as it was (it may be the
// only copy of the old configuration).
class NewConfigFile {
 public:
  NewConfigFile(FileTable& files, int number) : files_(files), number_(number) {}
  ~NewConfigFile();
  NewConfigFile(const NewConfigFile&) = delete;
  NewConfigFile& operator=(const NewConfigFile&) = delete;

  int Create(const DosNames& names, std::string_view dosName);
  int Write(std::string_view bytes);
  // Closes the file and puts it in place of the output.
  int Commit();

 private:
  void Abandon();

  FileTable& files_;
  int number_;
  std::string target_;     // host path of the output
  std::string temporary_;  // host path written to, empty when writing to a device
  bool open_ = false;
};

// Writes the 14 lines and the download paths; 0 or the error number with `marker` at the
// failing step.
int WriteNewConfig(NewConfigFile& file, const ConversionData& data, int& marker);

}  // namespace morv
