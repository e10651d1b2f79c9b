// Writes the sample board's user file: pre-sized and blank-filled, as the operator's
// configuration program leaves a new board, with a few callers that show the level rules:
//
//   MARY OAK    level 10, the new-caller level: an ordinary caller
//   BEN LOCKE   level 4, below the lowest logon level: locked out (as the sysop's lock-out
//               key and the user editor's D leave a record)
//   KIM ASSIST  level 100, the sysop's level: a co-sysop who can try the sysop's commands
//               from a line
//   ROSA CHIEF  level 110, above the co-sysop: KIM ASSIST's user editor neither lists nor
//               finds her record
//   and a deleted slot (once OLD TIMER's) that the next new caller whose look-up passes it
//   takes over.
//
// Every caller sits where the look-up of this file puts him (the hashed probe), so the order
// below is the order they registered in. The sysop's own record (the logon name of the
// configuration) is not made here: the sysop registers at the first local logon and picks
// the password then, so no sample password guards the board's highest account. The board's
// README names the sample passwords; a board that takes real calls deletes these callers.
//
// The message file's checkpoint must count the slots in use: make_sample_messages takes the
// next user record this tool prints.
//
//   make-sample-users [path [records]]     (default: USERS, 1000 records)

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "callers/user_file.h"
#include "callers/user_hash.h"
#include "callers/user_record.h"
#include "platform/numbers.h"

namespace {

struct SampleCaller {
  const char* name;
  const char* password;
  int16_t level;
  const char* city;
  const char* lastOn;
  int16_t timesOn;
  bool deleted;  // the slot as the user editor's D leaves it
};

// Levels of the sample configuration: lowest logon level 5, new callers 10, sysop 100.
constexpr SampleCaller kSampleCallers[] = {
    {"MARY OAK", "ACORN7", 10, "SPRINGFIELD", "12-01-26 07:45 PM", 12, false},
    {"BEN LOCKE", "KEYHOLE", 4, "SHELBYVILLE", "11-20-26 11:10 PM", 3, false},
    {"KIM ASSIST", "OWLNIGHT", 100, "SAMPLE BOARD", "01-01-26 09:00 AM", 1, false},
    {"ROSA CHIEF", "HIGHROAD", 110, "CAPITAL CITY", "12-10-26 08:30 AM", 40, false},
    {"OLD TIMER", "", 4, "OGDENVILLE", "01-01-80 10:00 AM", 0, true},
};

// The whole file in memory, read as the look-up reads it.
class UsersInMemory : public morv::UserRecordReader {
 public:
  explicit UsersInMemory(int records)
      : bytes_(static_cast<std::size_t>(records) * morv::UserRecordLength, ' '),
        records_(records) {}
  int ReadUserRecord(int number, morv::Record& record) override {
    if (number < 1 || number > records_) return 63;
    record = morv::Record(bytes_.substr(Offset(number), morv::UserRecordLength));
    return 0;
  }
  void Write(int number, const std::string& record) {
    bytes_.replace(Offset(number), morv::UserRecordLength, record);
  }
  const std::string& bytes() const { return bytes_; }

 private:
  static std::size_t Offset(int number) {
    return static_cast<std::size_t>(number - 1) * morv::UserRecordLength;
  }
  std::string bytes_;
  int records_;
};

morv::UserRecord RecordOf(const SampleCaller& caller) {
  morv::UserRecord record;
  record.SetUserRecName(caller.name);
  record.SetUserRecPassword(caller.password);
  record.SetUserRecSecurity(caller.level);
  morv::UserOptions options;
  options.TimesOn = caller.timesOn;
  options.RegistrationDate = morv::EncodeDosDate(morv::DosDate{2026, 1, 1});
  record.SetOptions(options);
  record.SetUserRecCity(caller.city);
  record.SetUserRecLastOn(caller.lastOn);
  const std::string lastOn = caller.lastOn;  // "MM-DD-YY HH:MM AM"
  record.SetUserRecLastCallDate({static_cast<uint8_t>(std::atoi(lastOn.substr(6, 2).c_str())),
                                 static_cast<uint8_t>(std::atoi(lastOn.substr(0, 2).c_str())),
                                 static_cast<uint8_t>(std::atoi(lastOn.substr(3, 2).c_str()))});
  record.SetUserRecDrops(0);
  record.SetUserRecBankedMinutes(0);
  record.SetUserRecTimeUsed(0);
  record.SetUserRecDownloads(0);
  record.SetUserRecUploads(0);
  record.SetUserRecTodayDownloads(0);
  record.SetUserRecTodayBytes(0);
  record.SetUserRecDownloadBytes(0);
  record.SetUserRecUploadBytes(0);
  if (caller.deleted) record.SetUserRecName(std::string("\0deleted user", 13));
  return record;
}

// Places each caller where the look-up of the file so far finds his slot. Returns the slots
// used (the checkpoint's next user record is one more), or -1 when one finds no slot or
// meets a caller already placed.
int PlaceSampleCallers(UsersInMemory& users, int records) {
  int used = 0;
  for (const SampleCaller& caller : kSampleCallers) {
    morv::Record buffer(morv::UserRecordLength);
    const morv::FindUserResult slot = morv::FindUser(users, buffer, caller.name, "",
                                                     morv::UserKeyFields{},
                                                     static_cast<int16_t>(records));
    if (slot.found || slot.record < 1) return -1;
    users.Write(slot.record, RecordOf(caller).bytes());
    ++used;
  }
  return used;
}

int WriteWhole(const std::string& path, const std::string& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return 75;
  const bool written = ::pwrite(fd, bytes.data(), bytes.size(), 0) ==
                       static_cast<ssize_t>(bytes.size());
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
  int used = 0;
  if (error == 0) {
    UsersInMemory users(static_cast<int>(records));
    used = PlaceSampleCallers(users, static_cast<int>(records));
    error = used < 0 ? 63 : WriteWhole(path, users.bytes());
  }
  if (error != 0) {
    std::fprintf(stderr, "make-sample-users: error %d writing %s\n", error, path.c_str());
    return 1;
  }
  std::printf("%s: %ld records of 128 bytes, %d slots in use (next user record %d)\n",
              path.c_str(), records, used, used + 1);
  return 0;
}
