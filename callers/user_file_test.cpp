/*
 * Exercises the user file at three depths: packing and unpacking the 128-byte record in memory,
 * reading and writing records on disk, and claiming a new caller's slot while another node
 * competes for it. The memory tests use a bare terminal fixture. The disk tests build a board in a
 * scratch directory, and two fixtures over one directory act as two nodes that share nothing but
 * its files and locks. The claim tests depend on call order: user-file lock, look-up, then claim,
 * because the claim compares the slot with what that look-up saw. Time is a fake clock, so waits
 * for a lock pass without real delay.
 */
#include "callers/user_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/file_helpers.h"
#include "core/node.h"
#include "core/node_lock.h"
#include "messages/message_records.h"
#include "platform/text.h"
#include "terminal/output.h"
#include "tests/support/board_fixture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// The user file's settings of a board, on a node whose fake clock starts at 1 January 2026.
void SetUpUserFile(Node& node) {
  // The key field is columns 1-31, the whole name field, so the slot keys compared further down
  // are 31 bytes long. The port mode "M" is what a record with an unusable echo letter falls back
  // to. The emphasis text must not be empty for a normal colour to be built at all, and one test
  // empties it to show that.
  node.config.UsersFileName = "USERS";
  node.config.NewUserSecurity = 10;
  node.config.SysopSecurity = 100;
  node.config.HashFieldStart = 1;
  node.config.HashFieldLength = 31;
  node.config.PortModeSetting = "M";
  node.config.ConfiguredEmphasis = "\x1b[1;33m";
}

