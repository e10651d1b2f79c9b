// The 128-byte caller record of the user file and its packed preference bytes.
//
// Every node and every existing user file shares this layout, so the accessors read and
// write the record bytes in place: a field nobody sets keeps the bytes it was read with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/numbers.h"
#include "platform/record.h"

namespace morv {

constexpr int UserRecordLength = 128;

// Columns (1-based) and widths of the record's fields.
namespace user_columns {
constexpr int Name = 1, NameWidth = 31;
constexpr int Password = 32, PasswordWidth = 15;
constexpr int Security = 47;
constexpr int Options = 49, OptionsWidth = 14;
constexpr int City = 63, CityWidth = 24;
constexpr int Filler = 87;
constexpr int Drops = 88;
constexpr int BankedMinutes = 89;
constexpr int TodayDownloads = 90;
constexpr int TodayBytes = 94;
constexpr int DownloadBytes = 98;
constexpr int UploadBytes = 102;
constexpr int LastOn = 106, LastOnWidth = 14;
constexpr int LastCallDate = 120;
constexpr int Downloads = 123;
constexpr int Uploads = 125;
constexpr int TimeUsed = 127;
}  // namespace user_columns

// Bits of `UserFlagsWord`: a set bit means the preference is on.
namespace user_flags {
constexpr uint16_t PromptBellOn = 1;
constexpr uint16_t ExpertMode = 2;
constexpr uint16_t NullsOn = 4;
constexpr uint16_t UpperCaseOnly = 8;
constexpr uint16_t LineFeedsOn = 16;
constexpr uint16_t CheckOldBulletins = 32;
constexpr uint16_t SkipNewFilesCheck = 64;
constexpr uint16_t AutoDownloadOn = 128;
constexpr uint16_t RequiredQuestionnaireDone = 256;
constexpr uint16_t MailWaiting = 512;
constexpr uint16_t HighlightingOn = 1024;  // the inverse of ColorsOff
constexpr uint16_t CallerTurboKey = 2048;
constexpr uint16_t PersonalFileWaiting = 4096;
constexpr uint16_t SpareUserFlag = 8192;
}  // namespace user_flags

// The 14 option bytes (record columns 49-62) as stored. Reading rules that turn a stored
// value into the call's value (a blank protocol is "N" ...) are the functions below.
struct UserOptions {
  int16_t TimesOn = 0;
  int16_t LastMessageRead = 0;
  char DefaultProtocol = ' ';
  uint8_t ColorByte = '0';
  int16_t RightMargin = 64;
  uint16_t UserFlagsWord = user_flags::LineFeedsOn;
  uint16_t RegistrationDate = 0;  // DOS date word, 0 = not set
  uint8_t PageLength = 23;
  char EchoLetter = 'M';

  bool operator==(const UserOptions&) const = default;
};

std::string PackUserOptions(const UserOptions& options);       // 14 bytes
UserOptions UnpackUserOptions(std::string_view bytes);          // the first 14 bytes

// Reading rules of the option bytes.
char ProtocolFromOption(char stored);          // a blank reads as "N"
int16_t MarginFromOption(int16_t stored);      // above 72 reads as 72
char EchoFromOption(char stored);              // "I", "C", "M"; anything else reads as "M"

// The colour and graphics byte.
struct ColorChoice {
  int16_t TextColorNumber = 37;  // ANSI foreground 31-37
  bool Bright = false;
  int16_t GraphicsMode = 0;      // 0 none, 1 IBM characters, 2 colour

  bool operator==(const ColorChoice&) const = default;
};
uint8_t EncodeColorByte(const ColorChoice& choice);
ColorChoice DecodeColorByte(uint8_t byte);

// Date of the last call as three byte values.
struct LastCallDate {
  uint8_t YearOfCentury = 0;  // year mod 100
  uint8_t Month = 0;
  uint8_t Day = 0;

  bool operator==(const LastCallDate&) const = default;
};

// A date typed as month-day-year ("MM-DD-YY" or "MM-DD-YYYY"), as a DOS date word when it
// is a real date from 1980 to 2107. A two-digit year below 80 is 20yy, from 80 on 19yy.
std::optional<uint16_t> ParseDateText(std::string_view text);
// "MM-DD-YY" of a DOS date word; "00-00-00" for 0.
std::string DateWordText(uint16_t word);

// Typed view of one user record.
class UserRecord {
 public:
  UserRecord();  // 128 blanks
  explicit UserRecord(Record record);
  explicit UserRecord(std::string bytes);

  const Record& record() const { return record_; }
  Record& record() { return record_; }
  const std::string& bytes() const { return record_.bytes(); }

  // A first byte 0 marks a free (deleted) slot.
  bool IsFreeSlot() const;

  std::string UserRecName() const;  // as stored, blanks included
  void SetUserRecName(std::string_view name);
  std::string UserRecPassword() const;
  void SetUserRecPassword(std::string_view password);
  int16_t UserRecSecurity() const;
  void SetUserRecSecurity(int16_t level);
  UserOptions Options() const;
  void SetOptions(const UserOptions& options);
  std::string UserRecCity() const;
  void SetUserRecCity(std::string_view city);
  uint8_t UserRecFiller() const;
  uint8_t UserRecDrops() const;
  void SetUserRecDrops(uint8_t count);
  uint8_t UserRecBankedMinutes() const;
  void SetUserRecBankedMinutes(uint8_t minutes);
  Single UserRecTodayDownloads() const;
  void SetUserRecTodayDownloads(Single value);
  Single UserRecTodayBytes() const;
  void SetUserRecTodayBytes(Single value);
  Single UserRecDownloadBytes() const;
  void SetUserRecDownloadBytes(Single value);
  Single UserRecUploadBytes() const;
  void SetUserRecUploadBytes(Single value);
  std::string UserRecLastOn() const;
  void SetUserRecLastOn(std::string_view text);
  LastCallDate UserRecLastCallDate() const;
  void SetUserRecLastCallDate(const LastCallDate& date);
  int16_t UserRecDownloads() const;
  void SetUserRecDownloads(int16_t count);
  int16_t UserRecUploads() const;
  void SetUserRecUploads(int16_t count);
  int16_t UserRecTimeUsed() const;
  void SetUserRecTimeUsed(int16_t minutes);

  // A field by column and width, for the configurable key fields.
  std::string Field(int column, int width) const { return record_.Text(column, width); }
  void SetField(int column, int width, std::string_view text) { record_.SetText(column, width, text); }

 private:
  Record record_;
};

}  // namespace morv
