/*
 * Checks the hashed user look-up against a file held in memory. Most search tests fill chosen
 * slots, run one search through a small helper, then compare the result and often the exact order
 * of records read. That order matters as much as the answer, because a record can be found again
 * only along the same probe path. The usual key is "JOHN SMITH" in 11 records, whose path begins
 * 5, 10, 4, 9. Separate tests cover the hash arithmetic, the reusable-slot rule, the capacity
 * limit and the copying of field positions from the configuration.
 */
#include "callers/user_hash.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/config.h"

namespace morv {
namespace {

// A user file in memory: records 1..size, blank unless set; logs every read.
class MemoryUserFile : public UserRecordReader {
 public:
  explicit MemoryUserFile(int size) : records_(size, Record(128)) {}

  // Writes both fields on each call, so leaving out the city blanks one stored earlier. Numbers
  // count from 1, and one outside the file throws from at().
  void Put(int number, std::string_view name, std::string_view city = "") {
    Record& record = records_.at(number - 1);
    record.SetText(1, 31, name);
    record.SetText(63, 24, city);
  }
  // Overwrites just the first byte of the name; the rest stays, as that byte alone marks a slot as
  // deleted.
  void Delete(int number) { records_.at(number - 1).SetByte(1, 0); }
  void FailWith(int number, int error) { errors_[number] = error; }

  int ReadUserRecord(int number, Record& record) override {
    // Logged before the range check, so a try at record 0 shows up in the list too.
    reads.push_back(number);
    if (number < 1 || number > static_cast<int>(records_.size())) return 63;
    if (auto it = errors_.find(number); it != errors_.end()) return it->second;
    record = records_[number - 1];
    return 0;
  }

  // Grows across searches on the same file; compare it before searching again, or use a new file.
  std::vector<int> reads;