std::unique_ptr<TerminalFixture> MakeNode() {
  // No user file exists behind this node. Its tests set `UserRecordBuffer` directly and never open
  // file 5.
  auto fixture = std::make_unique<TerminalFixture>();
  SetUpUserFile(fixture->node);
  return fixture;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  // Appending one character at a time keeps zero bytes, which a C string literal would end at.
  // Values above 127, such as 0xD2, become the same bit pattern in a `char`.
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

TEST(InitUserRecord, FreshRecordKeepsWhatTheRegistrationFillsIn) {
  // With ratios off the 16 counter bytes keep the old contents, and with ratios on they are
  // zeroed. The rest of the expected record is the same in both rounds.
  for (int16_t ratios : {0, -1}) {
    SCOPED_TRACE(ratios);
    auto nodeFixture = MakeNode();
    Node& node = nodeFixture->node;
    node.config.RatiosActive = ratios;
    node.config.PortModeSetting = "C";
    CallerState& caller = node.cycle.caller;
    // The slot as the look-up left it: another caller's leftovers in every field.
    caller.UserRecordBuffer = UserRecord(std::string(128, 'x'));
    caller.CallerName = "JOHN SMITH";
    caller.CallerSecurity = 10;
    InitUserRecord(node);

    // The expected record is built field by field, in file order, and must come to 128 bytes: 31
    // name, 15 password, 2 security, 14 options, 24 city, 3 for filler, drops and bank, 16
    // counters, 17 last on, 6 at the end. An 'x' marks a byte that `InitUserRecord` must leave
    // alone because the registration dialogue fills it later.
    std::string expected = "JOHN SMITH" + std::string(21, ' ');
    expected += std::string(15, 'x');                                   // password: dialogue
    expected += Bytes({10, 0});
    expected += Bytes({0, 0, 0, 0, ' ', '0', 64, 0, 16, 0, 0, 0, 23, 'C'});
    expected += std::string(24, 'x');                                   // city: dialogue
    expected += Bytes({'x', 0, 0});                                     // filler, drops, bank
    expected += ratios ? std::string(16, '\0') : std::string(16, 'x');  // MBF counters
    expected += std::string(14 + 3, 'x');                               // last on: dialogue
    expected += std::string(6, '\0');                                   // downloads ... time
    EXPECT_EQ(caller.UserRecordBuffer.bytes(), expected);
  }
}

TEST(CallerSettings, PackedPreferencesComeBackUnpacked) {
  auto nodeFixture = MakeNode();
  Node& node = nodeFixture->node;
  CallerState& caller = node.cycle.caller;
  TerminalState& terminal = node.cycle.terminal;
  // The 'x' filling makes a stray write visible: whatever lies outside the 14 option bytes must
  // still be 'x' after packing.
  caller.UserRecordBuffer = UserRecord(std::string(128, 'x'));
  caller.TimesOn = 7;
  caller.LastMessageRead = 1234;
  caller.DefaultProtocol = "Y";
  caller.TextColorNumber = 32;
  caller.TextBright = "1";
  terminal.GraphicsMode = 2;
  caller.RightMargin = 60;
  caller.PromptBellOn = true;
  caller.ExpertMode = true;
  terminal.NullsOn = true;
  terminal.LineFeedsOn = false;
  caller.CheckOldBulletins = true;
  caller.AutoDownloadOn = true;
  caller.MailWaiting = true;
  terminal.ColorsOff = false;
  terminal.CallerTurboKey = true;
  caller.SpareUserFlag = true;
  caller.RegistrationDate = EncodeDosDate({2025, 12, 24});
  terminal.PageLength = 40;
  caller.IdlePortMode = "I";
  StoreCallerPreferences(node);

  const std::string& bytes = caller.UserRecordBuffer.bytes();
  // The option bytes start at offset 48, with words stored low byte first: 1234 is 0x04D2, so D2
  // 04. The colour byte is three times the colour less 63, plus 21 for bright, plus the graphics
  // mode: 96 - 63 + 21 + 2 = 56. The date is 45 years after 1980, month 12, day 24: 45 * 512 + 12
  // * 32 + 24 = 0x5B98. `ColorsOff` is stored inverted, so FALSE sets the 1024 bit.
  EXPECT_EQ(bytes.substr(48, 14),
            Bytes({7, 0, 0xD2, 0x04, 'Y', 3 * 32 - 63 + 21 + 2, 60, 0,
                   0xA7, 0x2E,  // 1 + 2 + 4 + 32 + 128 + 512 + 1024 + 2048 + 8192
                   0x98, 0x5B, 40, 'I'}));
  std::string outside = bytes;
  outside.replace(48, 14, std::string(14, 'x'));
  EXPECT_EQ(outside, std::string(128, 'x'));  // nothing else is touched

  // A second node receives nothing but the record and the echo letter, so the settings checked
  // below cannot be left over from the node that packed them.
  auto otherFixture = MakeNode();
  Node& other = otherFixture->node;
  other.cycle.caller.UserRecordBuffer = caller.UserRecordBuffer;
  other.cycle.caller.IdlePortMode = "I";
  LoadCallerSettings(other);
  const CallerState& loaded = other.cycle.caller;
  const TerminalState& shown = other.cycle.terminal;
  EXPECT_EQ(loaded.LastMessageRead, 1234);
  EXPECT_EQ(loaded.DefaultProtocol, "Y");
  EXPECT_EQ(loaded.TextColorNumber, 32);
  EXPECT_EQ(loaded.TextBright, "1");
  EXPECT_EQ(shown.GraphicsMode, 2);
  EXPECT_EQ(shown.NormalColor, "\x1b[1;40;32m");
  EXPECT_EQ(loaded.RightMargin, 60);
  EXPECT_TRUE(loaded.PromptBellOn);
  EXPECT_TRUE(loaded.ExpertMode);
  EXPECT_TRUE(shown.NullsOn);
  EXPECT_EQ(shown.NullText, std::string(5, '\0'));
  EXPECT_FALSE(shown.LineFeedsOn);
  EXPECT_FALSE(shown.UpperCaseOnly);
  EXPECT_TRUE(loaded.CheckOldBulletins);
  EXPECT_FALSE(loaded.SkipNewFilesCheck);
  EXPECT_TRUE(loaded.AutoDownloadOn);
  EXPECT_FALSE(loaded.RequiredQuestionnaireDone);
  EXPECT_TRUE(loaded.MailWaiting);
  EXPECT_FALSE(shown.ColorsOff);
  EXPECT_TRUE(shown.CallerTurboKey);
  EXPECT_FALSE(loaded.PersonalFileWaiting);
  EXPECT_TRUE(loaded.SpareUserFlag);
  EXPECT_EQ(loaded.RegistrationDateText, "12-24-25");
  EXPECT_EQ(loaded.RegistrationYear, 2025);
  EXPECT_EQ(shown.PageLength, 40);
  EXPECT_EQ(loaded.IdlePortMode, "I");

  // Stored again unchanged, the option bytes are the same.
  other.cycle.caller.TimesOn = 7;
  // The whole record is compared, so a setting that loads into a slightly different value, such as
  // a colour or a date, shows up as a changed byte here even if no check above names it.
  StoreCallerPreferences(other);
  EXPECT_EQ(other.cycle.caller.UserRecordBuffer.bytes(), bytes);
}

// A record as an older node might have left it.
UserRecord StoredRecord(const UserOptions& options) {
  // The values are chosen to show how they are read: the city has blanks at both ends, so trimming
  // is visible, and 200 banked minutes exceed 127, so a signed reading of that byte would come
  // back negative.
  UserRecord record;
  record.SetUserRecName("MARY JONES");
  record.SetUserRecPassword("ROSEBUD");
  record.SetUserRecSecurity(20);
  record.SetOptions(options);
  record.SetUserRecCity("  PORTLAND, OR ");
  record.SetUserRecDrops(4);
  record.SetUserRecBankedMinutes(200);
  return record;
}

// Loads a record whose option values are blank, out of range or zero. The flags word holds the
// upper-case bit alone, so the highlighting bit is clear, which turns colours off and empties the
// colour texts. The colour byte '0' is 48, that is 3 * 37 - 63: colour 37, not bright, graphics
// mode 0.
TEST(CallerSettings, ReadingRules) {
  UserOptions options;
  options.DefaultProtocol = ' ';
  options.ColorByte = '0';
  options.RightMargin = 80;
  options.UserFlagsWord = user_flags::UpperCaseOnly;
  options.PageLength = 0;
  options.EchoLetter = 'x';
  auto nodeFixture = MakeNode();
  Node& node = nodeFixture->node;
  // With strict XON off, the upper-case flag is the one reason left for `KeyCheckedOutput` to be
  // set. The next test turns this round.
  node.config.StrictXon = 0;
  node.cycle.terminal.PromptTurboKey = 1;
  // The letter in use differs from the "M" that the bad letter 'x' falls back to, so loading has
  // to change the echo and announce it.
  node.cycle.caller.IdlePortMode = "C";
  node.cycle.caller.UserRecordBuffer = StoredRecord(options);
  LoadCallerSettings(node);

  const CallerState& caller = node.cycle.caller;
  const TerminalState& terminal = node.cycle.terminal;
  EXPECT_EQ(caller.CallerSecurity, 20);
  EXPECT_EQ(caller.DroppedCarrierCount, 4);
  EXPECT_EQ(caller.StoredBankMinutes, 200);
  EXPECT_EQ(caller.DefaultProtocol, "N");          // blank
  EXPECT_EQ(caller.TextColorNumber, 37);           // "0": white
  EXPECT_EQ(caller.TextBright, "0");
  EXPECT_EQ(terminal.NormalColor, "");               // built, then emptied: highlighting off
  EXPECT_EQ(terminal.GraphicsMode, 0);
  EXPECT_EQ(caller.RightMargin, 72);               // 80 stored
  EXPECT_EQ(caller.CityText, "PORTLAND, OR");
  EXPECT_TRUE(terminal.ColorsOff);               // highlighting bit clear
  EXPECT_EQ(terminal.GraphicsLetter, "");
  EXPECT_EQ(terminal.EmphasisColor, "");
  EXPECT_EQ(terminal.PromptTurboKey, 0);
  EXPECT_EQ(terminal.PageLength, 0);               // no pauses
  EXPECT_EQ(caller.IdlePortMode, "M");             // not I, C or M
  EXPECT_TRUE(terminal.UpperCaseOnly);
  EXPECT_TRUE(terminal.KeyCheckedOutput);        // upper case only
  EXPECT_EQ(terminal.NullText, "");
  // Unlike the city, the password keeps its padding: 7 letters and 8 blanks fill the 15-byte
  // field. Code comparing it with typed text has to allow for that.
  EXPECT_EQ(caller.CallerPassword, "ROSEBUD        ");
  // The caller is told of the changed echo, and the port is switched to it.
  EXPECT_EQ(nodeFixture->port->output().substr(0, 34), "MORV now set to echo what you type");
  EXPECT_EQ(node.cycle.library.transfer.PortModeNow, "M");
  EXPECT_EQ(terminal.LineEndText, "\r") << "the line end built last: no line feeds";
}

// Here the call's situation overrides the record. A logon under the sysop's name gets the
// configured level 100 in place of the stored 20, a conference keeps the city already loaded, and
// a subboard keeps the echo mode, so no port switch or message follows.
TEST(CallerSettings, WhereTheCallerIsAndWhoTheCallerIs) {
  UserOptions options;
  options.ColorByte = EncodeColorByte({33, false, 1});  // IBM characters
  options.EchoLetter = 'M';
  auto nodeFixture = MakeNode();
  Node& node = nodeFixture->node;
  node.config.ConfiguredEmphasis = "";
  node.config.StrictXon = -1;
  node.cycle.caller.SysopNameLogon = true;
  node.cycle.caller.CityText = "MAIN BOARD CITY";
  node.cycle.caller.IdlePortMode = "C";
  node.cycle.terminal.EightBitLine = false;
  node.cycle.messages.InConference = true;
  node.cycle.messages.SubboardFlag = true;
  node.cycle.caller.UserRecordBuffer = StoredRecord(options);
  LoadCallerSettings(node);

  const CallerState& caller = node.cycle.caller;
  EXPECT_EQ(caller.CallerSecurity, 100);                // the sysop's level
  EXPECT_EQ(node.cycle.terminal.NormalColor, "");      // no emphasis configured
  EXPECT_EQ(node.cycle.terminal.GraphicsMode, 0);      // 7-bit line
  EXPECT_EQ(caller.TextColorNumber, 33);
  EXPECT_EQ(caller.CityText, "MAIN BOARD CITY");        // in a conference
  EXPECT_EQ(caller.IdlePortMode, "C");                  // in a subboard
  EXPECT_EQ(node.cycle.library.transfer.PortModeNow, "");  // the port is left alone
  EXPECT_EQ(nodeFixture->port->output().find("to echo what you type"), std::string::npos);
  EXPECT_TRUE(node.cycle.terminal.KeyCheckedOutput); // strict XON

  // A 7-bit line hides the graphics mode for the call without changing the record: the same buffer
  // loaded on an 8-bit line gives the stored mode 1 again.
  node.cycle.terminal.EightBitLine = true;
  LoadCallerSettings(node);
  EXPECT_EQ(node.cycle.terminal.GraphicsMode, 1);
}

// A stored date of 0 puts two different things in the settings: the text shows zeros while
// `RegistrationDate` already holds today. Packing writes the date, not the text, so the next store
// turns the unset date into a real one and later readings show it.
TEST(RegistrationDate, UnsetShowsZerosAndIsStoredAsTodayAtTheNextWrite) {
  auto nodeFixture = MakeNode();
  Node& node = nodeFixture->node;
  CallerState& caller = node.cycle.caller;
  caller.UserRecordBuffer = StoredRecord(UserOptions{});  // registration date 0
  GetRegistrationDate(node);
  EXPECT_EQ(caller.RegistrationDateText, "00-00-00");
  EXPECT_EQ(caller.RegistrationDate, EncodeDosDate({2026, 1, 1}));
  EXPECT_EQ(caller.RegistrationYear, 2026);
  EXPECT_EQ(caller.RegistrationMonth, 1);
  EXPECT_EQ(caller.RegistrationDay, 1);
  StoreCallerPreferences(node);
  EXPECT_EQ(caller.UserRecordBuffer.Options().RegistrationDate, EncodeDosDate({2026, 1, 1}));

  GetRegistrationDate(node);
  EXPECT_EQ(caller.RegistrationDateText, "01-01-26");

  // Moving the clock after a date has been stored shows that `SetRegistrationDateToday` takes the
  // current day and ignores what the record holds.
  static_cast<FakeClock&>(*node.platform.clock).SetLocalTime(2030, 7, 4, 9, 0, 0);
  SetRegistrationDateToday(node);
  EXPECT_EQ(caller.RegistrationDateText, "07-04-30");
}

// `CheckResult` follows the -1 for true, 0 for false convention. A two-digit year 05 is read as
// 2005. The date with month 13 is refused, and the date from the earlier valid call must survive
// it.
TEST(RegistrationDate, ParseDateSetsCheckResult) {
  auto nodeFixture = MakeNode();
  Node& node = nodeFixture->node;
  CallerState& caller = node.cycle.caller;
  ParseDate(node, "01-15-05");
  EXPECT_EQ(node.cycle.CheckResult, -1);
  EXPECT_EQ(caller.RegistrationDate, EncodeDosDate({2005, 1, 15}));
  EXPECT_EQ(caller.RegistrationDateText, "01-15-05");
  ParseDate(node, "13-01-1990");
  EXPECT_EQ(node.cycle.CheckResult, 0);
  EXPECT_EQ(caller.RegistrationDate, EncodeDosDate({2005, 1, 15}));  // unchanged
}

std::string ReadWhole(const std::string& path) {
  // A file that cannot be opened reads as an empty string, not as an error, so the tests assert
  // the size before they index into the result.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sample's user file as make-sample-users writes it: pre-sized and blank but for the
// sample callers and a deleted slot, each where the look-up puts it.
class SampleUsers : public UserRecordReader {
 public:
  explicit SampleUsers(std::string bytes) : bytes_(std::move(bytes)) {}
  int ReadUserRecord(int number, Record& record) override {
    // Record n occupies bytes (n - 1) * 128 up to n * 128: record 1000 of a 128000-byte file
    // starts at 127872 and ends exactly at its end, and 1001 gives 63. The test for numbers below
    // 1 is needed separately, since for 0 the unsigned offset wraps, `at + 128` becomes 0, and the
    // size test alone would let it through.
    const std::size_t at = static_cast<std::size_t>(number - 1) * 128;
    if (number < 1 || at + 128 > bytes_.size()) return 63;
    record = Record(bytes_.substr(at, 128));
    return 0;
  }

 private:
  std::string bytes_;
};

TEST(SampleBoard, UserFileHoldsCallersAtEachLevelAndADeletedSlot) {
  // The sample files are read from the source tree, so the test needs `MORV_SOURCE` set to its
  // root and stops here without it.
  const char* source = std::getenv("MORV_SOURCE");
  ASSERT_NE(source, nullptr);
  const std::string sample = ReadWhole(std::string(source) + "/sample/USERS");
  ASSERT_EQ(sample.size(), 1000u * 128u);
  int used = 0;
  // A slot counts as used when it holds anything but blanks. The deleted record begins with a zero
  // byte, so it counts too: four callers and one deleted slot make 5.
  for (std::size_t at = 0; at < sample.size(); at += 128) {
    if (sample.substr(at, 128).find_first_not_of(' ') != std::string::npos) ++used;
  }
  EXPECT_EQ(used, 5);
  SampleUsers users(sample);
  struct Case {
    const char* name;
    const char* password;
    int16_t level;
  } cases[] = {{"MARY OAK", "ACORN7", 10},
               {"BEN LOCKE", "KEYHOLE", 4},
               {"KIM ASSIST", "OWLNIGHT", 100},
               {"ROSA CHIEF", "HIGHROAD", 110}};
  for (const Case& c : cases) {
    Record buffer(128);
    // The search is given the full 1000 records, the size the sample callers were placed for. A
    // caller stored at a position off his search path would fail here even though his record is in
    // the file.
    const FindUserResult found = FindUser(users, buffer, c.name, "", UserKeyFields{}, 1000);
    ASSERT_TRUE(found.found) << c.name;
    const UserRecord record(buffer);
    EXPECT_EQ(record.UserRecSecurity(), c.level) << c.name;
    EXPECT_EQ(TrimBlanks(record.UserRecPassword()), c.password) << c.name;
  }
  // The deleted caller is gone, and his slot is the one a new caller of that name gets.
  Record buffer(128);
  const FindUserResult gone = FindUser(users, buffer, "OLD TIMER", "", UserKeyFields{}, 1000);
  EXPECT_FALSE(gone.found);
  // This has to stop the test on a slot of 0, because the next line subtracts 1 and uses the
  // result as an offset.
  ASSERT_GE(gone.record, 1);
  EXPECT_EQ(sample[static_cast<std::size_t>(gone.record - 1) * 128], '\0');
  EXPECT_EQ(gone.reusable, gone.record);

  // The message file's checkpoint counts the five slots in use.
  const std::string messages = ReadWhole(std::string(source) + "/sample/MESSAGES");
  ASSERT_GE(messages.size(), 128u);
  EXPECT_EQ(DecodeCheckpoint(Record(messages.substr(0, 128))).NextUserRecord, used + 1);

  ScratchDir dir;
  const std::string made = dir.path() + "/USERS";
  ASSERT_EQ(CreateBlankUserFile(made, 1000), 0);
  EXPECT_EQ(ReadWhole(made), std::string(sample.size(), ' '));
  struct stat info {};
  ASSERT_EQ(::stat(made.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

// A node on a board in a scratch directory, keyed by name.
std::unique_ptr<BoardFixture> BoardNode(const ScratchDir& dir) {
  // Each call makes a separate node. Two calls with the same directory give two nodes of one
  // board, each with its own buffer, lock state and clock but with the same user file.
  auto fixture = std::make_unique<BoardFixture>(dir.path(), "");
  SetUpUserFile(fixture->node);
  return fixture;
}

// A user file of `records` blank records with the given names placed by record number.
void WriteUserFile(const ScratchDir& dir, int records,
                   const std::vector<std::pair<int, std::string>>& names,
                   const std::string& name = "USERS") {
  // The file is written whole, so a second call replaces what the first one or a node left there.
  // Names go in at the start of the record, where the key field is: record 10 begins at byte 1152.
  // Copying by `text.size()` lets a name contain a zero byte, which the deleted-slot tests need.
  std::string bytes(static_cast<std::size_t>(records) * 128, ' ');
  for (const auto& [number, text] : names) {
    bytes.replace(static_cast<std::size_t>(number - 1) * 128, text.size(), text);
  }
  dir.Write(name, bytes);
}

std::string RecordOf(const ScratchDir& dir, int number, const std::string& name = "USERS") {
  // Reads the file itself and not a node's buffer, so a check through this sees what another node
  // would see.
  return dir.Read(name).substr(static_cast<std::size_t>(number - 1) * 128, 128);
}

TEST(OpenUserFile, CountsWholeRecordsOfTheActiveFile) {
  ScratchDir dir;
  dir.Write("USERS", std::string(10 * 128 + 50, ' '));  // a partial record does not count
  dir.Write("CONFU.DEF", std::string(3 * 128, ' '));
  auto nodeFixture = BoardNode(dir);
  Node& node = nodeFixture->node;
  EXPECT_EQ(OpenUserFile(node), 10);
  EXPECT_EQ(node.cycle.caller.UserFileRecords, 10);
  EXPECT_EQ(node.cycle.ErrorCode, 0);

  node.cycle.caller.CurrentUserFileName = "CONFU.DEF";  // a conference's member file
  EXPECT_EQ(OpenUserFile(node), 3);

  // Record numbers stop at 32767: a larger file counts that many.
  ASSERT_EQ(::truncate((dir / "CONFU.DEF").c_str(), 40000 * 128), 0);
  // The count is an `int16_t`, in which 40000 would turn into -25536. Stopping at 32767 keeps it
  // positive and every counted record addressable.
  EXPECT_EQ(OpenUserFile(node), 32767);
}

TEST(OpenUserFile, ANewUserFileIsTheOwnersAlone) {
  ScratchDir dir;
  auto nodeFixture = BoardNode(dir);
  Node& node = nodeFixture->node;
  EXPECT_EQ(OpenUserFile(node), 0);  // created empty: no room for anyone
  struct stat info {};
  ASSERT_EQ(::stat((dir / "USERS").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_FALSE(FindUserInFile(node, "JOHN SMITH", "").found);
  EXPECT_EQ(node.cycle.caller.CallerRecordNumber, 0);
}

TEST(OpenUserFile, AFileOthersCouldReadIsMadeTheOwnersAloneAndLoggedOnce) {
  TerminalFixture f;
  Node* node = &f.node;
  ScratchCallersLog log(*node);
  node->config.UsersFileName = "USERS";
  log.dir().Write("USERS", std::string(128, ' '));
  const std::string path = log.dir() / "USERS";
  // Only the rights of group and others are taken away. The 0400 case shows that the owner's own
  // rights are not widened to 0600 on the way.
  struct {
    mode_t before;
    mode_t after;
  } const cases[] = {{0644, 0600}, {0640, 0600}, {0604, 0600}, {0600, 0600}, {0400, 0400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before);
    ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
    OpenUserFile(*node);
    OpenUserFile(*node);  // nothing more to do, nothing more to say
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, c.after);
  }
  const std::vector<std::string> lines = log.Lines();
  // Three of the five modes let someone else read the file, and each is logged once although the
  // file is opened twice. The modes 0600 and 0400 need no change and add no line.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "User file made readable by its owner only"),
            3);
}

TEST(OpenUserFile, AccessErrorThatWaitingCannotMendIsNotWaitedFor) {
  ScratchDir dir;
  dir.MakeDir("USERS");  // cannot be opened as a file by anyone
  auto nodeFixture = BoardNode(dir);
  Node& node = nodeFixture->node;
  // Sharing is switched on because error 75 is waited for in that case. Without it, a sleep count
  // of 0 would say nothing about how a directory is treated.
  node.cycle.core.ShareActive = true;
  auto& clock = static_cast<FakeClock&>(*node.platform.clock);
  EXPECT_EQ(OpenUserFile(node), 0);
  EXPECT_EQ(node.cycle.ErrorCode, 75);
  EXPECT_EQ(clock.SleepCount(), 0);
  EXPECT_EQ(FileTroubleText(node, "USERS", 75), "Is a directory (error 75)");
}

// "JOHN SMITH" in 11 records starts at 5 and steps by 5.
TEST(FindUserInFile, FoundRecordIsInTheBuffer) {
  ScratchDir dir;
  // The first probe finds another caller at 5, so the match at 10 depends on the search stepping
  // on past an occupied record.
  WriteUserFile(dir, 11, {{5, "MARY JONES"}, {10, "JOHN SMITH"}});
  auto nodeFixture = BoardNode(dir);
  Node& node = nodeFixture->node;
  FindUserResult result = FindUserInFile(node, "JOHN SMITH", "");
  EXPECT_TRUE(result.found);
  EXPECT_EQ(node.cycle.caller.CallerRecordNumber, 10);
  EXPECT_EQ(node.cycle.caller.UserRecordBuffer.bytes(), RecordOf(dir, 10));

  node.cycle.caller.CallerRecordNumber = 7;
  EXPECT_FALSE(FindUserInFile(node, "  ", "").searched);
  EXPECT_EQ(node.cycle.caller.CallerRecordNumber, 7);  // a blank key changes nothing
}

// The look-up leaves the slot's key field as it was read, zero byte included, in `NewUserSlotKey`.
// The reservation later compares the slot with exactly these 31 bytes, so a trimmed or cleaned
// copy would make an untouched slot look taken.
TEST(FindUserInFile, NewCallerSlotBlankOrReused) {
  ScratchDir dir;
  WriteUserFile(dir, 11, {{5, "MARY JONES"}, {10, std::string(1, '\0') + "DELETED"}});
  auto nodeFixture = BoardNode(dir);
  Node& node = nodeFixture->node;
  const CallerState& caller = node.cycle.caller;
  FindUserInFile(node, "JOHN SMITH", "");
  EXPECT_EQ(caller.CallerRecordNumber, 10);
  EXPECT_TRUE(caller.NewUserSlotReused);
  EXPECT_EQ(caller.NewUserSlotKey, RecordOf(dir, 10).substr(0, 31));

  WriteUserFile(dir, 11, {{5, "MARY JONES"}});
  FindUserInFile(node, "JOHN SMITH", "");
  EXPECT_EQ(caller.CallerRecordNumber, 10);
  EXPECT_FALSE(caller.NewUserSlotReused);
  EXPECT_EQ(caller.NewUserSlotKey, std::string(31, ' '));
}

TEST(UserRecordIo, OnlyRecordsOneTo32767AreWritten) {
  ScratchDir dir;
  WriteUserFile(dir, 2, {});
  auto nodeFixture = BoardNode(dir);
  Node& node = nodeFixture->node;
  OpenUserFile(node);
  node.cycle.caller.UserRecordBuffer.SetUserRecName("JOHN SMITH");
  EXPECT_EQ(WriteUserRecord(node, 0), 63);
  EXPECT_EQ(WriteUserRecord(node, 32768), 63);
  EXPECT_EQ(dir.Read("USERS"), std::string(256, ' '));
  EXPECT_EQ(WriteUserRecord(node, 2), 0);
  EXPECT_EQ(RecordOf(dir, 2).substr(0, 10), "JOHN SMITH");
  EXPECT_EQ(ReadUserRecord(node, 0), 63);
  // Reading replaces the buffer: the name set above is gone once blank record 1 has been read.
  EXPECT_EQ(ReadUserRecord(node, 1), 0);
  EXPECT_EQ(node.cycle.caller.UserRecordBuffer.bytes(), std::string(128, ' '));
}

TEST(NewCallerSlot, ReservedWhenUnchangedSinceTheLookUp) {
  ScratchDir dir;
  // The slot holds an earlier registration's leftovers beyond the key field.
  std::string leftovers = std::string(1, '\0') + std::string(30, ' ') + "OLDPASSWORD";
  WriteUserFile(dir, 11, {{5, "MARY JONES"}, {10, leftovers}});
  auto nodeFixture = BoardNode(dir);
  Node& node = nodeFixture->node;
  // Columns 63-86 are the city field, here used as the second key. Column 63 is offset 62, where
  // the expected record gets "BOSTON".
  node.config.IndividualFieldStart = 63;
  node.config.IndividualFieldLength = 24;
  FindUserInFile(node, "JOHN SMITH", "BOSTON");
  ASSERT_EQ(node.cycle.caller.CallerRecordNumber, 10);
  node.cycle.caller.UserRecordBuffer = UserRecord(std::string(128, 'x'));  // anything
  EXPECT_EQ(ReserveNewCallerSlot(node, "BOSTON"), SlotClaim::Reserved);

  // The key field becomes "NEWUSER" padded to 31 bytes, which also overwrites the leading zero
  // byte. The 11 bytes of the old password after it stay, since a reservation changes just the two
  // key fields. The 'x' bytes put in the buffer must not reach the file, because the slot is read
  // again first.
  std::string expected = "NEWUSER" + std::string(24, ' ') + "OLDPASSWORD" +
                         std::string(128 - 42, ' ');
  expected.replace(62, 6, "BOSTON");
  EXPECT_EQ(RecordOf(dir, 10), expected);
  EXPECT_EQ(node.cycle.caller.UserRecordBuffer.bytes(), expected);
}

TEST(NewCallerSlot, AnotherNodeTookTheSlotFirst) {
  ScratchDir dir;
  WriteUserFile(dir, 11, {{5, "MARY JONES"}});
  auto firstFixture = BoardNode(dir);
  Node& first = firstFixture->node;
  auto secondFixture = BoardNode(dir);
  Node& second = secondFixture->node;
  FindUserInFile(first, "JOHN SMITH", "");
  ASSERT_EQ(first.cycle.caller.CallerRecordNumber, 10);
  // Another node's caller was given the same blank slot by its own look-up.
  second.cycle.caller.CallerRecordNumber = 10;
  second.cycle.caller.NewUserSlotKey = std::string(31, ' ');

  EXPECT_EQ(ReserveNewCallerSlot(second, ""), SlotClaim::Reserved);
  // The first node's look-up saw blanks and the slot now reads "NEWUSER", so the comparison fails.
  // Without it both callers would end up writing record 10.
  EXPECT_EQ(ReserveNewCallerSlot(first, ""), SlotClaim::Taken);
  EXPECT_EQ(RecordOf(dir, 10).substr(0, 9), "NEWUSER  ");

  // Looked up again, a reservation is a reusable slot like any other (the other node holds
  // the block lock until its caller's record is written, so the next reading waits)...
  FindUserInFile(first, "JOHN SMITH", "");
  EXPECT_EQ(first.cycle.caller.CallerRecordNumber, 10);
  EXPECT_TRUE(first.cycle.caller.NewUserSlotReused);

  // ...and once the other caller's record is written, the slot is seen taken.
  second.cycle.caller.UserRecordBuffer.SetUserRecName("PAUL BROWN SR");
  ASSERT_EQ(WriteUserRecord(second, 10), 0);
  EXPECT_EQ(ReserveNewCallerSlot(first, ""), SlotClaim::Taken);
  FindUserInFile(first, "JOHN SMITH", "");
  // The search steps 5, 10, then 15 - 11 = 4, which is blank.
  EXPECT_EQ(first.cycle.caller.CallerRecordNumber, 4);
  EXPECT_EQ(ReserveNewCallerSlot(first, ""), SlotClaim::Reserved);
}

TEST(NewCallerSlot, AStaleReservationStaysReusable) {
  ScratchDir dir;
  WriteUserFile(dir, 11, {{5, "NEWUSER"}});
  auto nodeFixture = BoardNode(dir);
  Node& node = nodeFixture->node;
  FindUserInFile(node, "JOHN SMITH", "");
  EXPECT_EQ(node.cycle.caller.CallerRecordNumber, 5);
  // The claim compares with what the look-up saw, not with blank. "NEWUSER" was there then and
  // still is, so an abandoned reservation can be taken over.
  EXPECT_EQ(ReserveNewCallerSlot(node, ""), SlotClaim::Reserved);
}

// Two nodes registering callers whose searches meet at the same slot, with the node locks
// of a network (named locks on the user file and its blocks).
class ClaimTest : public ::testing::Test {
 protected:
  std::unique_ptr<BoardFixture> LockingNode() {
    auto fixture = BoardNode(dir_);
    fixture->node.config.NetworkType = 2;
    // The locks are named after the user file, so both nodes must name the same one to get in each
    // other's way.
    fixture->node.cycle.caller.CurrentUserFileName = "USERS";
    return fixture;
  }
  // Shared by the nodes of one test. It outlives them, since the fixtures are locals of the test
  // body and this belongs to the test object.
  ScratchDir dir_;
};

TEST_F(ClaimTest, ASlotTakenWhileWaitingForItsBlockIsLookedUpAgain) {
  WriteUserFile(dir_, 11, {{5, "MARY JONES"}});
  auto aFixture = LockingNode();
  Node& a = aFixture->node;
  auto bFixture = LockingNode();
  Node& b = bFixture->node;

  // Node A's caller JOHN SMITH gets the blank record 10 and reserves it.
  ASSERT_EQ(NodeLock(a, LockAction::LockUserFile), LockOutcome::Done);
  FindUserInFile(a, "JOHN SMITH", "");
  ASSERT_EQ(a.cycle.caller.CallerRecordNumber, 10);
  EXPECT_EQ(ClaimNewCallerSlot(a, "JOHN SMITH", ""), NewCallerSlot::Reserved);
  EXPECT_EQ(RecordOf(dir_, 10).substr(0, 9), "NEWUSER  ");
  // The claim trades one lock for the other: the user file is free again for other look-ups while
  // the block stays held until the caller's record is written. That is why B can lock the file
  // below.
  EXPECT_TRUE(a.cycle.core.UserBlockLocked);
  EXPECT_FALSE(a.cycle.core.UserFileLocked);

  // Node B's caller JOAN SMITH searches the same chain: A's fresh reservation looks like a
  // stale one, so B is given record 10 too.
  ASSERT_EQ(NodeLock(b, LockAction::LockUserFile), LockOutcome::Done);
  FindUserInFile(b, "JOAN SMITH", "");
  ASSERT_EQ(b.cycle.caller.CallerRecordNumber, 10);
  EXPECT_TRUE(b.cycle.caller.NewUserSlotReused);

  // B waits for the block; meanwhile A's caller finishes registering and A lets go.
  auto& clock = static_cast<FakeClock&>(*b.platform.clock);
  // Both nodes run in one thread, so A has to act from inside B's wait: each sleep on B's clock
  // calls this hook. The first call finishes A's registration, and later ones return at once
  // because A no longer holds the block. The record must be written before the block is released,
  // or B would still find "NEWUSER", the key it saw, and take A's slot.
  clock.SetSleepHook([&] {
    if (a.cycle.core.UserBlockLocked == 0) return;
    InitUserRecord(a);
    a.cycle.caller.UserRecordBuffer.SetUserRecName("JOHN SMITH");
    ASSERT_EQ(WriteUserRecord(a, 10), 0);
    NodeLock(a, LockAction::ReleaseUserBlock);
  });
  EXPECT_EQ(ClaimNewCallerSlot(b, "JOAN SMITH", ""), NewCallerSlot::Reserved);
  EXPECT_GT(clock.SleepCount(), 0);
  EXPECT_EQ(b.cycle.caller.CallerRecordNumber, 4);  // the next free record of the chain
  // The slot first offered was a reused one and the slot finally reserved is blank, so the flag
  // must follow the second look-up. A stale value would keep the checkpoint's next user record
  // from growing.
  EXPECT_FALSE(b.cycle.caller.NewUserSlotReused);
  EXPECT_EQ(RecordOf(dir_, 10).substr(0, 10), "JOHN SMITH");
  EXPECT_EQ(RecordOf(dir_, 4).substr(0, 9), "NEWUSER  ");
  EXPECT_TRUE(b.cycle.core.UserBlockLocked);
}

TEST_F(ClaimTest, TheSameCallerRegisteredOnAnotherNodeIsFound) {
  WriteUserFile(dir_, 11, {{5, "MARY JONES"}});
  auto bFixture = LockingNode();
  Node& b = bFixture->node;
  ASSERT_EQ(NodeLock(b, LockAction::LockUserFile), LockOutcome::Done);
  FindUserInFile(b, "JOHN SMITH", "");
  ASSERT_EQ(b.cycle.caller.CallerRecordNumber, 10);
  // Before B claims the slot, another node places JOHN SMITH there.
  WriteUserFile(dir_, 11, {{5, "MARY JONES"}, {10, "JOHN SMITH"}});
  // Slot 10 was blank at the look-up and now holds a name, so B lets the block go and searches
  // again under the user-file lock. This time the search matches the caller himself. The caller of
  // this function gets that lock still held and has to release it.
  EXPECT_EQ(ClaimNewCallerSlot(b, "JOHN SMITH", ""), NewCallerSlot::FoundCaller);
  EXPECT_EQ(b.cycle.caller.CallerRecordNumber, 10);
  EXPECT_EQ(b.cycle.caller.UserRecordBuffer.UserRecName().substr(0, 10), "JOHN SMITH");
  EXPECT_TRUE(b.cycle.core.UserFileLocked);
  EXPECT_FALSE(b.cycle.core.UserBlockLocked);
}

TEST_F(ClaimTest, NoSlotLeftAfterTheOtherNodeTookTheLast) {
  // Every record but 10 holds a caller; 11 is reached only as a start.
  std::vector<std::pair<int, std::string>> callers;
  for (int n = 1; n <= 11; ++n) {
    if (n != 10) callers.push_back({n, "CALLER " + std::to_string(n)});
  }
  WriteUserFile(dir_, 11, callers);
  auto bFixture = LockingNode();
  Node& b = bFixture->node;
  ASSERT_EQ(NodeLock(b, LockAction::LockUserFile), LockOutcome::Done);
  FindUserInFile(b, "JOHN SMITH", "");
  // Record 10 is the last free one and lies on the search path, the second probe after 5. Filling
  // it after this look-up leaves the repeated search nothing to offer, which is reported as slot
  // 0.
  ASSERT_EQ(b.cycle.caller.CallerRecordNumber, 10);
  callers.push_back({10, "JOAN SMITH"});
  WriteUserFile(dir_, 11, callers);
  EXPECT_EQ(ClaimNewCallerSlot(b, "JOHN SMITH", ""), NewCallerSlot::NoRoom);
  EXPECT_EQ(b.cycle.caller.CallerRecordNumber, 0);
}

}  // namespace
}  // namespace morv
