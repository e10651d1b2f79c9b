/*
 * Holds a message file in memory as 128-byte records, record n at records_[n - 1], and writes it
 * out whole. The checkpoint comes first, then the node records, then each message's headers and
 * text. Add and AddWithoutCheckpoint share Append, which moves nextFree_ on; only Add carries the
 * new values into the checkpoint, so the two can differ on purpose.
 */
#include "tests/support/message_fixture.h"

#include <fstream>
#include <stdexcept>

namespace morv::fixtures {

namespace {

std::string Blanks(std::size_t count) { return std::string(count, ' '); }

// Also cuts: text longer than the width loses its end, so a field cannot run into the next one.
std::string PadTo(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace

void PutAt(std::string& record, int column, std::string_view text) {
  // Overwrites as many bytes as the text has. Text reaching past the last column would lengthen
  // the record and shift those after it.
  record.replace(static_cast<std::size_t>(column - 1), text.size(), text);
}

std::string NumberField(long value, int width) {
  // The sign takes the place of the leading blank: 5 in width 4 gives " 5  ", and -5 gives "-5  ".
  std::string text = (value < 0 ? "" : " ") + std::to_string(value);
  return PadTo(text, static_cast<std::size_t>(width));
}

std::string Int16Bytes(int value) {
  std::string out(2, '\0');
  // Low byte first: 1000 (0x03E8) is stored as E8 03.
  out[0] = static_cast<char>(value & 0xFF);
  out[1] = static_cast<char>((value >> 8) & 0xFF);
  return out;
}

MessageFileFixture::MessageFileFixture(int nodeCount, long lastMessageRecord,
                                       long maxActiveMessages) {
  std::string checkpoint = Blanks(128);
  PutAt(checkpoint, 1, NumberField(0, 8));
  PutAt(checkpoint, 9, Int16Bytes(0));
  PutAt(checkpoint, 11, NumberField(0, 10));
  PutAt(checkpoint, 57, NumberField(2, 5));
  // With 3 nodes, records 1 to 4 are taken and messages start at 5. The first header and the next
  // free record are equal while there is no message.
  PutAt(checkpoint, 68, NumberField(nodeCount + 2, 7));
  PutAt(checkpoint, 75, NumberField(nodeCount + 2, 7));
  PutAt(checkpoint, 82, NumberField(lastMessageRecord, 7));
  PutAt(checkpoint, 89, NumberField(maxActiveMessages, 7));
  std::string count = std::to_string(nodeCount);
  PutAt(checkpoint, 127, count.size() < 2 ? " " + count : count.substr(0, 2));
  records_.push_back(checkpoint);
  for (int node = 1; node <= nodeCount; ++node) {
    std::string record = Blanks(128);
    PutAt(record, 57, "I");
    records_.push_back(record);
  }
  nextFree_ = nodeCount + 2;
}

std::string MessageFileFixture::HeaderBytes(const FixtureMessage& message, std::size_t receiver,
                                            long recordCount) {
  std::string header = Blanks(128);
  PutAt(header, 1, PadTo(" " + std::to_string(message.number), 5));
  // Must follow the number, whose leading blank it replaces: " 7" becomes "*7".
  if (message.password == "^READ^") PutAt(header, 1, "*");
  PutAt(header, 6, PadTo(message.sender, 31));
  PutAt(header, 37, PadTo(message.receivers.at(receiver), 22));
  PutAt(header, 59, message.time);
  // The receiver count is one binary byte, not digits.
  PutAt(header, 67, std::string(1, static_cast<char>(message.receivers.size())));
  PutAt(header, 68, message.date);
  PutAt(header, 76, PadTo(message.subject, 25));
  PutAt(header, 101, PadTo(message.password, 15));
  bool killed = receiver < message.killed.size() && message.killed[receiver];
  PutAt(header, 116, std::string(1, static_cast<char>(killed ? 226 : 225)));
  PutAt(header, 117, PadTo(" " + std::to_string(recordCount), 4));
  if (message.security >= 0) PutAt(header, 121, Int16Bytes(message.security));
  return header;
}

std::vector<std::string> MessageFileFixture::TextRecords(const std::vector<std::string>& lines) {
  std::string run;
  // Byte 227 ends each line, and lines run on across records: one of 200 characters makes 201
  // bytes, so 128 in the first record and 73 in the second, padded with blanks. No lines give no
  // records.
  for (const std::string& line : lines) run += line + static_cast<char>(227);
  std::vector<std::string> records;
  for (std::size_t at = 0; at < run.size(); at += 128) {
    records.push_back(PadTo(run.substr(at, 128), 128));
  }
  return records;
}

long MessageFileFixture::Append(const FixtureMessage& message) {
  std::vector<std::string> text = TextRecords(message.lines);
  // Headers and text together: 2 receivers and 1 text record give 3, and both headers carry that
  // 3.
  long count = static_cast<long>(message.receivers.size() + text.size());
  long first = nextFree_;
  if (static_cast<long>(records_.size()) != first - 1) {
    throw std::logic_error("fixture records out of step with the next free record");
  }
  for (std::size_t i = 0; i < message.receivers.size(); ++i) {
    records_.push_back(HeaderBytes(message, i, count));
  }
  for (const std::string& record : text) records_.push_back(record);
  nextFree_ += count;
  return first;
}

long MessageFileFixture::Add(const FixtureMessage& message) {
  long first = Append(message);
  SetNextFree(nextFree_);
  // Takes this message's number as it is, so adding a lower number later would lower the highest.
  SetHighest(message.number);
  return first;
}

long MessageFileFixture::AddWithoutCheckpoint(const FixtureMessage& message) {
  return Append(message);
}

std::string MessageFileFixture::Bytes() const {
  std::string out;
  for (const std::string& record : records_) out += record;
  return out;
}

void MessageFileFixture::WriteTo(const std::string& path) const {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << Bytes();
  // One test after the write also catches a file that could not be opened.
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace morv::fixtures
