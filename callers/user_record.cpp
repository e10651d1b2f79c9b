/*
 * Translates between the 128 stored bytes of a caller and typed values. UserRecord keeps nothing
 * but the bytes, and its accessors go straight to the columns named in user_columns, so setting
 * one field leaves its neighbours alone. The 14 option bytes are unpacked and packed as one group,
 * exactly as stored. The rules for odd stored values, the colour byte and the dates are separate
 * functions, which the caller applies to the unpacked values himself.
 */
#include "callers/user_record.h"

#include <cstdio>

namespace morv {

namespace {

// The offset counts from 0, unlike the record's columns. There is no length check, so two bytes
// must be present at the offset.
int16_t Int16At(std::string_view bytes, std::size_t offset) {
  return GetInt16(reinterpret_cast<const uint8_t*>(bytes.data() + offset));
}

// The string must already be long enough, because this overwrites two bytes and never extends it.
void PutInt16At(std::string& bytes, std::size_t offset, int16_t value) {
  PutInt16(reinterpret_cast<uint8_t*>(bytes.data() + offset), value);
}

// The century rule matters within the range of the date word: 2000 is a leap year and 2100 is not.
bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month indexes the table directly, so it must already be known to lie between 1 and 12.
int DaysInMonth(int year, int month) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// The whole number a BASIC integer variable would hold after taking VAL of the text;
// -1 when it does not fit 16 bits (every caller wants a value above 0).
long long WholeValue(std::string_view text) {
  Double value = Val(text);
  // Tested before rounding, so a huge or non-finite value never reaches the conversion to an
  // integer.
  if (!IsFinite(value) || value < -32768.5 || value > 32767.5) return -1;
  return RoundHalfEven(value);
}

}  // namespace

// The offsets here must match those in UnpackUserOptions. Together the fields cover all 14 bytes,
// so unpacking a full group and packing it again gives back the same bytes.
std::string PackUserOptions(const UserOptions& options) {
  std::string bytes(user_columns::OptionsWidth, ' ');
  PutInt16At(bytes, 0, options.TimesOn);
  PutInt16At(bytes, 2, options.LastMessageRead);
  bytes[4] = options.DefaultProtocol;
  bytes[5] = static_cast<char>(options.ColorByte);
  PutInt16At(bytes, 6, options.RightMargin);
  PutInt16At(bytes, 8, static_cast<int16_t>(options.UserFlagsWord));
  PutInt16At(bytes, 10, static_cast<int16_t>(options.RegistrationDate));
  bytes[12] = static_cast<char>(options.PageLength);
  bytes[13] = options.EchoLetter;
  return bytes;
}

UserOptions UnpackUserOptions(std::string_view bytes) {
  std::string padded(bytes.substr(0, user_columns::OptionsWidth));
  // A short input is filled with blanks so that every offset below exists. Blanks are not zero: a
  // 16-bit field made of two of them reads as hex 2020, which is 8224.
  padded.resize(user_columns::OptionsWidth, ' ');
  UserOptions options;
  options.TimesOn = Int16At(padded, 0);
  options.LastMessageRead = Int16At(padded, 2);
  options.DefaultProtocol = padded[4];
  options.ColorByte = static_cast<uint8_t>(padded[5]);
  options.RightMargin = Int16At(padded, 6);
  options.UserFlagsWord = static_cast<uint16_t>(Int16At(padded, 8));
  options.RegistrationDate = static_cast<uint16_t>(Int16At(padded, 10));
  options.PageLength = static_cast<uint8_t>(padded[12]);
  options.EchoLetter = padded[13];
  return options;
}

// These rules give a blank record usable values: a blank protocol becomes N, a margin of 8224 is
// cut to 72 and a blank echo letter becomes M.
char ProtocolFromOption(char stored) { return stored == ' ' ? 'N' : stored; }

int16_t MarginFromOption(int16_t stored) { return stored > 72 ? int16_t{72} : stored; }

char EchoFromOption(char stored) {
  // Capitals are required, so a stored lower-case letter also reads as M.
  return stored == 'I' || stored == 'C' || stored == 'M' ? stored : 'M';
}

uint8_t EncodeColorByte(const ColorChoice& choice) {
  // Three graphics modes share each colour step, so the mode must be 0 to 2. Colour 37, not
  // bright, mode 0 gives 111 - 63 = 48, which is the character 0 and also the fallback below.
  // Normal colours take 30 to 50 and bright ones 51 to 71.
  int value = 3 * choice.TextColorNumber - 63 + 21 * (choice.Bright ? 1 : 0) + choice.GraphicsMode;
  if (value < 1 || value > 255) return '0';
  return static_cast<uint8_t>(value);
}

ColorChoice DecodeColorByte(uint8_t byte) {
  ColorChoice choice;
  choice.GraphicsMode = static_cast<int16_t>(byte % 3);
  choice.Bright = byte > 50;
  // Undoes the encoding. For 71 the mode is 2 and the colour comes out as 69 / 3 + 21 = 44. Bright
  // colours lie 7 steps higher, so 7 is taken off to give 37.
  int color = (byte - choice.GraphicsMode) / 3 + 21;
  if (color > 37) color -= 7;
  choice.TextColorNumber = static_cast<int16_t>(color);
  return choice;
}

std::optional<uint16_t> ParseDateText(std::string_view text) {
  std::string full(text);
  if (full.size() < 10) {
    // A two-digit year: the century is chosen so that the years 1980-2079 can be typed.
    std::string last = full.size() >= 2 ? full.substr(full.size() - 2) : full;
    long long yy = WholeValue(last);
    // The first six characters are kept as month, day and separators, and the year is written out
    // in full: 01-15-05 becomes 01-15-2005, and an ending of 80 becomes 1980.
    full = full.substr(0, 6) + (yy >= 0 && yy < 80 ? "20" : "19") + last;
  }
  // The parts are taken by position, so month and day need two digits each. A text too short to
  // hold a part gives -1 for it, which the range tests refuse.
  long long month = WholeValue(full.substr(0, 2));
  long long day = full.size() > 3 ? WholeValue(full.substr(3, 2)) : -1;
  long long year = full.size() > 6 ? WholeValue(full.substr(6)) : -1;
  // The date word holds the years 1980 to 2107.
  if (year < 1980 || year > 2107 || month < 1 || month > 12) return std::nullopt;
  // Comes after the month test, because DaysInMonth must not be called with a month outside the
  // table.
  if (day < 1 || day > DaysInMonth(static_cast<int>(year), static_cast<int>(month))) {
    return std::nullopt;
  }
  return EncodeDosDate(
      DosDate{static_cast<int>(year), static_cast<int>(month), static_cast<int>(day)});
}

std::string DateWordText(uint16_t word) {
  // Zero means no date is set. It is not a real date, having neither a month nor a day, so it is
  // answered before decoding.
  if (word == 0) return "00-00-00";
  DosDate date = DecodeDosDate(word);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", date.month % 100, date.day % 100,
                date.year % 100);
  return text;
}

