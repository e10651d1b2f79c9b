// The node configuration: every position of the node configuration file as a named field,
// and the reader that fills them.
//
// The file is 329 values in a fixed order (texts, integers, one real), separated by commas
// or line ends, followed by the download paths. Which position goes where, with which type
// and under which rule, is one table in config.cpp; nothing else knows the order.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/real.h"

namespace morv {

struct Node;

struct NodeConfig {
  // The positions, in file order. Texts are bytes, integers and flags 16-bit (TRUE -1),
  // the one real single precision. PositionNN are read for their place in the order only.
  std::string ConfigVersion;  // 1
  std::string DownloadDrives;  // 2
  std::string SysopLogonFirstName;  // 3
  std::string SysopLogonLastName;  // 4
  std::string SysopFirstName;  // 5
  std::string SysopLastName;  // 6
  int16_t RingsToAnswer = 0;  // 7
  int16_t SysopHoursFrom = 0;  // 8
  int16_t SysopHoursTo = 0;  // 9
  int16_t SessionMinutes = 0;  // 10
  int16_t Position11 = 0;  // 11 (ignored)
  int16_t Position12 = 0;  // 12 (ignored)
  std::string UploadDirFileName;  // 13
  int16_t Position14 = 0;  // 14 (ignored)
  int16_t BulletinCount = 0;  // 15
  int16_t PromptBellDefault = 0;  // 16
  int16_t Position17 = 0;  // 17 (ignored)
  int16_t KeepPageCountAtPrompt = 0;  // 18
  std::array<std::string, 7> MenuFiles;  // 19-24: elements 1-6, by section number
  std::string ConferenceListFileName;  // 25
  int16_t GraphicsTestWait = 0;  // 26
  int16_t LogonFileStoppable = 0;  // 27
  int16_t ShowTransferCountsAtLogon = 0;  // 28
  int16_t DefaultPageLength = 0;  // 29
  int16_t MessageLinesLimit = 0;  // 30
  int16_t DoorsEnabled = 0;  // 31
  std::string Position32;  // 32 (ignored)
  std::string MessagesFileName;  // 33
  std::string ExtraSystemFileName;  // 34
  std::string CallersLogName;  // 35
  std::string CommentsFileName;  // 36
  std::string UsersFileName;  // 37
  std::string LogonFileName;  // 38
  std::string NewUserFileName;  // 39
  std::string DirExtension;  // 40
  std::string PortName;  // 41
  int16_t OfferNewBulletinsOnly = 0;  // 42
  std::string ModemInitCommand;  // 43
  std::string HardwareHandshake;  // 44
  std::string CallersLogList;  // 45
  int16_t ScreenForeground = 0;  // 46
  int16_t ScreenBackground = 0;  // 47
  int16_t ScreenBorder = 0;  // 48
  std::string ExitBatchReturnLine;  // 49
  std::string ExitBatchFileName;  // 50
  std::string Position51;  // 51 (kept, unused)
  std::string FirstNamePrompt;  // 52
  std::string PrivacyHelpName;  // 53
  std::string LineEditorHelpName;  // 54
  std::string ReaderHelpName;  // 55
  std::string GraphicsHelpFile;  // 56
  std::string BulletinMenuFile;  // 57
  std::string BulletinFilePrefix;  // 58
  std::string Position59;  // 59 (ignored)
  int16_t ListMailYouLeft = 0;  // 60
  int16_t AsciiBasicAsBinary = 0;  // 61
  int16_t ExtendedDescriptionSecurity = 0;  // 62
  int16_t NodeCount = 0;  // 63
  int16_t NetworkType = 0;  // 64
  int16_t ExitAfterCall = 0;  // 65
  int16_t Position66 = 0;  // 66 (ignored)
  int16_t Position67 = 0;  // 67 (ignored)
  std::string InvalidNamesFileName;  // 68
  int16_t MinLogonSecurity = 0;  // 69
  int16_t NewUserSecurity = 0;  // 70
  int16_t SysopSecurity = 0;  // 71
  std::string ProtectedFilesListName;  // 72
  int16_t AutoMenuSecurity = 0;  // 73
  std::string ConfMailList;  // 74
  int16_t MaxViolations = 0;  // 75
  std::array<int16_t, 61> CommandSecurity{};  // 76-82, 89-106, 109-132, 160-166
  std::string PasswordFileName;  // 83
  int16_t PasswordChangeLimit = 0;  // 84
  int16_t TempPasswordSecurity = 0;  // 85
  int16_t OverwriteSecurity = 0;  // 86
  int16_t Position87 = 0;  // 87 (kept, unused)
  int16_t DailyMinutesLimit = 0;  // 88
  int16_t MinNewCallerSpeed = 0;  // 107
  int16_t KeyboardTimeout = 0;  // 108
  Single UploadCreditFactor = 0;  // 133
  int16_t ComputerType = 0;  // 134
  int16_t ShowProfileAtLogon = 0;  // 135
  std::string BoardName;  // 136
  int16_t WaitForRingEnd = 0;  // 137
  int16_t NoticeSeconds = 0;  // 138
  std::string PageBellText;  // 139
  std::string PortSpeedText;  // 140
  int16_t PrinterLogOffAtStart = 0;  // 141
  std::string FmsDirectoryName;  // 142
  int16_t LastDownloadPathSecurity = 0;  // 143
  int16_t FmsDirectoryInUse = 0;  // 144
  std::string DefaultUploadCategory;  // 145
  std::string DirectoryListName;  // 146
  int16_t NewFilesCheckAtLogon = 0;  // 147
  int16_t DescriptionWidth = 0;  // 148
  int16_t SectionNameInPrompt = 0;  // 149
  int16_t CommandListInPrompt = 0;  // 150
  int16_t AskNewCallerPreferences = 0;  // 151
  std::string HelpFilePrefix;  // 152
  std::string HelpFileExtension;  // 153
  std::string MainCommandLetters;  // 154
  std::string FileCommandLetters;  // 155
  std::string UtilityCommandLetters;  // 156
  std::string GlobalCommandLetters;  // 157
  std::string SysopCommandLetters;  // 158
  int16_t WaitMinutes = 0;  // 159
  std::string LibraryDrive;  // 167
  std::string LibraryDirectoryPrefix;  // 168
  std::string LibraryDirExtension;  // 169
  std::string LibraryWorkPath;  // 170
  int16_t LibraryDiskCount = 0;  // 171
  int16_t Position172 = 0;  // 172 (kept, unused)
  int16_t Position173 = 0;  // 173 (kept, unused)
  std::string Position174;  // 174 (kept, unused)
  std::string LibraryArchiverPath;  // 175
  std::string LibraryArchiverCommand;  // 176
  std::string LibraryCommandLetters;  // 177
  std::string UploadDirectoryPrefix;  // 178
  std::string DefaultDirectoryName;  // 179
  std::string QuestionnaireMenuFile;  // 180
  std::string RequiredQuestionnaireName;  // 181
  int16_t NewCallersRegister = 0;  // 182
  int16_t GuestsWhenFull = 0;  // 183
  std::string HashFieldPrompt;  // 184
  int16_t HashFieldStart = 0;  // 185
  int16_t HashFieldLength = 0;  // 186
  std::string IndividualFieldPrompt;  // 187
  int16_t IndividualFieldStart = 0;  // 188
  int16_t IndividualFieldLength = 0;  // 189
  int16_t Position190 = 0;  // 190 (kept, unused)
  int16_t TunesOn = 0;  // 191
  int16_t RegistrationExpiryOn = 0;  // 192
  int16_t ExpiryWarningDays = 0;  // 193
  int16_t RegistrationDays = 0;  // 194
  int16_t VoiceType = 0;  // 195
  int16_t RestrictCommandSearch = 0;  // 196
  int16_t PersonalUploadSecurity = 0;  // 197
  std::string DistributionHelpName;  // 198
  std::string DistributionListDirectory;  // 199
  std::string FileIndexName;  // 200
  std::string FileLocationListName;  // 201
  int16_t ExtendableMessageFile = 0;  // 202
  std::string Position203;  // 203 (kept, unused)
  int16_t RemoteConsoleByCtty = 0;  // 204
  int16_t ConferenceSecurityFloor = 0;  // 205
  int16_t Position206 = 0;  // 206 (kept, unused)
  int16_t Position207 = 0;  // 207 (kept, unused)
  int16_t Position208 = 0;  // 208 (kept, unused)
  int16_t Position209 = 0;  // 209 (ignored)
  int16_t CategoryQuestionSecurity = 0;  // 210
  int16_t ReplyQuotingOff = 0;  // 211
  int16_t EventTime = 0;  // 212
  int16_t ExpiredSecurity = 0;  // 213
  int16_t DtrDropSeconds = 0;  // 214
  int16_t Position215 = 0;  // 215 (kept, unused)
  int16_t LogonDoorSecurity = 0;  // 216
  int16_t DisplayBlockSize = 0;  // 217
  int16_t Position218 = 0;  // 218 (kept, unused)
  int16_t DoorsWithoutModem = 0;  // 219
  std::string DefaultArchiveExtension;  // 220
  int16_t DistributionListsAllowed = 0;  // 221
  int16_t TimeBankMax = 0;  // 222
  std::string FrontEndSetting;  // 223
  std::string AllDirectoriesList;  // 224
  std::string ProtocolDefinitionFileName;  // 225
  std::string UploadCategoryFileName;  // 226
  std::string ExtraUploadDirectory;  // 227
  std::string LastNamePrompt;  // 228
  std::string PersonalUploadPath;  // 229
  std::string PersonalDirectoryName;  // 230
  int16_t PersonalFilesEnabled = 0;  // 231
  int16_t PersonalNameWidth = 0;  // 232
  std::string Position233;  // 233 (kept, unused)
  int16_t QuietPersonalDownloads = 0;  // 234
  int16_t ReceiverOnlyMessageSecurity = 0;  // 235
  int16_t MessageSecurity = 0;  // 236
  int16_t HeaderSecurityLevel = 0;  // 237
  int16_t KeepPortSpeed = 0;  // 238
  std::string MainMenuFile;  // 239
  std::string PortModeSetting;  // 240
  std::string InterimModeOnText;  // 241
  std::string InterimModeOffText;  // 242
  int16_t RestoreSevenBitAfterTransfer = 0;  // 243
  std::string AsciiUploadAckText;  // 244
  std::string AlternateDirExtension;  // 245
  std::string MasterDirectoryName;  // 246
  int16_t Position247 = 0;  // 247 (ignored)
  int16_t DtrDropDelay = 0;  // 248
  int16_t ModemCommandDelay = 0;  // 249
  int16_t UseDosFileCalls = 0;  // 250
  int16_t DownloadPathCount = 0;  // 251
  int16_t Position252 = 0;  // 252 (ignored)
  int16_t UploadAreaIsPath = 0;  // 253
  int16_t Position254 = 0;  // 254 (ignored)
  std::string UploadPath;  // 255
  int16_t MinOldCallerSpeed = 0;  // 256
  int16_t MacroVariableCount = 0;  // 257
  int16_t HaltOnDiskFull = 0;  // 258
  int16_t LogAllEvents = 0;  // 259
  std::string ModemResetCommand;  // 260
  std::string ModemRingCountCommand;  // 261
  std::string ModemAnswerCommand;  // 262
  std::string ModemAfterCallCommand;  // 263
  std::string BatchPrefix;  // 264
  int16_t NoModemDialogue = 0;  // 265
  int16_t CommentsAsMessages = 0;  // 266
  int16_t UartBase = 0;  // 267
  int16_t UartIerPort = 0;  // 268
  int16_t UartLcrPort = 0;  // 269
  int16_t ModemControlPort = 0;  // 270
  int16_t UartLsrPort = 0;  // 271
  int16_t UartMsrPort = 0;  // 272
  int16_t KeepTimeCreditOnNewDay = 0;  // 273
  int16_t StrictXon = 0;  // 274
  int16_t SkipLogonFilesSecurity = 0;  // 275
  std::string RemoteConsoleDevice;  // 276
  std::string PreLogonFile;  // 277
  std::string NewCallerQuestionnaireName;  // 278
  std::string LogoffQuestionnaireName;  // 279
  std::string LogonDoorName;  // 280
  std::string QuestionnaireOptionPrefix;  // 281
  std::string CityPrompt;  // 282
  std::string Position283;  // 283 (ignored)
  std::string Position284;  // 284 (ignored)
  std::string Position285;  // 285 (ignored)
  int16_t RatiosActive = 0;  // 286
  int16_t StackSize = 0;  // 287
  int16_t LogoffQuestionnaireSecurity = 0;  // 288
  int16_t DosLocalOutput = 0;  // 289
  int16_t LocalScreenAnsi = 0;  // 290
  int16_t SysopAutoLogon = 0;  // 291
  int16_t Position292 = 0;  // 292 (ignored)
  int16_t DuplicateEntrySecurity = 0;  // 293
  int16_t ExtendedDescriptionLines = 0;  // 294
  std::string CommandScopes;  // 295
  std::string LogonMailCheckMode;  // 296
  std::string MacroDirectory;  // 297
  std::string MacroExtension;  // 298
  std::string ConfiguredEmphasis;  // 299
  std::string Position300;  // 300 (escapes expanded at start-up, unused)
  std::string ConfiguredColor1;  // 301
  std::string ConfiguredColor2;  // 302
  std::string ConfiguredColor3;  // 303
  std::string ConfiguredColor4;  // 304
  std::string ViolationHelpFile;  // 305
  int16_t FossilInUse = 0;  // 306
  int16_t ConnectTimeout = 0;  // 307
  int16_t Position308 = 0;  // 308 (ignored)
  int16_t SmartTextMarkerCode = 0;  // 309
  int16_t TimeLockFlags = 0;  // 310
  int16_t UploadBufferSize = 0;  // 311
  int16_t KillAnySecurity = 0;  // 312
  std::string DoorDefinitionFileName;  // 313
  std::string SeenByText;  // 314
  std::string AutoPageFileName;  // 315
  std::string StatisticsFileName;  // 316
  std::string TextFileExtension;  // 317
  std::string TextFilePath;  // 318
  std::string ColorConfigFileName;  // 319
  int16_t NewFilesCountLimit = 0;  // 320
  std::string RipHeaderFileName;  // 321
  std::string WildcardSearchFileName;  // 322
  int16_t DescribeBeforeUpload = 0;  // 323
  int16_t ShowAbortHint = 0;  // 324
  int16_t WriteUploaderLine = 0;  // 325
  std::string MessageExportFileName;  // 326
  std::string SysopEndFileName;  // 327
  int16_t AddresseeSearchOff = 0;  // 328
  std::string SpinnerCharacters;  // 329
  // Formed by the reader from the values above at every read.
  // Highlight colours 0-18 of the ColorConfigFile (terminal/colours), empty without it.
  std::array<std::string, 19> ConfiguredHighlight;
  std::vector<std::string> DownloadPaths;  // 1 to DownloadPathCount, stored from index 0;
                                           // the last one is the upload area
  int16_t UploadAreaListed = 0;    // the upload area is also one of the paths before it
  std::string NodeWorkDir;         // UploadPath + "\NODE" + node number + "\"
  std::string MainPasswordFileName;  // position 83 of the last read outside a conference
  // Copies taken at every read, put back when the library section leaves a CD-ROM.
  std::string SavedDirectoryListName;     // 146
  std::string SavedLibraryDrive;          // 167
  std::string SavedLibraryDirectoryPrefix;  // 168
  std::string SavedLibraryDirExtension;   // 169
  std::string SavedFileIndexName;         // 200
  std::string SavedFileLocationListName;  // 201
  std::string SavedMasterDirectoryName;   // 246
  std::string SavedUploadPath;            // 255
  std::string SavedLibraryDirectoryName;  // the library directory file formed after the read
  std::string SavedDirectoryFileName;     // the FMS directory file formed after the read

