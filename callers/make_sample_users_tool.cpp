// Writes the sample board's user file: pre-sized and blank-filled, as the operator's
// configuration program leaves it for a new board, with one caller at the sysop's level
// (KIM ASSIST), so that the sysop's commands can be tried from a line. The board's README
// names the password; a board that takes real calls deletes or changes that caller.
//
//   make-sample-users [path [records]]     (default: USERS, 1000 records)

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "callers/user_file.h"
#include "callers/user_hash.h"
#include "callers/user_record.h"
#include "platform/numbers.h"

namespace {

constexpr char SampleSysopName[] = "KIM ASSIST";
constexpr char SampleSysopPassword[] = "OWLNIGHT";
constexpr int16_t SampleSysopLevel = 100;

// A user file of blank records, as the search reads it.
class BlankUsers : public morv::UserRecordReader {
 public:
  explicit BlankUsers(int records) : records_(records) {}
  int ReadUserRecord(int number, morv::Record& record) override {
    if (number < 1 || number > records_) return 63;
    record = morv::Record(std::string(morv::UserRecordLength, ' '));
    return 0;
  }

 private:
  int records_;
};

// The caller goes where the look-up of a new board's file would place him.
int AddSampleSysop(const std::string& path, int records) {
  BlankUsers blank(records);
  morv::Record buffer(morv::UserRecordLength);
  const morv::FindUserResult slot =
      morv::FindUser(blank, buffer, SampleSysopName, "", morv::UserKeyFields{},
                     static_cast<int16_t>(records));
  if (slot.record < 1) return 63;
  morv::UserRecord record;
  record.SetUserRecName(SampleSysopName);
  record.SetUserRecPassword(SampleSysopPassword);
  record.SetUserRecSecurity(SampleSysopLevel);
  morv::UserOptions options;
  options.TimesOn = 1;
  options.RegistrationDate = morv::EncodeDosDate(morv::DosDate{2026, 1, 1});
  record.SetOptions(options);
  record.SetUserRecCity("SAMPLE BOARD");
  record.SetUserRecLastOn("01-01-26 09:00 AM");
  record.SetUserRecDrops(0);
  record.SetUserRecBankedMinutes(0);
  record.SetUserRecTimeUsed(0);
  const std::string bytes = record.bytes();
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return 75;
  const off_t at = static_cast<off_t>(slot.record - 1) * morv::UserRecordLength;
  const bool written =
      ::pwrite(fd, bytes.data(), bytes.size(), at) == static_cast<ssize_t>(bytes.size());
  ::close(fd);
  return written ? 0 : 61;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "USERS";
  const long records = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 1000;
  if (records < 1 || records > 32767) {
    std::fprintf(stderr, "make-sample-users: records must be 1 to 32767\n");
    return 1;
  }
  int error = morv::CreateBlankUserFile(path, static_cast<int>(records));
  if (error == 0) error = AddSampleSysop(path, static_cast<int>(records));
  if (error != 0) {
    std::fprintf(stderr, "make-sample-users: error %d writing %s\n", error, path.c_str());
    return 1;
  }
  std::printf("%s: %ld records of 128 bytes, %s at level %d\n", path.c_str(), records,
              SampleSysopName, SampleSysopLevel);
  return 0;
}
