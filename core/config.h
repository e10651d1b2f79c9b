// The node configuration: every position of the node configuration file as a named field.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace morv {

struct NodeConfig {
  std::string UsersFileName;         // 37
  int16_t NewUserSecurity = 0;       // 70
  int16_t SysopSecurity = 0;         // 71
  int16_t HashFieldStart = 0;        // 185
  int16_t HashFieldLength = 0;       // 186
  int16_t IndividualFieldStart = 0;  // 188
  int16_t IndividualFieldLength = 0; // 189
  std::string PortModeSetting;       // 240
  int16_t StrictXon = 0;             // 274
  int16_t RatiosActive = 0;          // 286
  std::string ConfiguredEmphasis;    // 299
  // file helpers
  int16_t UseDosFileCalls = 0;
  // read by the caller terminal (terminal/output, terminal/input)
  int16_t KeyboardTimeout = 0;        // 108
  int16_t DescriptionWidth = 0;       // 148
  int16_t VoiceType = 0;              // 195
  int16_t DosLocalOutput = 0;         // 289
  int16_t LocalScreenAnsi = 0;        // 290
  int16_t FossilInUse = 0;            // 306
  std::string SpinnerCharacters;      // 329
  // Positions read by the lock and error units until the full configuration lands.
  std::string MessagesFileName;  // 33
  std::string CallersLogName;    // 35
  std::string PortName;          // 41
  int16_t NetworkType = 0;       // 64
  int16_t HaltOnDiskFull = 0;    // 258
  // Positions read by the command loop and the section prompts until the full
  // configuration lands.
  int16_t KeepPageCountAtPrompt = 0;          // 18
  std::array<std::string, 7> MenuFiles;       // 19-24: elements 1-6, by section number
  std::string DirExtension;                   // 40
  int16_t AutoMenuSecurity = 0;               // 73
  std::array<int16_t, 61> CommandSecurity{};  // 76-82, 89-106, 109-132, 160-166
  std::string FmsDirectoryName;               // 142
  int16_t LastDownloadPathSecurity = 0;       // 143
  int16_t SectionNameInPrompt = 0;            // 149
  int16_t CommandListInPrompt = 0;            // 150
  std::string HelpFilePrefix;                 // 152
  std::string HelpFileExtension;              // 153
  std::string MainCommandLetters;             // 154
  std::string FileCommandLetters;             // 155
  std::string UtilityCommandLetters;          // 156
  std::string GlobalCommandLetters;           // 157
  std::string SysopCommandLetters;            // 158
  std::string LibraryDrive;                   // 167
  std::string LibraryDirectoryPrefix;         // 168
  std::string LibraryDirExtension;            // 169
  std::string LibraryCommandLetters;          // 177
  int16_t RestrictCommandSearch = 0;          // 196
  std::string CommandScopes;                  // 295
  std::string MacroExtension;                 // 298
};

}  // namespace morv