  bool operator==(const NodeConfig&) const = default;
};

// ErrorCode after a read that failed past the open (the open's own numbers come from the
// file layer: 53 missing, 64 bad name, 76 no such path ...).
constexpr int ConfigTooOld = 1;       // the version text sorts before "17.5"
constexpr int ConfigBadValue = 5;     // a value the node cannot work with (see the rules)
constexpr int ConfigOverflow = 6;     // a number outside the range of its type
constexpr int ConfigNotANumber = 13;  // a text where a number is due
constexpr int ConfigPastEnd = 62;     // the file ends before its last value

enum class ConfigType : uint8_t { Text, Integer, Real };

// What the reader does with a value besides storing it. Every value is read with its type
// whatever the rule, so that the positions after it are found.
enum class ConfigRule : uint8_t {
  Store,
  NodeOnly,        // not taken in a conference: the node's own port, modem, lock and exit
                   // settings stay in force
  Port,            // 41: not taken in a conference, nor when the port is already "COM0"
  NameIfFilePart,  // 35: taken only when its name part (after drive and directory) is not
                   // empty
  IfNotEmpty,      // 225: taken only when not empty
  PasswordFile,    // 83: remembered as the main password file outside a conference; "NONE"
                   // means the remembered one
  PortSpeed,       // 140: in a conference read as a number and not taken
  CommandLetters,  // 154-158, 177: must have the standard length, or the read fails, so
                   // that command numbers (positions in the joined letters) never shift
};

// One position of the file. Exactly one member pointer is set, the one of `type`; for
// MenuFiles and CommandSecurity `element` is the array element.
struct ConfigPosition {
  int16_t number = 0;
  ConfigType type = ConfigType::Text;
  ConfigRule rule = ConfigRule::Store;
  std::string NodeConfig::*text = nullptr;
  int16_t NodeConfig::*integer = nullptr;
  Single NodeConfig::*real = nullptr;
  std::array<std::string, 7> NodeConfig::*textArray = nullptr;
  std::array<int16_t, 61> NodeConfig::*integerArray = nullptr;
  int16_t element = 0;
};

constexpr int NodeConfigPositionCount = 329;
// The 329 positions in file order (entry i is position i + 1).
const std::array<ConfigPosition, NodeConfigPositionCount>& NodeConfigPositions();

// The standard lengths of the six command letter strings (main, file, utility, library,
// global, sysop): 56 letters, one per command number.
constexpr int MainCommandLetterCount = 18;
constexpr int FileCommandLetterCount = 8;
constexpr int UtilityCommandLetterCount = 12;
constexpr int LibraryCommandLetterCount = 7;
constexpr int GlobalCommandLetterCount = 4;
constexpr int SysopCommandLetterCount = 7;

// The open configuration file as the reader sees it: puts the next comma-separated item
// (quotes removed) into `item` and returns 0, or returns the error number of the read
// (62 past the end).
using ConfigItems = std::function<int(std::string& item)>;

// Reads the node configuration file `name` as file 2 (the sequential work file) into
// node.config. `node.cycle.ModeWord` is -62 for the program's first read and 1 otherwise;
// a conference or subboard sets `InConference` / `SubboardFlag` first. The result is in
// `node.cycle.ErrorCode`: 0 read; 1 the version is too old; any other value the file could
// not be opened or a value could not be read. Values read before a failure keep their new
// values.
//
// node.config keeps what earlier reads left (position 57 is kept aside from it, and
// positions 35 and 225 keep it when the file has none): the cycle start resets the node
// configuration before its read, as it resets every other value.
void ReadNodeConfig(Node& node, const std::string& name);

// The read from the values on: steps after the open, with the file's items in `items`.
// `name` becomes `NodeConfigName` when the first 315 values are good.
void ReadNodeConfigValues(Node& node, const std::string& name, const ConfigItems& items);

// The download paths that follow position 329 (or the drive letters of position 2), the
// upload area after them, `UploadAreaListed`, and the upload directory file's full name.
// One step of the work after every read, while the file is still open.
void ReadDownloadPaths(Node& node, const ConfigItems& items);


}  // namespace morv
