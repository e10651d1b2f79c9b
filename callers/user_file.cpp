/*
 * Finds, reads, claims and writes callers' records in the user file, and moves settings between a
 * record and the session state. OpenUserFile makes the file ready, and the other routines work
 * through one shared UserRecordBuffer, so a read or search replaces what was in it. ErrorCode
 * carries the result of the file work. A newcomer's slot is searched for, then claimed under node
 * locks with the key seen in the search as proof that nobody took it since. At logon
 * LoadCallerSettings unpacks the record, and StoreCallerPreferences packs the settings back
 * without writing them to disk.
 */
#include "callers/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string>

#include "callers/preferences.h"
#include "core/callers_log.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "messages/message_file.h"
#include "transfers/protocols.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/text.h"
#include "terminal/colours.h"
#include "terminal/output.h"

namespace morv {

namespace {

// Ten retries of 30 seconds each make a caller wait up to five minutes for a file held by another
// program.
constexpr int OpenRetries = 10;
constexpr int64_t OpenRetryMillis = 30000;

// Turns a bool into the 16-bit true and false values the board's state fields use.
int16_t Truth(bool value) { return value ? TrueValue : FalseValue; }

// Lets FindUser read through the node's file table. It keeps a reference to the node and expects
// the user file to be open already.
class FileFiveReader : public UserRecordReader {
 public:
  explicit FileFiveReader(Node& node) : node_(node) {}
  int ReadUserRecord(int number, Record& record) override {
    // The file table reads "the next record" for 0; the user file has no record 0.
    if (number < 1) return ErrBadRecordNumber;
    std::string bytes;
    int error = NodeFiles(node_).Get(UserFileNumber, number, bytes);
    // The bytes are moved in only after a good read, so a failed read leaves the record as it was.
    if (error == 0) record.bytes() = std::move(bytes);
    return error;
  }

