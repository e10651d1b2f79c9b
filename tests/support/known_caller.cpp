/*
 * Builds a fixed user record and writes a given record over one slot of a scratch directory's
 * USERS file. The slot comes from the name's hash and the number of records in that file, so the
 * file must be in place first.
 */
#include "tests/support/known_caller.h"

#include <string>

#include "callers/user_hash.h"

namespace morv {

UserRecord KnownCaller() {
  UserRecord john;
  john.SetUserRecName("JOHN SMITH");
  john.SetUserRecPassword("SECRET");
  john.SetUserRecSecurity(20);
  UserOptions options;
  options.TimesOn = 5;
  options.UserFlagsWord = user_flags::LineFeedsOn | user_flags::ExpertMode;
  john.SetOptions(options);
  john.SetUserRecCity("HOMETOWN");
  john.SetUserRecLastOn("12-31-25 09:00");
  john.SetUserRecLastCallDate({25, 12, 31});
  john.SetUserRecDrops(0);
  john.SetUserRecBankedMinutes(0);
  john.SetUserRecDownloads(0);
  john.SetUserRecUploads(0);
  john.SetUserRecTimeUsed(0);
  return john;
}

int16_t PlaceInUserFile(const ScratchDir& dir, const UserRecord& record) {
  std::string users = dir.Read("USERS");
  const int16_t records = static_cast<int16_t>(users.size() / UserRecordLength);
  std::string name = record.UserRecName();
  // Trailing blanks are cut before hashing; an all-blank name becomes empty, since npos + 1 is 0.
  name.erase(name.find_last_not_of(' ') + 1);
  const UserHash hash = UserNameHash(name, records);
  // Slots count from 1: slot 3 begins at 2 * UserRecordLength.
  users.replace(static_cast<std::size_t>(hash.start - 1) * UserRecordLength, UserRecordLength,
                record.bytes());
  dir.Write("USERS", users);
  return hash.start;
}

}  // namespace morv