 private:
  std::vector<Record> records_;
  std::map<int, int> errors_;
};

const UserKeyFields kByName{1, 31, 0, 0};
const UserKeyFields kByNameAndCity{1, 31, 63, 24};

// Each search gets its own buffer, as long as the stored records, so nothing carries over from an
// earlier one.
FindUserResult Find(MemoryUserFile& file, std::string_view key, int16_t size,
                    const UserKeyFields& fields = kByName, std::string_view second = "") {
  Record buffer(128);
  return FindUser(file, buffer, key, second, fields, size);
}

TEST(UserNameHash, StartAndStepFromFirstMiddleLastAndSecondCharacters) {
  struct Case {
    const char* key;
    int16_t size;
    int16_t start, step;
  };
  // For size 11, 7792 % 11 = 4 gives start 5, and 797 % 11 = 5 is the step. The 0xFF key needs
  // characters taken as unsigned: 255 x 111 = 28305, where signed ones would give negative values.
  const Case cases[] = {
      // J=74, O=79, middle (position 5) blank=32, H=72: 7792 and 797.
      {"JOHN SMITH", 1000, 793, 797},
      {"JOHN SMITH", 32767, 7793, 797},
      {"JOHN SMITH", 11, 5, 5},
      // Odd length: the middle is position (L + 1) / 2, here "B".
      {"ABC", 100, (6500 + 660 + 67) % 100 + 1, (660 + 7) % 100},
      {"AA", 11, 11, 8},  // starts at the last record
      {"ABEL KANE", 23, (6500 + 320 + 69) % 23 + 1, 0},  // B: 667 = 23 x 29
      // One character has no second: it steps as byte 0 would.
      {"X", 100, 9768 % 100 + 1, 7},
      {"\xFF\xFF\xFF", 32767, 28305 % 32767 + 1, 2557},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    UserHash hash = UserNameHash(c.key, c.size);
    EXPECT_EQ(hash.start, c.start);
    EXPECT_EQ(hash.step, c.step);
  }
  // Start 0 means there is no slot to probe; the early return also keeps size 0 out of the modulo.
  EXPECT_EQ(UserNameHash("JOHN SMITH", 0).start, 0);
  EXPECT_EQ(UserNameHash("", 10).start, 0);
}

// "JOHN SMITH" in 11 records starts at 5 and steps by 5: 5 10 4 9 3 8 2 7 1 6 0.
TEST(FindUser, WrapsAroundSkipsRecordZeroAndNeverReachesTheLastRecordFromElsewhere) {
  MemoryUserFile file(11);
  // Filled slots that are neither blank nor reusable keep the search going through its full 11
  // probes.
  for (int n = 1; n <= 11; ++n) file.Put(n, "SOMEONE ELSE" + std::to_string(n));
  file.Put(11, "JOHN SMITH");  // only a start at 11 would find it
  FindUserResult result = Find(file, "JOHN SMITH", 11);
  EXPECT_EQ(file.reads, (std::vector<int>{5, 10, 4, 9, 3, 8, 2, 7, 1, 6, 0}));
  EXPECT_TRUE(result.searched);
  EXPECT_FALSE(result.found);
  EXPECT_EQ(result.record, 0);  // no room
  EXPECT_EQ(result.probes, 11);

  // Record 6 is the tenth probe. No blank follows it, so the slot is returned after the loop runs
  // out.
  file.Delete(6);
  EXPECT_EQ(Find(file, "JOHN SMITH", 11).record, 6);  // the only reusable slot

  MemoryUserFile last(11);
  last.Put(11, "AA");
  FindUserResult atEnd = Find(last, "AA", 11);
  EXPECT_TRUE(atEnd.found);
  EXPECT_EQ(atEnd.record, 11);
  EXPECT_EQ(last.reads, (std::vector<int>{11}));
}

TEST(FindUser, LargeFileStepsPast32767WithoutOverflow) {
  // Start 28306 and step 2557: the third record is 28306 + 2 x 2557 - 32767 = 653.
  MemoryUserFile file(32767);
  // Both slots must be taken: a blank one would end the search before the sum passes 32767.
  file.Put(28306, "SOMEONE");
  file.Put(30863, "SOMEONE ELSE");
  FindUserResult result = Find(file, "\xFF\xFF\xFF", 32767);
  EXPECT_EQ(file.reads, (std::vector<int>{28306, 30863, 653}));
  EXPECT_EQ(result.record, 653);
}

TEST(FindUser, ProbeTable) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> records;  // "" deleted (byte 0), "=..." city
    const char* second;
    bool found;
    int16_t record, reusable;
    std::vector<int> reads;
  };
  const std::string newuser = "NEWUSER";
  const Case cases[] = {
      {"blank start: the slot", {}, "", false, 5, 0, {5}},
      {"found at the start", {{5, "JOHN SMITH"}}, "", true, 5, 0, {5}},
      {"deleted slot before the blank end",
       {{5, "MARY JONES"}, {10, ""}, {4, "PAUL BROWN"}},
       "", false, 10, 10, {5, 10, 4, 9}},
      {"first of two reusable slots",
       {{5, ""}, {10, newuser}},
       "", false, 5, 5, {5, 10, 4}},
      {"stale reservation is reusable", {{5, newuser}}, "", false, 5, 5, {5, 10}},
      {"found past a deleted slot",
       {{5, ""}, {10, "JOHN SMITH"}},
       "", true, 10, 5, {5, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryUserFile file(11);
    for (const auto& [number, name] : c.records) {
      // An empty name has to go through Delete: Put would leave a blank field, which ends the
      // chain instead of marking a reusable slot.
      if (name.empty()) {
        file.Delete(number);
      } else {
        file.Put(number, name);
      }
    }
    FindUserResult result = Find(file, "JOHN SMITH", 11);
    EXPECT_EQ(result.found, c.found);
    EXPECT_EQ(result.record, c.record);
    EXPECT_EQ(result.reusable, c.reusable);
    EXPECT_EQ(file.reads, c.reads);
  }
}

TEST(FindUser, SecondKeyDecidesBetweenEqualNames) {
  MemoryUserFile file(11);
  file.Put(5, "JOHN SMITH", "DALLAS");
  file.Put(10, "JOHN SMITH", "BOSTON");

  // Record 5 has the right name but the wrong city, and is not blank, so the search steps on to
  // 10.
  FindUserResult boston = Find(file, "JOHN SMITH", 11, kByNameAndCity, "BOSTON");
  EXPECT_TRUE(boston.found);
  EXPECT_EQ(boston.record, 10);

  FindUserResult denver = Find(file, "JOHN SMITH", 11, kByNameAndCity, "DENVER");
  EXPECT_FALSE(denver.found);
  EXPECT_EQ(denver.record, 4);  // the blank end of the chain

  // Without a configured second key the first equal name answers.
  EXPECT_EQ(Find(file, "JOHN SMITH", 11, kByName, "BOSTON").record, 5);
  // A start of 63 with length 0 still counts as no second key.
  EXPECT_EQ(Find(file, "JOHN SMITH", 11, UserKeyFields{1, 31, 63, 0}, "BOSTON").record, 5);

  // A record with a blank second key matches any second key.
  file.Put(5, "JOHN SMITH", "");
  // Record 5 wins although record 10 matches the city exactly, because it comes first on the path.
  EXPECT_EQ(Find(file, "JOHN SMITH", 11, kByNameAndCity, "BOSTON").record, 5);
}

TEST(FindUser, KeyFieldElsewhereInTheRecord) {
  // Keyed by the city (columns 63-86): the name columns play no part.
  MemoryUserFile file(11);
  UserHash hash = UserNameHash("BOSTON", 11);
  ASSERT_EQ(hash.start, 7);
  ASSERT_EQ(hash.step, 5);
  // A decoy: the key stands in the name columns of the first record probed, and must not match
  // there.
  file.Put(7, "BOSTON", "ELSEWHERE");
  file.Put(1, "JOHN SMITH", "BOSTON");
  FindUserResult result = Find(file, "BOSTON", 11, UserKeyFields{63, 24, 0, 0});
  EXPECT_TRUE(result.found);
  EXPECT_EQ(result.record, 1);
  EXPECT_EQ(file.reads, (std::vector<int>{7, 1}));
}

TEST(FindUser, StepZeroReadsTheStartSizeTimes) {
  UserHash hash = UserNameHash("ABEL KANE", 23);
  ASSERT_EQ(hash.step, 0);
  MemoryUserFile taken(23);
  taken.Put(hash.start, "SOMEONE ELSE");
  FindUserResult result = Find(taken, "ABEL KANE", 23);
  // With step 0 the record stays at 13, so only the probe count ends the loop.
  EXPECT_EQ(taken.reads, std::vector<int>(23, hash.start));
  EXPECT_FALSE(result.found);
  EXPECT_EQ(result.record, 0);

  MemoryUserFile deleted(23);
  deleted.Delete(hash.start);
  EXPECT_EQ(Find(deleted, "ABEL KANE", 23).record, hash.start);
  // A reusable slot does not stop the search, since the key could still lie further on.
  EXPECT_EQ(deleted.reads.size(), 23u);
}

TEST(FindUser, ReadErrorsSkipTheRecord) {
  MemoryUserFile file(11);
  file.Put(5, "MARY JONES");
  // Record 10 is blank in the file. The error keeps it from being taken as the end of the chain,
  // so record 4 is reached.
  file.FailWith(10, 57);
  file.Put(4, "JOHN SMITH");
  FindUserResult result = Find(file, "JOHN SMITH", 11);
  EXPECT_TRUE(result.found);
  EXPECT_EQ(result.record, 4);
}

TEST(FindUser, BlankKeyOrEmptyFileReadsNothing) {
  MemoryUserFile file(11);
  EXPECT_FALSE(Find(file, "", 11).searched);
  EXPECT_FALSE(Find(file, "    ", 11).searched);
  // With size 0 the search returns before hashing, though it does set searched, unlike the blank
  // keys above.
  FindUserResult empty = Find(file, "JOHN SMITH", 0);
  EXPECT_FALSE(empty.found);
  EXPECT_EQ(empty.record, 0);
  EXPECT_TRUE(file.reads.empty());
}

TEST(FindUser, OnlyDeletedAndReservedSlotsAreReusable) {
  // The zero byte is built separately because a string literal converted to std::string would end
  // at it.
  EXPECT_TRUE(IsReusableKeyField(std::string(1, '\0') + "DELETED USER", 31));
  EXPECT_TRUE(IsReusableKeyField("NEWUSER" + std::string(24, ' '), 31));
  EXPECT_FALSE(IsReusableKeyField("NEWUSER X" + std::string(22, ' '), 31));
  EXPECT_FALSE(IsReusableKeyField("NEWUSERS" + std::string(23, ' '), 31));
  // A blank field is free too, but it ends the chain, so it is not classed as reusable.
  EXPECT_FALSE(IsReusableKeyField(std::string(31, ' '), 31));
  // A key field of 7 or 8 bytes cannot hold the reservation with its two blanks.
  EXPECT_FALSE(IsReusableKeyField("NEWUSER", 7));
  EXPECT_TRUE(IsReusableKeyField("NEWUSER  ", 9));
}

TEST(FindUser, CapacityBoundary) {
  struct Case {
    int next;
    int16_t records;
    bool room;
  };
  // The comparison is strict, so a next record equal to the limit is refused. With one record the
  // limit is 0 and nothing fits; with two it is 0.95, which admits only 0.
  const Case cases[] = {
      {94, 101, true},  {95, 101, false},        // 0.95 x 100 = 95
      {949, 1000, true}, {950, 1000, false},     // 949.05
      {31127, 32767, true}, {31128, 32767, false},
      {0, 1, false},    {1, 2, false},  {0, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.next) + " of " + std::to_string(c.records));
    EXPECT_EQ(RoomForNewCaller(c.next, c.records), c.room);
  }
}

TEST(FindUser, KeyFieldsFromTheConfiguration) {
  NodeConfig config;
  config.HashFieldStart = 63;
  config.HashFieldLength = 24;
  config.IndividualFieldStart = 32;
  config.IndividualFieldLength = 15;
  UserKeyFields fields = KeyFieldsOf(config);
  EXPECT_EQ(fields.keyStart, 63);
  EXPECT_EQ(fields.keyLength, 24);
  EXPECT_TRUE(fields.HasSecondKey());
  // The start of 32 remains, so the zero length alone switches the second key off.
  config.IndividualFieldLength = 0;
  EXPECT_FALSE(KeyFieldsOf(config).HasSecondKey());
}

}  // namespace
}  // namespace morv