 private:
  Node& node_;
};

// Sets the date word together with its parts and text, so that these fields describe the same day.
// Change the registration date through here, not field by field.
void SetRegistrationParts(CallerState& caller, uint16_t word) {
  caller.RegistrationDate = word;
  DosDate date = DecodeDosDate(word);
  caller.RegistrationYear = date.year;
  caller.RegistrationMonth = date.month;
  caller.RegistrationDay = date.day;
  caller.RegistrationDateText = DateWordText(word);
}

std::string NumberDigits(int value) { return std::to_string(value); }

}  // namespace

// An empty current name means that no other user file has been chosen, and the configured one
// applies.
std::string ActiveUserFileName(const Node& node) {
  const std::string& current = node.cycle.caller.CurrentUserFileName;
  return current.empty() ? node.config.UsersFileName : current;
}

namespace {

// A user file that group or others can read (a board copied with the usual umask, a backup
// put back) is made the owner's alone, and the log says so; the next open finds nothing to do.
void KeepUserFilePrivate(Node& node, int number) {
  const OpenFileInfo* info = NodeFiles(node).Info(number);
  struct stat status {};
  // A file that is not in the table or cannot be examined is passed over quietly: this is an extra
  // step and must not make the open fail.
  if (info == nullptr || ::stat(info->hostPath.c_str(), &status) != 0) return;
  if ((status.st_mode & (S_IRWXG | S_IRWXO)) == 0 || !S_ISREG(status.st_mode)) return;
  // Keeps the owner's bits and drops the rest: mode 0644 becomes 0600. If the change is refused,
  // nothing is logged.
  if (::chmod(info->hostPath.c_str(), status.st_mode & S_IRWXU) != 0) return;
  // The error code is kept across the log write, so that OpenUserFile's result still stands for
  // its caller.
  const int error = node.cycle.ErrorCode;
  WriteCallersLog(node, "User file made readable by its owner only", LogKind::Untimed);
  node.cycle.ErrorCode = error;
}

}  // namespace

// Returns the number of whole records. A result of 0 can mean a failed open or an empty file;
// ErrorCode tells them apart. Any user file open before is closed first, so this also serves to
// switch to another file.
int16_t OpenUserFile(Node& node) {
  CycleState& cycle = node.cycle;
  FileTable& files = NodeFiles(node);
  const std::string name = ActiveUserFileName(node);
  cycle.ErrorCode = 0;
  cycle.caller.UserFileRecords = 0;
  files.Close(UserFileNumber);
  // A user file made here is readable by its owner only: it holds passwords.
  auto open = [&] {
    return files.Open(UserFileNumber, name, FileMode::Random, UserRecordLength, 0600);
  };
  int error = open();
  // An access error is waited for while another program may hold the file, never when the
  // file is a directory or the host refuses it: waiting cannot change those.
  const bool lasting = error == ErrPathFileAccess && !LastingFileTrouble(node, name).empty();
  // Waits only for an access error that may pass, and only with sharing active; any other error
  // ends the loop at once. The node does nothing else during these sleeps.
  for (int retry = 0; error == ErrPathFileAccess && !lasting && cycle.core.ShareActive != 0 &&
                      retry < OpenRetries;
       ++retry) {
    node.platform.clock->SleepMillis(OpenRetryMillis);
    error = open();
  }
  cycle.ErrorCode = error;
  if (error != 0) return 0;
  KeepUserFilePrivate(node, UserFileNumber);
  // Records past 32767 cannot be numbered by the board: the count stops there.
  int64_t records = files.Lof(UserFileNumber) / UserRecordLength;
  // A file of 40,000 records gives 32767, which is also the most the 16-bit count can hold. An
  // incomplete record at the end is dropped by the division above.
  cycle.caller.UserFileRecords = static_cast<int16_t>(records > 32767 ? 32767 : records);
  return cycle.caller.UserFileRecords;
}

// Writes the given number of all-blank records and returns 0 or a DOS error code. An existing file
// is emptied first, and a failure leaves the part already written in place.
int CreateBlankUserFile(const std::string& hostPath, int records) {
  int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return DosErrorFromErrno(errno);
  // The mode given to open applies only to a file it creates; an existing one keeps its old mode,
  // so it is set here before any record is written.
  int error = ::fchmod(fd, 0600) == 0 ? 0 : DosErrorFromErrno(errno);
  // Blanks go out in blocks of 64 records: 100 records take one full block and one of 36, if no
  // write is cut short.
  const std::string blank(static_cast<std::size_t>(UserRecordLength) * 64, ' ');
  // The size is computed in 64 bits so that a large record count cannot overflow. With zero
  // records the loop is skipped and the file stays empty.
  for (int64_t left = static_cast<int64_t>(records) * UserRecordLength; error == 0 && left > 0;) {
    ssize_t wrote = ::write(fd, blank.data(),
                            static_cast<std::size_t>(std::min<int64_t>(left, blank.size())));
    // A signal interrupted the call before anything was written, so the same block is tried again.
    if (wrote < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a full disk; going round again could loop for ever.
    if (wrote <= 0) {
      error = wrote < 0 ? DosErrorFromErrno(errno) : ErrDiskFull;
      break;
    }
    // Subtracts what was really written, so a short write is followed by the remainder.
    left -= wrote;
  }
  // Closing can report a write error that came late. An earlier error is kept, as it is the first
  // cause.
  if (::close(fd) != 0 && error == 0) error = DosErrorFromErrno(errno);
  return error;
}

// Reads into the shared buffer, replacing any changes there that were not yet written. The error
// is both returned and left in ErrorCode.
int ReadUserRecord(Node& node, int number) {
  FileFiveReader reader(node);
  int error = reader.ReadUserRecord(number, node.cycle.caller.UserRecordBuffer.record());
  node.cycle.ErrorCode = error;
  return error;
}

// Writes the shared buffer to the given record. A number outside 1 to 32767 gives a bad record
// number error without touching the file.
int WriteUserRecord(Node& node, int number) {
  int error = ErrBadRecordNumber;
  if (number >= 1 && number <= 32767) {
    error = NodeFiles(node).Put(UserFileNumber, number, node.cycle.caller.UserRecordBuffer.bytes());
  }
  node.cycle.ErrorCode = error;
  return error;
}

// Opens the active user file and searches it for the key, and for the second key if one is
// configured. When nobody is found, CallerRecordNumber holds the slot offered to a newcomer, or 0
// if there is none.
FindUserResult FindUserInFile(Node& node, std::string_view key, std::string_view secondKey) {
  CallerState& caller = node.cycle.caller;
  const int16_t size = OpenUserFile(node);
  // Saved now because the search below must not hide whether the open itself worked.
  const int openError = node.cycle.ErrorCode;
  FileFiveReader reader(node);
  FindUserResult result = FindUser(reader, caller.UserRecordBuffer.record(), key, secondKey,
                                   KeyFieldsOf(node.config), size);
  node.cycle.ErrorCode = openError;  // read errors inside the search only skip a record
  // Without a search there is nothing to report, so the record number and slot fields keep their
  // earlier values.
  if (!result.searched) return result;
  caller.CallerRecordNumber = result.record;
  caller.NewUserSlotReused = !result.found && result.reusable != 0;
  // The key now in the offered slot is remembered; ReserveNewCallerSlot compares it with the disk
  // to see whether the slot has changed hands.
  caller.NewUserSlotKey = result.found ? std::string() : result.slotKey;
  return result;
}

// Marks the slot chosen by FindUserInFile as taken. The user block must be locked by the caller,
// otherwise another node could write between the comparison and the write here.
SlotClaim ReserveNewCallerSlot(Node& node, std::string_view secondKey) {
  CallerState& caller = node.cycle.caller;
  const UserKeyFields fields = KeyFieldsOf(node.config);
  const int number = caller.CallerRecordNumber;
  OpenUserFile(node);
  // The open error has to be tested first, because ReadUserRecord overwrites ErrorCode.
  if (node.cycle.ErrorCode != 0 || ReadUserRecord(node, number) != 0) return SlotClaim::Failed;
  UserRecord& record = caller.UserRecordBuffer;
  // Another node may have reserved or registered into the slot since the look-up; a
  // reservation that was already there then is a stale one and stays reusable.
  if (record.Field(fields.keyStart, fields.keyLength) != caller.NewUserSlotKey) {
    return SlotClaim::Taken;
  }
  // Puts a placeholder in the key field until the real registration is written.
  record.SetField(fields.keyStart, fields.keyLength, "NEWUSER");
  if (fields.HasSecondKey()) record.SetField(fields.secondStart, fields.secondLength, secondKey);
  if (WriteUserRecord(node, number) != 0) return SlotClaim::Failed;
  // Read back from the field so that it has the same form as a later read from disk, which makes
  // the two comparable.
  caller.NewUserSlotKey = record.Field(fields.keyStart, fields.keyLength);
  return SlotClaim::Reserved;
}

// Claims a slot, searching again whenever another node was quicker. Reserved and Failed return
// with the user block still locked, while FoundCaller and NoRoom return with the user file locked;
// releasing these is left to the caller.
NewCallerSlot ClaimNewCallerSlot(Node& node, std::string_view key, std::string_view secondKey) {
  CallerState& caller = node.cycle.caller;
  // Each pass follows a change another node made; more passes than this mean the file
  // is being filled faster than one caller can be placed, and this caller gets no record.
  constexpr int MaxPasses = 10;
  for (int pass = 0; pass < MaxPasses; ++pass) {
    if (NodeLock(node, LockAction::LockUserBlock) == LockOutcome::NotHad) {
      return NewCallerSlot::NotHad;
    }
    // The user file lock is let go only once the block lock is held, so there is no moment between
    // them without a lock.
    NodeLock(node, LockAction::ReleaseUserFile);
    switch (ReserveNewCallerSlot(node, secondKey)) {
      case SlotClaim::Reserved:
        return NewCallerSlot::Reserved;
      case SlotClaim::Failed:
        return NewCallerSlot::Failed;
      case SlotClaim::Taken:
        break;
    }
    // The new search runs under the user file lock, so the block is released before that lock is
    // asked for.
    NodeLock(node, LockAction::ReleaseUserBlock);
    if (NodeLock(node, LockAction::LockUserFile) == LockOutcome::NotHad) {
      return NewCallerSlot::NotHad;
    }
    // The other node may have registered this very caller, in which case a second record must not
    // be made.
    FindUserResult again = FindUserInFile(node, key, secondKey);
    if (again.found) return NewCallerSlot::FoundCaller;
    if (caller.CallerRecordNumber == 0) return NewCallerSlot::NoRoom;
  }
  // Clears the number of the last slot offered, which was never claimed, so that no later write
  // can go to it.
  caller.CallerRecordNumber = 0;
  return NewCallerSlot::NoRoom;
}

// Saves a changed record without undoing what another node wrote to it meanwhile. It compares
// three copies: asRead from before the changes, the buffer with the changes, and the record now on
// disk. ErrorCode may be 0 for NotOurs, so callers must look at the result.
RecordWrite WriteKnownCallerRecord(Node& node, const UserRecord& asRead) {
  CallerState& caller = node.cycle.caller;
  const UserKeyFields fields = KeyFieldsOf(node.config);
  const int number = caller.CallerRecordNumber;
  if (NodeLock(node, LockAction::LockUserBlock) == LockOutcome::NotHad) {
    return RecordWrite::NotHad;
  }
  // A copy is needed because reading the disk record goes through this same buffer.
  const UserRecord ours = caller.UserRecordBuffer;
  RecordWrite result = RecordWrite::Failed;
  OpenUserFile(node);
  if (node.cycle.ErrorCode == 0 && ReadUserRecord(node, number) == 0) {
    const UserRecord disk = caller.UserRecordBuffer;
    caller.UserRecordBuffer = ours;
    // A different key means that the record now belongs to someone else, and nothing is written.
    if (disk.Field(fields.keyStart, fields.keyLength) !=
        asRead.Field(fields.keyStart, fields.keyLength)) {
      result = RecordWrite::NotOurs;
    } else {
      std::string& bytes = caller.UserRecordBuffer.record().bytes();
      const std::string& before = asRead.bytes();
      const std::string& now = disk.bytes();
      for (std::size_t i = 0; i < bytes.size() && i < before.size() && i < now.size(); ++i) {
        // A byte this session left alone takes the disk's value. If A was read and is still A here
        // while the disk has B, B is kept; if it was changed here to C, C is written.
        if (bytes[i] == before[i]) bytes[i] = now[i];
      }
      result = WriteUserRecord(node, number) == 0 ? RecordWrite::Written : RecordWrite::Failed;
    }
  } else {
    // The read may have replaced the buffer, so the caller's changes are put back even on failure.
    caller.UserRecordBuffer = ours;
  }
  // Keeps the error of the read or write from being replaced by the outcome of the unlock.
  const int error = node.cycle.ErrorCode;
  NodeLock(node, LockAction::ReleaseUserBlock);
  node.cycle.ErrorCode = error;
  return result;
}

// Gives a new caller's record its starting values in the buffer only. Password and city are not
// set here, so they keep whatever the buffer holds.
void InitUserRecord(Node& node) {
  const NodeConfig& config = node.config;
  CallerState& caller = node.cycle.caller;
  UserRecord& record = caller.UserRecordBuffer;
  record.SetUserRecName(caller.CallerName);
  UserOptions options;  // times on 0, protocol " ", colour "0", margin 64, line feeds ...
  options.EchoLetter = config.PortModeSetting.empty() ? 'M' : config.PortModeSetting.front();
  record.SetOptions(options);
  record.SetUserRecDownloads(0);
  record.SetUserRecUploads(0);
  // With ratios off these four fields are left untouched, not zeroed.
  if (config.RatiosActive != 0) {
    record.SetUserRecTodayDownloads(0.0f);
    record.SetUserRecTodayBytes(0.0f);
    record.SetUserRecDownloadBytes(0.0f);
    record.SetUserRecUploadBytes(0.0f);
  }
  record.SetUserRecSecurity(caller.CallerSecurity);
  record.SetUserRecTimeUsed(0);
  record.SetUserRecDrops(0);
  record.SetUserRecBankedMinutes(0);
}

// Packs the current settings into the buffer; a separate write must follow to save them. The
// fields and bits must match those LoadCallerSettings unpacks, so a new setting has to be added in
// both.
void StoreCallerPreferences(Node& node) {
  const CallerState& caller = node.cycle.caller;
  const TerminalState& terminal = node.cycle.terminal;
  UserOptions options;
  options.TimesOn = caller.TimesOn;
  options.LastMessageRead = caller.LastMessageRead;
  options.DefaultProtocol = caller.DefaultProtocol.empty() ? ' ' : caller.DefaultProtocol.front();
  options.ColorByte = EncodeColorByte(
      ColorChoice{caller.TextColorNumber, caller.TextBright == "1", terminal.GraphicsMode});
  options.RightMargin = caller.RightMargin;
  // The word is built from zero, so a bit without a line below is cleared in the record.
  uint16_t flags = 0;
  auto flag = [&flags](bool on, uint16_t bit) {
    if (on) flags |= bit;
  };
  flag(caller.PromptBellOn, user_flags::PromptBellOn);
  flag(caller.ExpertMode, user_flags::ExpertMode);
  flag(terminal.NullsOn, user_flags::NullsOn);
  flag(terminal.UpperCaseOnly, user_flags::UpperCaseOnly);
  flag(terminal.LineFeedsOn, user_flags::LineFeedsOn);
  flag(caller.CheckOldBulletins, user_flags::CheckOldBulletins);
  flag(caller.SkipNewFilesCheck, user_flags::SkipNewFilesCheck);
  flag(caller.AutoDownloadOn, user_flags::AutoDownloadOn);
  flag(caller.RequiredQuestionnaireDone, user_flags::RequiredQuestionnaireDone);
  flag(caller.MailWaiting, user_flags::MailWaiting);
  // Stored the other way round: the record says highlighting is on, the session says colours are
  // off.
  flag(!terminal.ColorsOff, user_flags::HighlightingOn);
  flag(terminal.CallerTurboKey, user_flags::CallerTurboKey);
  flag(caller.PersonalFileWaiting, user_flags::PersonalFileWaiting);
  flag(caller.SpareUserFlag, user_flags::SpareUserFlag);
  options.UserFlagsWord = flags;
  options.RegistrationDate = caller.RegistrationDate;
  // One byte holds the page length.
  options.PageLength = static_cast<uint8_t>(
      terminal.PageLength < 0 ? 0 : terminal.PageLength > 255 ? 255 : terminal.PageLength);
  options.EchoLetter = caller.IdlePortMode.empty() ? 'M' : caller.IdlePortMode.front();
  node.cycle.caller.UserRecordBuffer.SetOptions(options);
}

// Spreads the record in the buffer over the session state. The record must have been read before,
// and the order matters, since several calls take only the node and work on fields set just above
// them.
void LoadCallerSettings(Node& node) {
  const NodeConfig& config = node.config;
  CallerState& caller = node.cycle.caller;
  TerminalState& terminal = node.cycle.terminal;
  const MessageState& board = node.cycle.messages;
  const UserRecord& record = caller.UserRecordBuffer;
  const UserOptions options = record.Options();

  // Someone logging on under the sysop name gets the configured sysop level, whatever the record
  // says.
  caller.CallerSecurity =
      caller.SysopNameLogon ? config.SysopSecurity : record.UserRecSecurity();
  caller.CallerLogonLevel = caller.CallerSecurity;
  caller.DroppedCarrierCount = record.UserRecDrops();
  caller.StoredBankMinutes = record.UserRecBankedMinutes();

  caller.LastMessageRead = options.LastMessageRead;
  caller.DefaultProtocol = std::string(1, ProtocolFromOption(options.DefaultProtocol));
  SetDefaultProtocol(node);

  const ColorChoice colour = DecodeColorByte(options.ColorByte);
  caller.TextColorNumber = colour.TextColorNumber;
  caller.TextBright = colour.Bright ? "1" : "0";
  // Bright with colour number 33 gives the escape sequence ESC[1;40;33m, on a black background.
  // Without a configured emphasis the string stays empty and no colour code is sent.
  terminal.NormalColor = config.ConfiguredEmphasis.empty()
                             ? std::string()
                             : "\x1b[" + caller.TextBright + ";40;" +
                                   NumberDigits(caller.TextColorNumber) + "m";
  int16_t mode = colour.GraphicsMode;
  if (mode == 1 && !terminal.EightBitLine) mode = 0;  // IBM characters need 8 bits
  terminal.GraphicsMode = mode;
  // Called after the fallback above, so the colour strings suit the mode really in use.
  SetColourStrings(node, mode);

  caller.RightMargin = MarginFromOption(options.RightMargin);
  // In a conference the city already known is kept.
  if (!board.InConference) caller.CityText = TrimBlanks(record.UserRecCity());

  const uint16_t flags = options.UserFlagsWord;
  auto on = [flags](uint16_t bit) { return (flags & bit) != 0; };
  caller.PromptBellOn = on(user_flags::PromptBellOn);
  caller.ExpertMode = on(user_flags::ExpertMode);
  terminal.NullsOn = on(user_flags::NullsOn);
  terminal.UpperCaseOnly = on(user_flags::UpperCaseOnly);
  terminal.LineFeedsOn = on(user_flags::LineFeedsOn);
  caller.CheckOldBulletins = on(user_flags::CheckOldBulletins);
  caller.SkipNewFilesCheck = on(user_flags::SkipNewFilesCheck);
  caller.AutoDownloadOn = on(user_flags::AutoDownloadOn);
  caller.RequiredQuestionnaireDone = on(user_flags::RequiredQuestionnaireDone);
  caller.MailWaiting = on(user_flags::MailWaiting);
  terminal.ColorsOff = !on(user_flags::HighlightingOn);
  terminal.CallerTurboKey = on(user_flags::CallerTurboKey);
  caller.PersonalFileWaiting = on(user_flags::PersonalFileWaiting);
  caller.SpareUserFlag = on(user_flags::SpareUserFlag);
  terminal.PromptTurboKey = 0;
  // Needs the ColorsOff value set from the record a few lines earlier.
  SetHighlightStrings(node, terminal.ColorsOff);

  GetRegistrationDate(node);
  terminal.PageLength = options.PageLength;

  if (!board.SubboardFlag) {
    const std::string letter(1, EchoFromOption(options.EchoLetter));
    // Compared before the assignment below, after which the two would be equal. The confirmation
    // is given only for a real change, but the port mode is switched either way.
    const bool changed = letter != caller.IdlePortMode;
    caller.IdlePortMode = letter;
    if (changed) ConfirmEchoSetting(node);
    SwitchPortMode(node, caller.IdlePortMode);
  }

  // Five zero bytes when nulls are on. This and LineFeedsOn are set before BuildLineEnd runs.
  terminal.NullText = terminal.NullsOn ? std::string(5, '\0') : std::string();
  BuildLineEnd(node);
  terminal.KeyCheckedOutput = config.StrictXon != 0 || terminal.UpperCaseOnly;
  caller.CallerPassword = record.UserRecPassword();
}

// Leaves true or false in CheckResult. Text that is not a date changes none of the registration
// fields.
void ParseDate(Node& node, std::string_view text) {
  std::optional<uint16_t> word = ParseDateText(text);
  node.cycle.CheckResult = Truth(word.has_value());
  if (word) SetRegistrationParts(node.cycle.caller, *word);
}

// A stored 0 means that no date was recorded. Today then goes into the date word and its parts,
// and a later StoreCallerPreferences packs that date into the record.
void GetRegistrationDate(Node& node) {
  CallerState& caller = node.cycle.caller;
  const uint16_t stored = caller.UserRecordBuffer.Options().RegistrationDate;
  if (stored != 0) {
    SetRegistrationParts(caller, stored);
  } else {
    SetRegistrationDateToday(node);
    // Must follow the call above, which also sets the text; the text shown is that of the zero
    // date, not of today.
    caller.RegistrationDateText = DateWordText(0);
  }
}

// The year has seven bits counted from 1980, and 1980 plus 127 is 2107. A clock outside that span
// gets the nearest year with its own month and day.
void SetRegistrationDateToday(Node& node) {
  LocalTime now = node.platform.clock->Now();
  // The date word holds the years 1980 to 2107.
  int year = now.year < 1980 ? 1980 : now.year > 2107 ? 2107 : now.year;
  SetRegistrationParts(node.cycle.caller, EncodeDosDate(DosDate{year, now.month, now.day}));
}

// Locks the message file and then the user file before searching. NotHad returns with neither lock
// gained here; the other results return with both held, for the caller to release.
CallerLookUp LookUpCallerLocked(Node& node, std::string_view key, std::string_view secondKey) {
  if (NodeLock(node, LockAction::LockMessageFile) == LockOutcome::NotHad) return CallerLookUp::NotHad;
  if (NodeLock(node, LockAction::LockUserFile) == LockOutcome::NotHad) {
    // The first lock is given back, so that a failed second one does not keep other nodes out of
    // the message file.
    NodeLock(node, LockAction::ReleaseMessageFile);
    return CallerLookUp::NotHad;
  }
  node.cycle.ModeWord = 1;
  ReadCheckpointRecord(node);
  node.cycle.ErrorCode = 0;
  // A count below 1 covers both a failed open and an empty file. A file open for reading only is
  // refused too, though it could be searched.
  if (OpenUserFile(node) < 1 || OpenedReadOnly(node, UserFileNumber)) return CallerLookUp::Unusable;
  return FindUserInFile(node, key, secondKey).found ? CallerLookUp::Found : CallerLookUp::NotFound;
}

// Searches any user file by name through its own stream, so the open user file, the shared buffer
// and ErrorCode are not touched. Returns the record number, 0 for no match and -1 for a file that
// cannot be opened.
int16_t FindNameInUserFile(Node& node, const std::string& fileName, std::string_view name,
                           UserRecord* record) {
  const ResolvedName file = NodeNames(node).Resolve(fileName);
  if (!file.ok() || file.isDevice()) return -1;
  std::ifstream in(file.hostPath, std::ios::binary);
  if (!in) return -1;
  const std::string wanted = UpperCase(TrimBlanks(std::string(name)));
  // A blank name would otherwise match the unused records, which CreateBlankUserFile fills with
  // spaces.
  if (wanted.empty()) return 0;
  std::string bytes(UserRecordLength, '\0');
  for (int number = 1; number <= 32767; ++number) {
    // An incomplete record at the end fails this read and ends the search.
    if (!in.read(bytes.data(), UserRecordLength)) break;
    if (bytes[0] == '\0') continue;  // a deleted record holds no caller
    const UserRecord candidate(bytes);
    if (UpperCase(TrimBlanks(candidate.UserRecName())) != wanted) continue;
    // The output is optional and is written only on a match.
    if (record) *record = candidate;
    return static_cast<int16_t>(number);
  }
  return 0;
}

}  // namespace morv
