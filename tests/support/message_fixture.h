// Message files built byte by byte from the column tables of the message file, without the
// codec under test: a test that reads them with the codec checks the codec against the
// layout, not against itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morv::fixtures {

// Writes text at a 1-based column of a record, exactly as given.
void PutAt(std::string& record, int column, std::string_view text);
// A number as the files keep it: its text with a leading blank, left-aligned in the width.
std::string NumberField(long value, int width);
// A 2-byte little-endian integer.
std::string Int16Bytes(int value);

// One message as the save writes it: one header per receiver, then its text records.
struct FixtureMessage {
  long number = 1;
  std::string sender = "SYSOP";
  std::vector<std::string> receivers = {"ALL"};
  std::string subject = "HELLO";
  std::string password;  // the password field as stored ("^READ^", "!SECRET", ...)
  std::vector<bool> killed;  // per header; missing entries are active
  std::vector<std::string> lines = {"Hello there."};
  std::string time = "12:34:56";
  std::string date = "03-15-26";
  int security = 10;  // below 0: two blanks
};

class MessageFileFixture {
 public:
  // A file as the operator's configuration program leaves it: record 1, `nodeCount` blank
  // node records with "I" in column 57, and the message area starting after them.
  explicit MessageFileFixture(int nodeCount, long lastMessageRecord = 500,
                              long maxActiveMessages = 200);

  std::string& checkpoint() { return records_[0]; }
  std::string& record(long number) { return records_.at(number - 1); }
  long recordCount() const { return static_cast<long>(records_.size()); }

  // Sets the checkpoint's text-number fields.
  void SetHighest(long value) { PutAt(checkpoint(), 1, NumberField(value, 8)); }
  void SetNextFree(long value) { PutAt(checkpoint(), 75, NumberField(value, 7)); }
  void SetFirstHeader(long value) { PutAt(checkpoint(), 68, NumberField(value, 7)); }

  // Appends a message at the next free record and moves the checkpoint's next-free record
  // and highest number on, as the save does. Returns its first header record.
  long Add(const FixtureMessage& message);
  // The same, but leaves the checkpoint as it was: a save whose checkpoint update was lost.
  long AddWithoutCheckpoint(const FixtureMessage& message);

  std::string Bytes() const;
  void WriteTo(const std::string& path) const;

  static std::string HeaderBytes(const FixtureMessage& message, std::size_t receiver,
                                 long recordCount);
  static std::vector<std::string> TextRecords(const std::vector<std::string>& lines);

 private:
  long Append(const FixtureMessage& message);

  std::vector<std::string> records_;
  long nextFree_;
};

}  // namespace morv::fixtures
