/*
 * Loads a node's configuration, a fixed sequence of 329 positions, through a table that pairs each
 * position with a member of NodeConfig, a type and a storing rule. ReadNodeConfig opens the file
 * and passes an item source to ReadNodeConfigValues, which pulls the positions in three runs and
 * checks version and bounds between the second and third. The source only moves forward, so the
 * runs must stay in order without gaps, and StartupAfterConfig takes over the same source after
 * position 329. ReadDownloadPaths draws on such a source too and builds the search list. Failures
 * are reported in node.cycle.ErrorCode.
 */
#include "core/config.h"

#include <cfloat>

#include "core/file_helpers.h"
#include "core/node.h"
#include "core/startup.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "terminal/colours.h"

namespace morv {
namespace {

using C = NodeConfig;
using Rule = ConfigRule;

// The builders below fill in one pointer to member each, and ApplyValue finds the target by
// looking at the type and then at which pointer is set. The rule matters for plain text and
// integer fields; the other builders take none.
constexpr ConfigPosition Text(int number, std::string C::*field, Rule rule = Rule::Store) {
  ConfigPosition p;
  p.number = static_cast<int16_t>(number);
  p.type = ConfigType::Text;
  p.rule = rule;
  p.text = field;
  return p;
}

constexpr ConfigPosition Integer(int number, int16_t C::*field, Rule rule = Rule::Store) {
  ConfigPosition p;
  p.number = static_cast<int16_t>(number);
  p.type = ConfigType::Integer;
  p.rule = rule;
  p.integer = field;
  return p;
}

constexpr ConfigPosition Real(int number, Single C::*field) {
  ConfigPosition p;
  p.number = static_cast<int16_t>(number);
  p.type = ConfigType::Real;
  p.real = field;
  return p;
}

// The element is used as the array index unchanged, so positions 19 to 24 fill MenuFiles[1] to
// MenuFiles[6] and element 0 is not touched by the table.
constexpr ConfigPosition Menu(int number, int element) {
  ConfigPosition p;
  p.number = static_cast<int16_t>(number);
  p.type = ConfigType::Text;
  p.textArray = &C::MenuFiles;
  p.element = static_cast<int16_t>(element);
  return p;
}

// Command numbers do not follow file order: positions 76 to 82 hold commands 50 to 56, 89 to 106
// hold 1 to 18, 109 to 128 hold 19 to 38, 129 to 132 hold 46 to 49, and 160 to 166 hold 39 to 45.
// The explicit second argument keeps that mapping, so it cannot be computed from the position.
constexpr ConfigPosition Security(int number, int commandNumber) {
  ConfigPosition p;
  p.number = static_cast<int16_t>(number);
  p.type = ConfigType::Integer;
  p.integerArray = &C::CommandSecurity;
  p.element = static_cast<int16_t>(commandNumber);
  return p;
}

// Every position of the file, in file order.
const std::array<ConfigPosition, NodeConfigPositionCount> Positions = {{
    Text(1, &C::ConfigVersion), Text(2, &C::DownloadDrives), Text(3, &C::SysopLogonFirstName),
    Text(4, &C::SysopLogonLastName), Text(5, &C::SysopFirstName), Text(6, &C::SysopLastName),
    Integer(7, &C::RingsToAnswer), Integer(8, &C::SysopHoursFrom), Integer(9, &C::SysopHoursTo),
    Integer(10, &C::SessionMinutes), Integer(11, &C::Position11), Integer(12, &C::Position12),
    Text(13, &C::UploadDirFileName), Integer(14, &C::Position14), Integer(15, &C::BulletinCount),
    Integer(16, &C::PromptBellDefault), Integer(17, &C::Position17),
    Integer(18, &C::KeepPageCountAtPrompt), Menu(19, 1), Menu(20, 2), Menu(21, 3), Menu(22, 4),
    Menu(23, 5), Menu(24, 6), Text(25, &C::ConferenceListFileName),
    Integer(26, &C::GraphicsTestWait), Integer(27, &C::LogonFileStoppable),
    Integer(28, &C::ShowTransferCountsAtLogon), Integer(29, &C::DefaultPageLength),
    Integer(30, &C::MessageLinesLimit), Integer(31, &C::DoorsEnabled), Text(32, &C::Position32),
    Text(33, &C::MessagesFileName), Text(34, &C::ExtraSystemFileName),
    Text(35, &C::CallersLogName, Rule::NameIfFilePart), Text(36, &C::CommentsFileName),
    Text(37, &C::UsersFileName), Text(38, &C::LogonFileName), Text(39, &C::NewUserFileName),
    Text(40, &C::DirExtension), Text(41, &C::PortName, Rule::Port),
    Integer(42, &C::OfferNewBulletinsOnly), Text(43, &C::ModemInitCommand),
    Text(44, &C::HardwareHandshake), Text(45, &C::CallersLogList),
    Integer(46, &C::ScreenForeground), Integer(47, &C::ScreenBackground),
    Integer(48, &C::ScreenBorder), Text(49, &C::ExitBatchReturnLine, Rule::NodeOnly),
    Text(50, &C::ExitBatchFileName, Rule::NodeOnly), Text(51, &C::Position51),
    Text(52, &C::FirstNamePrompt), Text(53, &C::PrivacyHelpName),
    Text(54, &C::LineEditorHelpName), Text(55, &C::ReaderHelpName),
    Text(56, &C::GraphicsHelpFile), Text(57, &C::BulletinMenuFile),
    Text(58, &C::BulletinFilePrefix), Text(59, &C::Position59), Integer(60, &C::ListMailYouLeft),
    Integer(61, &C::AsciiBasicAsBinary), Integer(62, &C::ExtendedDescriptionSecurity),
    Integer(63, &C::NodeCount), Integer(64, &C::NetworkType, Rule::NodeOnly),
    Integer(65, &C::ExitAfterCall, Rule::NodeOnly), Integer(66, &C::Position66),
    Integer(67, &C::Position67), Text(68, &C::InvalidNamesFileName),
    Integer(69, &C::MinLogonSecurity), Integer(70, &C::NewUserSecurity),
    Integer(71, &C::SysopSecurity), Text(72, &C::ProtectedFilesListName),
    Integer(73, &C::AutoMenuSecurity), Text(74, &C::ConfMailList), Integer(75, &C::MaxViolations),
    Security(76, 50), Security(77, 51), Security(78, 52), Security(79, 53), Security(80, 54),
    Security(81, 55), Security(82, 56), Text(83, &C::PasswordFileName, Rule::PasswordFile),
    Integer(84, &C::PasswordChangeLimit), Integer(85, &C::TempPasswordSecurity),
    Integer(86, &C::OverwriteSecurity), Integer(87, &C::Position87),
    Integer(88, &C::DailyMinutesLimit), Security(89, 1), Security(90, 2), Security(91, 3),
    Security(92, 4), Security(93, 5), Security(94, 6), Security(95, 7), Security(96, 8),
    Security(97, 9), Security(98, 10), Security(99, 11), Security(100, 12), Security(101, 13),
    Security(102, 14), Security(103, 15), Security(104, 16), Security(105, 17), Security(106, 18),
    Integer(107, &C::MinNewCallerSpeed), Integer(108, &C::KeyboardTimeout), Security(109, 19),
    Security(110, 20), Security(111, 21), Security(112, 22), Security(113, 23), Security(114, 24),
    Security(115, 25), Security(116, 26), Security(117, 27), Security(118, 28), Security(119, 29),
    Security(120, 30), Security(121, 31), Security(122, 32), Security(123, 33), Security(124, 34),
    Security(125, 35), Security(126, 36), Security(127, 37), Security(128, 38), Security(129, 46),
    Security(130, 47), Security(131, 48), Security(132, 49), Real(133, &C::UploadCreditFactor),
    Integer(134, &C::ComputerType), Integer(135, &C::ShowProfileAtLogon),
    Text(136, &C::BoardName), Integer(137, &C::WaitForRingEnd), Integer(138, &C::NoticeSeconds),
    Text(139, &C::PageBellText), Text(140, &C::PortSpeedText, Rule::PortSpeed),
    Integer(141, &C::PrinterLogOffAtStart), Text(142, &C::FmsDirectoryName),
    Integer(143, &C::LastDownloadPathSecurity), Integer(144, &C::FmsDirectoryInUse),
    Text(145, &C::DefaultUploadCategory), Text(146, &C::DirectoryListName),
    Integer(147, &C::NewFilesCheckAtLogon), Integer(148, &C::DescriptionWidth),
    Integer(149, &C::SectionNameInPrompt), Integer(150, &C::CommandListInPrompt),
    Integer(151, &C::AskNewCallerPreferences), Text(152, &C::HelpFilePrefix),
    Text(153, &C::HelpFileExtension), Text(154, &C::MainCommandLetters, Rule::CommandLetters),
    Text(155, &C::FileCommandLetters, Rule::CommandLetters),
    Text(156, &C::UtilityCommandLetters, Rule::CommandLetters),
    Text(157, &C::GlobalCommandLetters, Rule::CommandLetters),
    Text(158, &C::SysopCommandLetters, Rule::CommandLetters), Integer(159, &C::WaitMinutes),
    Security(160, 39), Security(161, 40), Security(162, 41), Security(163, 42), Security(164, 43),
    Security(165, 44), Security(166, 45), Text(167, &C::LibraryDrive),
    Text(168, &C::LibraryDirectoryPrefix), Text(169, &C::LibraryDirExtension),
    Text(170, &C::LibraryWorkPath), Integer(171, &C::LibraryDiskCount),
    Integer(172, &C::Position172), Integer(173, &C::Position173), Text(174, &C::Position174),
    Text(175, &C::LibraryArchiverPath), Text(176, &C::LibraryArchiverCommand),
    Text(177, &C::LibraryCommandLetters, Rule::CommandLetters),
    Text(178, &C::UploadDirectoryPrefix), Text(179, &C::DefaultDirectoryName),
    Text(180, &C::QuestionnaireMenuFile), Text(181, &C::RequiredQuestionnaireName),
    Integer(182, &C::NewCallersRegister), Integer(183, &C::GuestsWhenFull),
    Text(184, &C::HashFieldPrompt), Integer(185, &C::HashFieldStart),
    Integer(186, &C::HashFieldLength), Text(187, &C::IndividualFieldPrompt),
    Integer(188, &C::IndividualFieldStart), Integer(189, &C::IndividualFieldLength),
    Integer(190, &C::Position190), Integer(191, &C::TunesOn),
    Integer(192, &C::RegistrationExpiryOn), Integer(193, &C::ExpiryWarningDays),
    Integer(194, &C::RegistrationDays), Integer(195, &C::VoiceType),
    Integer(196, &C::RestrictCommandSearch), Integer(197, &C::PersonalUploadSecurity),
    Text(198, &C::DistributionHelpName), Text(199, &C::DistributionListDirectory),
    Text(200, &C::FileIndexName), Text(201, &C::FileLocationListName),
    Integer(202, &C::ExtendableMessageFile), Text(203, &C::Position203),
    Integer(204, &C::RemoteConsoleByCtty), Integer(205, &C::ConferenceSecurityFloor),
    Integer(206, &C::Position206), Integer(207, &C::Position207), Integer(208, &C::Position208),
    Integer(209, &C::Position209), Integer(210, &C::CategoryQuestionSecurity),
    Integer(211, &C::ReplyQuotingOff), Integer(212, &C::EventTime),
    Integer(213, &C::ExpiredSecurity), Integer(214, &C::DtrDropSeconds),
    Integer(215, &C::Position215), Integer(216, &C::LogonDoorSecurity),
    Integer(217, &C::DisplayBlockSize), Integer(218, &C::Position218),
    Integer(219, &C::DoorsWithoutModem), Text(220, &C::DefaultArchiveExtension),
    Integer(221, &C::DistributionListsAllowed), Integer(222, &C::TimeBankMax),
    Text(223, &C::FrontEndSetting), Text(224, &C::AllDirectoriesList),
    Text(225, &C::ProtocolDefinitionFileName, Rule::IfNotEmpty),
    Text(226, &C::UploadCategoryFileName), Text(227, &C::ExtraUploadDirectory),
    Text(228, &C::LastNamePrompt), Text(229, &C::PersonalUploadPath),
    Text(230, &C::PersonalDirectoryName), Integer(231, &C::PersonalFilesEnabled),
    Integer(232, &C::PersonalNameWidth), Text(233, &C::Position233),
    Integer(234, &C::QuietPersonalDownloads), Integer(235, &C::ReceiverOnlyMessageSecurity),
    Integer(236, &C::MessageSecurity), Integer(237, &C::HeaderSecurityLevel),
    Integer(238, &C::KeepPortSpeed, Rule::NodeOnly), Text(239, &C::MainMenuFile),
    Text(240, &C::PortModeSetting, Rule::NodeOnly),
    Text(241, &C::InterimModeOnText, Rule::NodeOnly),
    Text(242, &C::InterimModeOffText, Rule::NodeOnly),
    Integer(243, &C::RestoreSevenBitAfterTransfer), Text(244, &C::AsciiUploadAckText),
    Text(245, &C::AlternateDirExtension), Text(246, &C::MasterDirectoryName),
    Integer(247, &C::Position247, Rule::NodeOnly), Integer(248, &C::DtrDropDelay, Rule::NodeOnly),
    Integer(249, &C::ModemCommandDelay, Rule::NodeOnly), Integer(250, &C::UseDosFileCalls),
    Integer(251, &C::DownloadPathCount), Integer(252, &C::Position252),
    Integer(253, &C::UploadAreaIsPath), Integer(254, &C::Position254), Text(255, &C::UploadPath),
    Integer(256, &C::MinOldCallerSpeed), Integer(257, &C::MacroVariableCount),
    Integer(258, &C::HaltOnDiskFull), Integer(259, &C::LogAllEvents),
    Text(260, &C::ModemResetCommand, Rule::NodeOnly),
    Text(261, &C::ModemRingCountCommand, Rule::NodeOnly),
    Text(262, &C::ModemAnswerCommand, Rule::NodeOnly),
    Text(263, &C::ModemAfterCallCommand, Rule::NodeOnly), Text(264, &C::BatchPrefix),
    Integer(265, &C::NoModemDialogue), Integer(266, &C::CommentsAsMessages),
    Integer(267, &C::UartBase, Rule::NodeOnly), Integer(268, &C::UartIerPort, Rule::NodeOnly),
    Integer(269, &C::UartLcrPort, Rule::NodeOnly),
    Integer(270, &C::ModemControlPort, Rule::NodeOnly),
    Integer(271, &C::UartLsrPort, Rule::NodeOnly), Integer(272, &C::UartMsrPort, Rule::NodeOnly),
    Integer(273, &C::KeepTimeCreditOnNewDay), Integer(274, &C::StrictXon),
    Integer(275, &C::SkipLogonFilesSecurity), Text(276, &C::RemoteConsoleDevice),
    Text(277, &C::PreLogonFile), Text(278, &C::NewCallerQuestionnaireName),
    Text(279, &C::LogoffQuestionnaireName), Text(280, &C::LogonDoorName),
    Text(281, &C::QuestionnaireOptionPrefix), Text(282, &C::CityPrompt),
    Text(283, &C::Position283), Text(284, &C::Position284), Text(285, &C::Position285),
    Integer(286, &C::RatiosActive), Integer(287, &C::StackSize),
    Integer(288, &C::LogoffQuestionnaireSecurity), Integer(289, &C::DosLocalOutput),
    Integer(290, &C::LocalScreenAnsi), Integer(291, &C::SysopAutoLogon),
    Integer(292, &C::Position292), Integer(293, &C::DuplicateEntrySecurity),
    Integer(294, &C::ExtendedDescriptionLines), Text(295, &C::CommandScopes),
    Text(296, &C::LogonMailCheckMode), Text(297, &C::MacroDirectory),
    Text(298, &C::MacroExtension), Text(299, &C::ConfiguredEmphasis), Text(300, &C::Position300),
    Text(301, &C::ConfiguredColor1), Text(302, &C::ConfiguredColor2),
    Text(303, &C::ConfiguredColor3), Text(304, &C::ConfiguredColor4),
    Text(305, &C::ViolationHelpFile), Integer(306, &C::FossilInUse, Rule::NodeOnly),
    Integer(307, &C::ConnectTimeout), Integer(308, &C::Position308),
    Integer(309, &C::SmartTextMarkerCode), Integer(310, &C::TimeLockFlags),
    Integer(311, &C::UploadBufferSize), Integer(312, &C::KillAnySecurity),
    Text(313, &C::DoorDefinitionFileName), Text(314, &C::SeenByText),
    Text(315, &C::AutoPageFileName), Text(316, &C::StatisticsFileName),
    Text(317, &C::TextFileExtension), Text(318, &C::TextFilePath),
    Text(319, &C::ColorConfigFileName), Integer(320, &C::NewFilesCountLimit),
    Text(321, &C::RipHeaderFileName), Text(322, &C::WildcardSearchFileName),
    Integer(323, &C::DescribeBeforeUpload), Integer(324, &C::ShowAbortHint),
    Integer(325, &C::WriteUploaderLine), Text(326, &C::MessageExportFileName),
    Text(327, &C::SysopEndFileName), Integer(328, &C::AddresseeSearchOff),
    Text(329, &C::SpinnerCharacters),
}};

// The standard length of a command letter string, by its position.
int StandardLetterCount(int position) {
  // These are the six positions that carry Rule::CommandLetters. A new position with that rule
  // needs a case here as well.
  switch (position) {
    case 154: return MainCommandLetterCount;
    case 155: return FileCommandLetterCount;
    case 156: return UtilityCommandLetterCount;
    case 157: return GlobalCommandLetterCount;
    case 158: return SysopCommandLetterCount;
    case 177: return LibraryCommandLetterCount;
  }
  // No string has this length, so a letter position without a case above is refused whatever it
  // holds.
  return -1;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number as the file holds it: blanks, an optional sign, digits with an optional point
// and exponent (E or D), blanks. An empty item is 0, as a missing number always was.
// Anything else is a text where a number is due.
bool ParseNumber(const std::string& item, Double& value) {
  // The scan only checks the shape and finds the limits of the number; Val does the conversion at
  // the end. The value is written only when the result is true.
  size_t i = 0, n = item.size();
  while (i < n && item[i] == ' ') ++i;
  // Taken before the sign is skipped, so that the sign is part of the text handed to Val.
  size_t start = i;
  if (i < n && (item[i] == '+' || item[i] == '-')) ++i;
  // Counts digits on both sides of the point together, so "5." and ".5" both pass while a lone "."
  // does not.
  size_t digits = 0;
  while (i < n && IsDigit(item[i])) ++i, ++digits;
  if (i < n && item[i] == '.') {
    ++i;
    while (i < n && IsDigit(item[i])) ++i, ++digits;
  }
  const bool exponent =
      i < n && (item[i] == 'E' || item[i] == 'e' || item[i] == 'D' || item[i] == 'd');
  // An exponent needs digits before it. For "E5" this block is skipped, the scan stands still at
  // the E, and the test for leftover characters refuses the item.
  if (digits > 0 && exponent) {
    ++i;
    if (i < n && (item[i] == '+' || item[i] == '-')) ++i;
    size_t exponentDigits = 0;
    while (i < n && IsDigit(item[i])) ++i, ++exponentDigits;
    // "1E" and "1E+" end here: a started exponent must have at least one digit.
    if (exponentDigits == 0) return false;
  }
  // Remembers where the number stops before the trailing blanks are passed over.
  size_t end = i;
  while (i < n && item[i] == ' ') ++i;
  // Something other than blanks follows the number. "12 3" stops at the 3 and is refused rather
  // than read as 12 or 123.
  if (i != n) return false;
  if (end == start) {  // nothing but blanks
    value = 0;
    return true;
  }
  // Catches a sign or point standing alone, such as "-" or "+.", which moved the end past the
  // start without giving a digit.
  if (digits == 0) return false;
  // For " 12 " start is 1 and end is 3, so Val receives just "12".
  value = Val(item.substr(start, end - start));
  return true;
}

// The value as a single-precision real; false when it does not fit.
bool FitsSingle(Double value) { return IsFinite(value) && Fabs(value) <= Double(Single(FLT_MAX)); }

// Applies one value; 0 or the error number.
int ApplyValue(Node& node, const ConfigPosition& p, const std::string& item) {
  // Stores one item by its table row. A failed check returns before the row's field is changed, so
  // the field keeps its former value.
  NodeConfig& c = node.config;
  const bool inConference = node.cycle.messages.InConference != 0;
  // False only while a conference's configuration is being read and the position belongs to the
  // node, such as port or modem settings. The conference then inherits what the node already has.
  const bool taken = !(inConference && (p.rule == Rule::NodeOnly || p.rule == Rule::Port));

  if (p.type == ConfigType::Integer) {
    Double value = 0;
    // Parsing and the range check come before the test of taken. A malformed number in a
    // conference file is therefore an error even at a position whose value would be dropped.
    if (!ParseNumber(item, value)) return ConfigNotANumber;
    bool overflow = false;
    int16_t number = ToInt16(value, &overflow);
    if (overflow) return ConfigOverflow;
    if (!taken) return 0;
    // Menu and Security rows set an array pointer instead of a plain one, so it has to be tested
    // first; the plain pointer is not filled in for those rows.
    if (p.integerArray) {
      (c.*p.integerArray)[p.element] = number;
    } else {
      c.*p.integer = number;
    }
    return 0;
  }

  if (p.type == ConfigType::Real) {
    Double value = 0;
    if (!ParseNumber(item, value)) return ConfigNotANumber;
    // Tested while the value is still a Double, so the narrowing below only sees finite values
    // within the range of a Single.
    if (!FitsSingle(value)) return ConfigOverflow;
    c.*p.real = static_cast<Single>(value);
    return 0;
  }

  if (p.textArray) {
    (c.*p.textArray)[p.element] = item;
    return 0;
  }
  std::string& field = c.*p.text;
  // Text is stored as it stands, without trimming; the rules differ only in when an item is
  // accepted and what replaces it.
  switch (p.rule) {
    case Rule::Store:
      field = item;
      break;
    case Rule::NodeOnly:
      if (taken) field = item;
      break;
    case Rule::Port:
      // "COM0" came from the command line (LOCAL): the node stays local.
      if (taken && field != "COM0") field = item;
      break;
    case Rule::NameIfFilePart:
      // An item that is empty or names only a directory has no file part, and the log name already
      // in the field stays.
      if (!DosFileNamePart(item).empty()) field = item;
      break;
    case Rule::IfNotEmpty:
      // An empty item leaves the earlier name in place instead of erasing it.
      if (!item.empty()) field = item;
      break;
    case Rule::PasswordFile:
      // The main read records its own password file first, and conference reads leave that record
      // alone. A conference whose item is exactly "NONE" then gets the main file's name, even if
      // another conference with its own password file was read in between.
      if (!inConference) c.MainPasswordFileName = item;
      field = item == "NONE" ? c.MainPasswordFileName : item;
      break;
    case Rule::PortSpeed:
      // In a conference the item must still be a valid number in range, but it is then dropped and
      // the node's speed text stays. Outside a conference the text is stored as written.
      if (inConference) {
        Double value = 0;
        if (!ParseNumber(item, value)) return ConfigNotANumber;
        if (!FitsSingle(value)) return ConfigOverflow;
      } else {
        field = item;
      }
      break;
    case Rule::CommandLetters:
      // The length must match exactly. A string one letter short or long stops the whole read, and
      // the previous letters remain.
      if (static_cast<int>(item.size()) != StandardLetterCount(p.number)) return ConfigBadValue;
      field = item;
      break;
  }
  return 0;
}

// Reads positions first to last. At the first failure the error is left in ErrorCode and
// nothing more is read.
std::string ReadErrorText(int error) {
  // ConfigBadValue has no case here, so a command letter string of the wrong length is reported by
  // its number through the default.
  switch (error) {
    case ConfigNotANumber: return "text where a number is due";
    case ConfigOverflow: return "number out of range";
    case ConfigPastEnd: return "the file ends here";
    default: return "error " + std::to_string(error);
  }
}

// Values are applied one at a time, so after a failure at position n the positions before it
// already hold the new values. Nothing is rolled back, and the source stays just behind the item
// that failed.
bool ReadPositions(Node& node, const ConfigItems& items, int first, int last) {
  for (int number = first; number <= last; ++number) {
    std::string item;
    int error = items(item);
    // The row for position n sits at index n - 1. Rows must therefore stay in file order with no
    // number left out, or every later item would land in the wrong field.
    if (error == 0) error = ApplyValue(node, Positions[number - 1], item);
    if (error != 0) {
      node.cycle.ErrorCode = error;
      // Quotes the item as read, giving for example: Position 7 "abc": text where a number is due.
      node.cycle.core.ConfigErrorText = "Position " + std::to_string(number) + " \"" + item +
                                        "\": " + ReadErrorText(error);
      return false;
    }
  }
  return true;
}

// Values the board cannot work with, whatever the file says: a key field outside the user
// record (or of no length, which makes every name match), a keyboard time-out of no time,
// a start-up notice that holds the node for hours. The bound is the last value taken.
struct ValueBound {
  // Used only in the error text; the value itself is reached through the member pointer, so both
  // must name the same setting.
  int position;
  int16_t NodeConfig::*field;
  // Both limits are inclusive. They are ints so that they compare directly with the widened field
  // value.
  int lowest;
  int highest;
};
constexpr int UserRecordBytes = 128;
// Ten minutes.
constexpr int MaxNoticeSeconds = 600;
// The -32768 at position 138 is the smallest int16_t, so that row has no real lower limit, and
// CheckValueBounds words its message accordingly. The length limit of 127 works alongside the
// separate test of where the key field ends.
const ValueBound ValueBounds[] = {
    {108, &NodeConfig::KeyboardTimeout, 1, 32767},
    {138, &NodeConfig::NoticeSeconds, -32768, MaxNoticeSeconds},
    {185, &NodeConfig::HashFieldStart, 1, UserRecordBytes},
    {186, &NodeConfig::HashFieldLength, 1, 127},
};

// Checks values already stored in node.config. A refusal reports the first offending setting and
// leaves the value where it is.
bool CheckValueBounds(Node& node) {
  const NodeConfig& c = node.config;
  // Returns false in every case, so a check can report and leave in one statement.
  auto refuse = [&node](int position, int value, const std::string& why) {
    node.cycle.ErrorCode = ConfigBadValue;
    node.cycle.core.ConfigErrorText =
        "Position " + std::to_string(position) + " \"" + std::to_string(value) + "\": " + why;
    return false;
  };
  for (const ValueBound& bound : ValueBounds) {
    const int value = c.*bound.field;
    if (value < bound.lowest || value > bound.highest) {
      // Position 138 set to 700 gives "at most 600", while position 108 set to 0 gives "must be 1
      // to 32767".
      return refuse(bound.position, value,
                    bound.lowest == -32768
                        ? "at most " + std::to_string(bound.highest)
                        : "must be " + std::to_string(bound.lowest) + " to " +
                              std::to_string(bound.highest));
    }
  }
  // Start and length can each be in range and still reach too far together. Bytes count from 1, so
  // start 100 with length 29 ends at 128 and passes, while length 30 ends at 129 and is refused.
  // The loop above has already made sure that both are at least 1.
  if (c.HashFieldStart + c.HashFieldLength - 1 > UserRecordBytes) {
    return refuse(186, c.HashFieldLength,
                  "the key field ends past byte " + std::to_string(UserRecordBytes) +
                      " of the user record");
  }
  return true;
}

}  // namespace

// Gives read access to the table from outside this unit. Position n is element n - 1.
const std::array<ConfigPosition, NodeConfigPositionCount>& NodeConfigPositions() {
  return Positions;
}

// Returns nothing: callers learn the outcome from ErrorCode, where a value above 0 means the open
// or the read failed. An ignored empty name leaves ErrorCode and the configuration untouched.
void ReadNodeConfig(Node& node, const std::string& name) {
  // Only the program's first read goes on with an empty name (and fails to open it).
  if (name.empty() && node.cycle.ModeWord != -62) return;
  FileTable& files = NodeFiles(node);
  // File number 2 is used for the configuration here, so whatever is open under it is closed
  // before the new open.
  files.Close(2);
  // Has to come before the read, which overwrites BulletinMenuFile at position 57. Afterwards the
  // old and new menu names can be compared.
  node.cycle.core.LastBulletinMenu = node.config.BulletinMenuFile;
  OpenTextFile(node, 2, name, 0);
  // Recorded whether or not the open succeeded, unlike NodeConfigName, which waits for the values
  // to be read.
  node.cycle.core.ConfigFileOpenName = name;
  if (node.cycle.ErrorCode <= 0) {
    // Each call takes the next item from file 2. The file must stay open until
    // ReadNodeConfigValues returns, because StartupAfterConfig is given the same source.
    ReadNodeConfigValues(node, name, [&files](std::string& item) {
      return files.ReadItem(2, item);
    });
  }
  // Reached after a failed open or read too, so file 2 is not left open.
  files.Close(2);
}

// Works on any item source, not just a file. The source must stand before position 1 and deliver
// the items in order.
void ReadNodeConfigValues(Node& node, const std::string& name, const ConfigItems& items) {
  NodeConfig& c = node.config;
  // Clears the outcome of an earlier read, so that a later value above 0 belongs to this one.
  node.cycle.ErrorCode = 0;
  node.cycle.core.ConfigErrorText.clear();
  // A failure this early leaves the saved copies, the work directory and the CD-ROM flag as they
  // were.
  if (!ReadPositions(node, items, 1, 140)) return;
  // A failure in this run is held back: the saved names and the work directory are still set from
  // whatever was read, and only then does the function return.
  bool good = ReadPositions(node, items, 141, 315);

  // Copies of the names as configured, which stay available when the working fields are changed
  // later. They are taken before StartupAfterConfig runs.
  c.SavedDirectoryListName = c.DirectoryListName;
  c.SavedLibraryDrive = c.LibraryDrive;
  c.SavedLibraryDirectoryPrefix = c.LibraryDirectoryPrefix;
  c.SavedLibraryDirExtension = c.LibraryDirExtension;
  c.SavedFileIndexName = c.FileIndexName;
  c.SavedFileLocationListName = c.FileLocationListName;
  c.SavedMasterDirectoryName = c.MasterDirectoryName;
  c.SavedUploadPath = c.UploadPath;
  // With upload path C:\UP and node text 2 this gives C:\UP\NODE2\, ending in a backslash so that
  // a file name can be appended directly. UploadPath comes from position 255, so this line must
  // follow the second run.
  c.NodeWorkDir = c.UploadPath + "\\NODE" + node.cycle.core.commandLine.NodeText + "\\";
  node.cycle.library.CdRomActive = false;
  if (!good) return;

  // Set once positions 1 to 315 have been read, before the version and bounds are judged. A file
  // refused by those later checks is still recorded here.
  node.cycle.core.commandLine.NodeConfigName = name;
  // Compared as text, character by character: "17.5A" and "18.0" pass, "17.10" does not.
  if (c.ConfigVersion < std::string("17.5")) {
    node.cycle.ErrorCode = ConfigTooOld;
    node.cycle.core.ConfigErrorText = "Version \"" + c.ConfigVersion + "\" is older than 17.5";
    return;
  }
  // Placed before the last run, so a refusal leaves positions 316 to 329 unread and their fields
  // with their former values.
  if (!CheckValueBounds(node)) return;
  if (!ReadPositions(node, items, 316, 329)) return;

  // The source now stands just behind position 329, and whatever StartupAfterConfig reads from it
  // starts there. Reading one position more or less above would shift everything that follows.
  StartupAfterConfig(node, items);
  // StartupAfterConfig reports failure through ErrorCode instead of a result, so it has to be
  // checked before its outcome is relied on.
  if (node.cycle.ErrorCode > 0) return;
  // These two come from the library state rather than from a position of the file, so they are
  // copied only after StartupAfterConfig has succeeded.
  c.SavedLibraryDirectoryName = node.cycle.library.LibraryDirectoryName;
  c.SavedDirectoryFileName = node.cycle.library.DirectoryFileName;

  // A conference or subboard read skips this step, so the colours already loaded stay in force.
  if (node.cycle.messages.InConference == 0 && node.cycle.messages.SubboardFlag == 0) {
    ReadColourConfig(node);
  }
}

// Builds the list of paths to search for downloads, with the upload area last. It expects
// DownloadPathCount and UploadDirFileName as the file gave them: both are rewritten at the end, so
// a second call without a fresh read would take the path branch and add the prefix and extension
// again.
void ReadDownloadPaths(Node& node, const ConfigItems& items) {
  NodeConfig& c = node.config;
  // The list is rebuilt from nothing, so paths from an earlier configuration do not linger.
  c.DownloadPaths.clear();
  // A count of 1 or more means that many paths follow as items in the source. With 0 or less
  // nothing is read and the drive letters of DownloadDrives are used instead.
  if (c.DownloadPathCount >= 1) {
    // The list holds at most 99 paths besides the upload area.
    if (c.DownloadPathCount > 99) {
      node.cycle.ErrorCode = ConfigBadValue;
      return;
    }
    for (int i = 0; i < c.DownloadPathCount; ++i) {
      std::string path;
      // If the source fails here, the paths read so far stay in the list, but no upload area is
      // added and the count remains the one from the file.
      int error = items(path);
      if (error != 0) {
        node.cycle.ErrorCode = error;
        return;
      }
      // Gives every listed path a closing backslash: C:\FILES becomes C:\FILES\, and an empty item
      // becomes a lone backslash.
      if (path.empty() || path.back() != '\\') path += '\\';
      c.DownloadPaths.push_back(path);
    }
  } else {
    const std::string& drives = c.DownloadDrives;
    // The letters before the last one are listed paths: 99 at most, as above.
    if (drives.size() > 100) {
      node.cycle.ErrorCode = ConfigBadValue;
      return;
    }
    // The last letter is left for the upload area: "ABC" lists A: and B: here. Writing i + 1 <
    // size() keeps an empty string from wrapping around, as size() - 1 would in unsigned
    // arithmetic.
    for (size_t i = 0; i + 1 < drives.size(); ++i) {
      c.DownloadPaths.push_back(drives.substr(i, 1) + ":");
    }
  }

  // The upload area is searched like the others, as the last path.
  std::string uploadArea;
  // Either form matches how the paths above are written, with a backslash for directories and a
  // colon for drives, so that the comparison below can find an equal entry.
  if (c.UploadAreaIsPath != 0) {
    uploadArea = c.UploadPath + "\\";
  } else {
    const std::string& drives = c.DownloadDrives;
    // The last letter, C: for "ABC". The empty case is handled apart because size() - 1 would be
    // out of range for substr, and the result is then just a colon.
    uploadArea = (drives.empty() ? std::string() : drives.substr(drives.size() - 1)) + ":";
  }
  // Tells whether the upload area is also one of the ordinary download paths. This must be settled
  // before the area itself is appended, or it would always match. Case is ignored, and drives
  // "ABA" give true because A: is listed as well.
  c.UploadAreaListed = FalseValue;
  for (const std::string& path : c.DownloadPaths) {
    if (UpperCase(path) == UpperCase(uploadArea)) c.UploadAreaListed = TrueValue;
  }
  c.DownloadPaths.push_back(uploadArea);
  // The count now includes the upload area: 3 paths from the file become 4, and "ABC" gives 3. The
  // limits above keep it at 100 or less, well inside int16_t.
  c.DownloadPathCount = static_cast<int16_t>(c.DownloadPaths.size());
  // Turns the bare name from position 13 into a full file name in the same field: prefix
  // C:\DIRS\UP, name 9 and extension DIR give C:\DIRS\UP9.DIR.
  c.UploadDirFileName = c.UploadDirectoryPrefix + c.UploadDirFileName + "." + c.DirExtension;
}

}  // namespace morv