UserRecord::UserRecord() : record_(UserRecordLength) {}

UserRecord::UserRecord(Record record) : record_(std::move(record)) {
  // Brings any input to 128 bytes, cutting a long one and filling a short one with blanks, so the
  // fixed columns always lie inside the record.
  if (record_.size() != UserRecordLength) record_.bytes().resize(UserRecordLength, ' ');
}

UserRecord::UserRecord(std::string bytes) : UserRecord(Record(std::move(bytes))) {}

// A zero byte is not a blank. A new record of 128 blanks starts with 32 and therefore does not
// count as free here.
bool UserRecord::IsFreeSlot() const { return record_.Byte(user_columns::Name) == 0; }

std::string UserRecord::UserRecName() const {
  return record_.Text(user_columns::Name, user_columns::NameWidth);
}
void UserRecord::SetUserRecName(std::string_view name) {
  record_.SetText(user_columns::Name, user_columns::NameWidth, name);
}
// The blanks that fill the 15 columns come back too, so a comparison with typed text has to pad or
// trim one side.
std::string UserRecord::UserRecPassword() const {
  return record_.Text(user_columns::Password, user_columns::PasswordWidth);
}
void UserRecord::SetUserRecPassword(std::string_view password) {
  record_.SetText(user_columns::Password, user_columns::PasswordWidth, password);
}
int16_t UserRecord::UserRecSecurity() const { return record_.Int16(user_columns::Security); }
void UserRecord::SetUserRecSecurity(int16_t level) {
  record_.SetInt16(user_columns::Security, level);
}
// Returns a copy, and changes to it reach the record through SetOptions. Since that writes all 14
// bytes, start from Options() to keep the preferences that are not being changed.
UserOptions UserRecord::Options() const {
  return UnpackUserOptions(record_.Text(user_columns::Options, user_columns::OptionsWidth));
}
void UserRecord::SetOptions(const UserOptions& options) {
  record_.SetText(user_columns::Options, user_columns::OptionsWidth, PackUserOptions(options));
}
std::string UserRecord::UserRecCity() const {
  return record_.Text(user_columns::City, user_columns::CityWidth);
}
void UserRecord::SetUserRecCity(std::string_view city) {
  record_.SetText(user_columns::City, user_columns::CityWidth, city);
}
uint8_t UserRecord::UserRecFiller() const { return record_.Byte(user_columns::Filler); }
uint8_t UserRecord::UserRecDrops() const { return record_.Byte(user_columns::Drops); }
void UserRecord::SetUserRecDrops(uint8_t count) { record_.SetByte(user_columns::Drops, count); }
uint8_t UserRecord::UserRecBankedMinutes() const {
  return record_.Byte(user_columns::BankedMinutes);
}
// One byte holds the minutes, so 255 is the most that can be banked.
void UserRecord::SetUserRecBankedMinutes(uint8_t minutes) {
  record_.SetByte(user_columns::BankedMinutes, minutes);
}
Single UserRecord::UserRecTodayDownloads() const {
  return record_.Mbf(user_columns::TodayDownloads);
}
// The stored form is a four-byte floating number. Whole numbers are exact up to 16777216, and
// larger byte totals are rounded to the nearest value it can hold.
void UserRecord::SetUserRecTodayDownloads(Single value) {
  record_.SetMbf(user_columns::TodayDownloads, value);
}
Single UserRecord::UserRecTodayBytes() const { return record_.Mbf(user_columns::TodayBytes); }
void UserRecord::SetUserRecTodayBytes(Single value) {
  record_.SetMbf(user_columns::TodayBytes, value);
}
Single UserRecord::UserRecDownloadBytes() const {
  return record_.Mbf(user_columns::DownloadBytes);
}
void UserRecord::SetUserRecDownloadBytes(Single value) {
  record_.SetMbf(user_columns::DownloadBytes, value);
}
Single UserRecord::UserRecUploadBytes() const { return record_.Mbf(user_columns::UploadBytes); }
void UserRecord::SetUserRecUploadBytes(Single value) {
  record_.SetMbf(user_columns::UploadBytes, value);
}
std::string UserRecord::UserRecLastOn() const {
  return record_.Text(user_columns::LastOn, user_columns::LastOnWidth);
}
void UserRecord::SetUserRecLastOn(std::string_view text) {
  record_.SetText(user_columns::LastOn, user_columns::LastOnWidth, text);
}
LastCallDate UserRecord::UserRecLastCallDate() const {
  return LastCallDate{record_.Byte(user_columns::LastCallDate),
                      record_.Byte(user_columns::LastCallDate + 1),
                      record_.Byte(user_columns::LastCallDate + 2)};
}
// The bytes are stored as given, without a range check. The year must already be reduced to two
// digits, so 2025 goes in as 25.
void UserRecord::SetUserRecLastCallDate(const LastCallDate& date) {
  record_.SetByte(user_columns::LastCallDate, date.YearOfCentury);
  record_.SetByte(user_columns::LastCallDate + 1, date.Month);
  record_.SetByte(user_columns::LastCallDate + 2, date.Day);
}
int16_t UserRecord::UserRecDownloads() const { return record_.Int16(user_columns::Downloads); }
void UserRecord::SetUserRecDownloads(int16_t count) {
  record_.SetInt16(user_columns::Downloads, count);
}
int16_t UserRecord::UserRecUploads() const { return record_.Int16(user_columns::Uploads); }
void UserRecord::SetUserRecUploads(int16_t count) {
  record_.SetInt16(user_columns::Uploads, count);
}
// Signed, and negative values are in real use: the maintenance menu accepts minutes down to
// -21900.
int16_t UserRecord::UserRecTimeUsed() const { return record_.Int16(user_columns::TimeUsed); }
void UserRecord::SetUserRecTimeUsed(int16_t minutes) {
  record_.SetInt16(user_columns::TimeUsed, minutes);
}

}  // namespace morv
