/*
 * Translates between the fixed 128-byte records of a message file and the values the program works
 * with: the checkpoint, the message headers and the text. Columns count from 1, and most numbers
 * are stored as text, read through one helper that clamps them to 32 bits. The small header
 * readers work on the raw record, so a caller can test or search headers without decoding them
 * whole, and the full decoder shares several of them. Text is one run of lines, each closed by an
 * end mark, cut into records without regard to where lines end.
 */
#include "messages/message_records.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "platform/numbers.h"

namespace morv {

namespace {

std::string Trim(std::string text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Padded(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

// A number read from a file, kept within 32 bits whatever the file holds.
int32_t ClampedWhole(Double value) {
  long long whole = RoundHalfEven(value);
  if (whole > INT32_MAX) return INT32_MAX;
  if (whole < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(whole);
}

}  // namespace

// Text longer than the field is cut at the width, so a neighbouring field is not touched. Bytes of
// the field beyond a shorter text stay as they were.
void PutNumberText(Record& record, int column, int width, std::string_view text) {
  int count = std::min(width, static_cast<int>(text.size()));
  for (int i = 0; i < count; ++i) {
    record.SetByte(column + i, static_cast<uint8_t>(text[i]));
  }
}

int32_t StoredNumber(const Record& record, int column, int width) {
  return ClampedWhole(Val(record.Text(column, width)));
}

// Tells a missing number from a stored zero, which StoredNumber does not. Only the start is
// checked: spaces, a sign, more spaces and a point may come before the first digit, so " -12" and
// "12AB" pass and "XX" gives nothing.
std::optional<int32_t> ParseStoredNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && text[i] == '.') ++i;
  if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) {
    return std::nullopt;
  }
  return ClampedWhole(Val(text));
}

Checkpoint DecodeCheckpoint(const Record& record) {
  Checkpoint c;
  c.HighestMessageNumber = StoredNumber(record, 1, 8);
  c.ConferenceMinSecurity = record.Int16(9);
  // Ten digits can exceed the 32-bit limit of 2147483647, so this counter is rounded but not
  // clamped.
  c.CallerCounter = static_cast<Single>(RoundHalfEven(Val(record.Text(11, 10))));
  c.NoPrivacyU = record.Text(21, 1) == "/";
  c.NoPrivacyR = record.Text(22, 1) == "/";
  c.NoPrivacyP = record.Text(23, 1) == "/";
  c.NextUserRecord = StoredNumber(record, 57, 5);
  c.FirstHeaderRecord = StoredNumber(record, 68, 7);
  c.NextFreeRecord = StoredNumber(record, 75, 7);
  c.LastMessageRecord = StoredNumber(record, 82, 7);
  c.MaxActiveMessages = StoredNumber(record, 89, 7);
  c.NodeCount = static_cast<int>(StoredNumber(record, 127, 2));
  return c;
}

// Writes six of the fields and leaves the minimum security, the privacy marks, the message maximum
// and the node count alone. Pass the record as it was read, not a blank one, or those are lost.
void EncodeCheckpoint(const Checkpoint& values, Record& record) {
  PutNumberText(record, 1, 8, IntegerText(values.HighestMessageNumber));
  PutNumberText(record, 11, 10, NumberText(values.CallerCounter));
  PutNumberText(record, 57, 5, IntegerText(values.NextUserRecord));
  PutNumberText(record, 68, 7, IntegerText(values.FirstHeaderRecord));
  PutNumberText(record, 75, 7, IntegerText(values.NextFreeRecord));
  PutNumberText(record, 82, 7, IntegerText(values.LastMessageRecord));
}

// Each mark takes its letter away, so a mark on R alone gives UPEH. With all three marked, U comes
// back and the result is UEH. The kill-any level ignores the marks.
std::string PrivacyLettersFor(const Checkpoint& checkpoint, int callerSecurity,
                              int killAnySecurity) {
  if (callerSecurity >= killAnySecurity) return "URPEH";
  std::string letters;
  if (!checkpoint.NoPrivacyU) letters += 'U';
  if (!checkpoint.NoPrivacyR) letters += 'R';
  if (!checkpoint.NoPrivacyP) letters += 'P';
  letters += "EH";
  return letters == "EH" ? "UEH" : letters;
}

Record EncodeHeader(const MessageHeader& header) {
  Record record(kMessageRecordLength);
  std::string number = IntegerText(header.Number);
  record.SetText(1, 5, number);
  // Must follow the number, whose text also starts in column 1; HeaderNumber reads from column 2
  // and so passes over the star.
  if (header.ReceiverOnly) record.SetText(1, 1, "*");
  record.SetText(6, 31, header.Sender);
  record.SetText(37, 22, header.Receiver);
  record.SetText(59, 8, header.TimeText);
  record.SetByte(67, header.HeaderCount);
  record.SetText(68, 8, header.DateText);
  record.SetText(76, 25, header.Subject);
  record.SetText(101, 15, header.Password);
  record.SetByte(116, header.Status);
  record.SetText(117, 4, IntegerText(header.RecordCount));
  if (header.Security) record.SetInt16(121, *header.Security);
  if (header.Received) SetReceivedStamp(record, *header.Received);
  return record;
}

MessageHeader DecodeHeader(const Record& record) {
  MessageHeader h;
  h.ReceiverOnly = record.Text(1, 1) == "*";
  h.Number = HeaderNumber(record);
  h.Sender = TrimRight(record.Text(6, 31));
  h.Receiver = TrimRight(record.Text(37, 22));
  h.TimeText = record.Text(59, 8);
  h.HeaderCount = record.Byte(67);
  h.DateText = record.Text(68, 8);
  h.Subject = TrimRight(record.Text(76, 25));
  h.Password = TrimRight(record.Text(101, 15));
  h.Status = record.Byte(116);
  h.RecordCount = HeaderRecordCount(record);
  // Two spaces mean that no level was stored. Without this test they would be read as the number
  // 8224.
  if (record.Text(121, 2) != "  ") h.Security = record.Int16(121);
  if (IsReceived(record)) {
    std::array<uint8_t, 6> stamp;
    for (int i = 0; i < 6; ++i) stamp[i] = record.Byte(123 + i);
    h.Received = stamp;
  }
  return h;
}

// Text records carry no mark of their own, so a header is known by the two dashes of its date, the
// third and sixth characters from column 68, together with a valid status.
bool IsHeaderRecord(const Record& record) {
  uint8_t status = record.Byte(116);
  return record.Text(70, 1) == "-" && record.Text(73, 1) == "-" &&
         (status == kActiveMark || status == kKilledMark);
}

int32_t HeaderNumber(const Record& record) { return StoredNumber(record, 2, 4); }

int HeaderCountByte(const Record& record) { return record.Byte(67); }

int32_t HeaderRecordCount(const Record& record) { return StoredNumber(record, 117, 4); }

std::string HeaderPasswordField(const Record& record) { return Trim(record.Text(101, 15)); }

std::string HeaderReceiver(const Record& record) { return Trim(record.Text(37, 22)); }

int16_t HeaderSecurity(const Record& record, int16_t minLogonSecurity) {
  return record.Text(121, 2) == "  " ? minLogonSecurity : record.Int16(121);
}

void SetReceivedStamp(Record& record, const std::array<uint8_t, 6>& stamp) {
  for (int i = 0; i < 6; ++i) record.SetByte(123 + i, stamp[i]);
}

// Both six spaces and six zero bytes mean not received. A stamp with some zeros, such as one at
// midnight, still counts.
bool IsReceived(const Record& record) {
  std::string stamp = record.Text(123, 6);
  return stamp != std::string(6, ' ') && stamp != std::string(6, '\0');
}

bool MatchHeaderName(const Record& record, std::string_view name, std::string_view alternative,
                     int column) {
  const bool receiver = column >= 7;
  const int fieldColumn = receiver ? 37 : 6;
  const std::size_t width = receiver ? 22 : 30;
  auto matches = [&](std::string_view candidate) {
    // The two spaces end the name, so BOB RAY does not match BOB RAYMOND: the field is read to the
    // key's length, and "BOB RAYMO" differs from "BOB RAY  ".
    std::string key = std::string(candidate) + "  ";
    if (key.size() > width) key.resize(width);
    std::string field = record.Text(fieldColumn, static_cast<int>(key.size()));
    std::size_t at = field.find('@');
    if (at != std::string::npos) {
      // Blanks the @ and up to five characters after it, so a field starting "ANN LEE@1" still
      // matches ANN LEE.
      for (std::size_t i = at; i < field.size() && i <= at + 5; ++i) field[i] = ' ';
    }
    return field == key;
  };
  if (matches(name)) return true;
  return !alternative.empty() && matches(alternative);
}

std::vector<Record> EncodeMessageText(const std::vector<std::string>& lines) {
  std::string run;
  for (const std::string& line : lines) {
    run += line;
    run += static_cast<char>(kLineEndMark);
  }
  std::vector<Record> records;
  for (std::size_t at = 0; at < run.size(); at += kMessageRecordLength) {
    records.emplace_back(Padded(std::string_view(run).substr(at), kMessageRecordLength));
  }
  return records;
}

// Must agree with the number of records EncodeMessageText makes. The end mark counts too: one line
// of 127 characters fills one record, one of 128 needs two.
int32_t TextRecordCount(const std::vector<std::string>& lines) {
  int64_t total = 0;
  for (const std::string& line : lines) total += static_cast<int64_t>(line.size()) + 1;
  return static_cast<int32_t>(total / kMessageRecordLength +
                              (total % kMessageRecordLength ? 1 : 0));
}

std::vector<std::string> DecodeMessageText(const std::vector<Record>& records) {
  std::string run;
  // The records are joined before splitting, because a line may begin in one and end in the next.
  for (const Record& record : records) run += record.bytes();
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = run.find(static_cast<char>(kLineEndMark)); at != std::string::npos;
       at = run.find(static_cast<char>(kLineEndMark), start)) {
    lines.push_back(run.substr(start, at - start));
    start = at + 1;
  }
  // After the last end byte only the padding of the last record should follow.
  std::string rest = TrimRight(run.substr(start));
  // Text without a closing end mark is kept as a last line; plain padding is not.
  if (!rest.empty()) lines.push_back(rest);
  return lines;
}

}  // namespace morv
