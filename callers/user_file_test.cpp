#include "callers/user_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "core/node.h"
#include "tests/support/fake_clock.h"

namespace morv {
namespace {

std::unique_ptr<Node> MakeNode() {
  auto node = std::make_unique<Node>();
  node->platform.clock = std::make_unique<FakeClock>();  // 1 January 2026
  node->config.UsersFileName = "USERS";
  node->config.NewUserSecurity = 10;
  node->config.SysopSecurity = 100;
  node->config.HashFieldStart = 1;
  node->config.HashFieldLength = 31;
  node->config.PortModeSetting = "M";
  node->config.ConfiguredEmphasis = "\x1b[1;33m";
  return node;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (int value : values) bytes += static_cast<char>(value);
  return bytes;
}

TEST(InitUserRecord, FreshRecordKeepsWhatTheRegistrationFillsIn) {
  for (int16_t ratios : {0, -1}) {
    SCOPED_TRACE(ratios);
    auto node = MakeNode();
    node->config.RatiosActive = ratios;
    node->config.PortModeSetting = "C";
    CallerState& caller = node->cycle.caller;
    // The slot as the look-up left it: another caller's leftovers in every field.
    caller.UserRecordBuffer = UserRecord(std::string(128, 'x'));
    caller.CallerName = "JOHN SMITH";
    caller.CallerSecurity = 10;
    InitUserRecord(*node);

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
  auto node = MakeNode();
  CallerState& caller = node->cycle.caller;
  TerminalState& terminal = node->cycle.terminal;
  caller.UserRecordBuffer = UserRecord(std::string(128, 'x'));
  caller.TimesOn = 7;
  caller.LastMessageRead = 1234;
  caller.DefaultProtocol = "Z";
  caller.TextColorNumber = 32;
  caller.TextBright = "1";
  terminal.GraphicsMode = 2;
  caller.RightMargin = 60;
  caller.PromptBellOn = -1;
  caller.ExpertMode = -1;
  terminal.NullsOn = -1;
  terminal.LineFeedsOn = 0;
  caller.CheckOldBulletins = -1;
  caller.AutoDownloadOn = -1;
  caller.MailWaiting = -1;
  terminal.ColorsOff = 0;
  terminal.CallerTurboKey = -1;
  caller.SpareUserFlag = -1;
  caller.RegistrationDate = EncodeDosDate({2025, 12, 24});
  terminal.PageLength = 40;
  caller.IdlePortMode = "I";
  StoreCallerPreferences(*node);

  const std::string& bytes = caller.UserRecordBuffer.bytes();
  EXPECT_EQ(bytes.substr(48, 14),
            Bytes({7, 0, 0xD2, 0x04, 'Z', 3 * 32 - 63 + 21 + 2, 60, 0,
                   0xA7, 0x2E,  // 1 + 2 + 4 + 32 + 128 + 512 + 1024 + 2048 + 8192
                   0x98, 0x5B, 40, 'I'}));
  std::string outside = bytes;
  outside.replace(48, 14, std::string(14, 'x'));
  EXPECT_EQ(outside, std::string(128, 'x'));  // nothing else is touched

  auto other = MakeNode();
  other->cycle.caller.UserRecordBuffer = caller.UserRecordBuffer;
  other->cycle.caller.IdlePortMode = "I";
  LoadCallerSettings(*other);
  const CallerState& loaded = other->cycle.caller;
  const TerminalState& shown = other->cycle.terminal;
  EXPECT_EQ(loaded.LastMessageRead, 1234);
  EXPECT_EQ(loaded.DefaultProtocol, "Z");
  EXPECT_EQ(loaded.TextColorNumber, 32);
  EXPECT_EQ(loaded.TextBright, "1");
  EXPECT_EQ(shown.GraphicsMode, 2);
  EXPECT_EQ(shown.NormalColor, "\x1b[1;40;32m");
  EXPECT_EQ(loaded.RightMargin, 60);
  EXPECT_EQ(loaded.PromptBellOn, -1);
  EXPECT_EQ(loaded.ExpertMode, -1);
  EXPECT_EQ(shown.NullsOn, -1);
  EXPECT_EQ(shown.NullText, std::string(5, '\0'));
  EXPECT_EQ(shown.LineFeedsOn, 0);
  EXPECT_EQ(shown.UpperCaseOnly, 0);
  EXPECT_EQ(loaded.CheckOldBulletins, -1);
  EXPECT_EQ(loaded.SkipNewFilesCheck, 0);
  EXPECT_EQ(loaded.AutoDownloadOn, -1);
  EXPECT_EQ(loaded.RequiredQuestionnaireDone, 0);
  EXPECT_EQ(loaded.MailWaiting, -1);
  EXPECT_EQ(shown.ColorsOff, 0);
  EXPECT_EQ(shown.CallerTurboKey, -1);
  EXPECT_EQ(loaded.PersonalFileWaiting, 0);
  EXPECT_EQ(loaded.SpareUserFlag, -1);
  EXPECT_EQ(loaded.RegistrationDateText, "12-24-25");
  EXPECT_EQ(loaded.RegistrationYear, 2025);
  EXPECT_EQ(shown.PageLength, 40);
  EXPECT_EQ(loaded.IdlePortMode, "I");

  // Stored again unchanged, the option bytes are the same.
  other->cycle.caller.TimesOn = 7;
  StoreCallerPreferences(*other);
  EXPECT_EQ(other->cycle.caller.UserRecordBuffer.bytes(), bytes);
}

// A record as an older node might have left it.
UserRecord StoredRecord(const UserOptions& options) {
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

TEST(CallerSettings, ReadingRules) {
  UserOptions options;
  options.DefaultProtocol = ' ';
  options.ColorByte = '0';
  options.RightMargin = 80;
  options.UserFlagsWord = user_flags::UpperCaseOnly;
  options.PageLength = 0;
  options.EchoLetter = 'x';
  auto node = MakeNode();
  node->config.StrictXon = 0;
  node->cycle.terminal.PromptTurboKey = 1;
  node->cycle.caller.IdlePortMode = "C";
  node->cycle.caller.UserRecordBuffer = StoredRecord(options);
  std::vector<std::string> ran;
  CallerSettingsSteps steps;
  steps.ValidateProtocol = [&](Node&) { ran.push_back("protocol"); };
  steps.SetColourStrings = [&](Node&, int16_t mode) {
    ran.push_back("colours " + std::to_string(mode));
  };
  steps.SetHighlightStrings = [&](Node&, int16_t off) {
    ran.push_back("highlight " + std::to_string(off));
  };
  steps.ConfirmEchoSetting = [&](Node& n) { ran.push_back("confirm " + n.cycle.caller.IdlePortMode); };
  steps.SwitchPortMode = [&](Node&) { ran.push_back("port"); };
  steps.BuildLineEnd = [&](Node&) { ran.push_back("line end"); };
  LoadCallerSettings(*node, steps);

  const CallerState& caller = node->cycle.caller;
  const TerminalState& terminal = node->cycle.terminal;
  EXPECT_EQ(caller.CallerSecurity, 20);
  EXPECT_EQ(caller.DroppedCarrierCount, 4);
  EXPECT_EQ(caller.StoredBankMinutes, 200);
  EXPECT_EQ(caller.DefaultProtocol, "N");          // blank
  EXPECT_EQ(caller.TextColorNumber, 37);           // "0": white
  EXPECT_EQ(caller.TextBright, "0");
  EXPECT_EQ(terminal.NormalColor, "\x1b[0;40;37m");
  EXPECT_EQ(terminal.GraphicsMode, 0);
  EXPECT_EQ(caller.RightMargin, 72);               // 80 stored
  EXPECT_EQ(caller.CityText, "PORTLAND, OR");
  EXPECT_EQ(terminal.ColorsOff, -1);               // highlighting bit clear
  EXPECT_EQ(terminal.PromptTurboKey, 0);
  EXPECT_EQ(terminal.PageLength, 0);               // no pauses
  EXPECT_EQ(caller.IdlePortMode, "M");             // not I, C or M
  EXPECT_EQ(terminal.UpperCaseOnly, -1);
  EXPECT_EQ(terminal.KeyCheckedOutput, -1);        // upper case only
  EXPECT_EQ(terminal.NullText, "");
  EXPECT_EQ(caller.CallerPassword, "ROSEBUD        ");
  EXPECT_EQ(ran, (std::vector<std::string>{"protocol", "colours 0", "highlight -1", "confirm M",
                                           "port", "line end"}));
}

TEST(CallerSettings, WhereTheCallerIsAndWhoTheCallerIs) {
  UserOptions options;
  options.ColorByte = EncodeColorByte({33, false, 1});  // IBM characters
  options.EchoLetter = 'M';
  auto node = MakeNode();
  node->config.ConfiguredEmphasis = "";
  node->config.StrictXon = -1;
  node->cycle.caller.SysopNameLogon = -1;
  node->cycle.caller.CityText = "MAIN BOARD CITY";
  node->cycle.caller.IdlePortMode = "C";
  node->cycle.terminal.EightBitLine = 0;
  node->cycle.messages.InConference = -1;
  node->cycle.messages.SubboardFlag = -1;
  node->cycle.caller.UserRecordBuffer = StoredRecord(options);
  int portCalls = 0;
  CallerSettingsSteps steps;
  steps.ConfirmEchoSetting = [&](Node&) { ++portCalls; };
  steps.SwitchPortMode = [&](Node&) { ++portCalls; };
  LoadCallerSettings(*node, steps);

  const CallerState& caller = node->cycle.caller;
  EXPECT_EQ(caller.CallerSecurity, 100);                // the sysop's level
  EXPECT_EQ(node->cycle.terminal.NormalColor, "");      // no emphasis configured
  EXPECT_EQ(node->cycle.terminal.GraphicsMode, 0);      // 7-bit line
  EXPECT_EQ(caller.TextColorNumber, 33);
  EXPECT_EQ(caller.CityText, "MAIN BOARD CITY");        // in a conference
  EXPECT_EQ(caller.IdlePortMode, "C");                  // in a subboard
  EXPECT_EQ(portCalls, 0);
  EXPECT_EQ(node->cycle.terminal.KeyCheckedOutput, -1); // strict XON

  node->cycle.terminal.EightBitLine = -1;
  LoadCallerSettings(*node);
  EXPECT_EQ(node->cycle.terminal.GraphicsMode, 1);
}

TEST(RegistrationDate, UnsetShowsZerosAndIsStoredAsTodayAtTheNextWrite) {
  auto node = MakeNode();
  CallerState& caller = node->cycle.caller;
  caller.UserRecordBuffer = StoredRecord(UserOptions{});  // registration date 0
  GetRegistrationDate(*node);
  EXPECT_EQ(caller.RegistrationDateText, "00-00-00");
  EXPECT_EQ(caller.RegistrationDate, EncodeDosDate({2026, 1, 1}));
  EXPECT_EQ(caller.RegistrationYear, 2026);
  EXPECT_EQ(caller.RegistrationMonth, 1);
  EXPECT_EQ(caller.RegistrationDay, 1);
  StoreCallerPreferences(*node);
  EXPECT_EQ(caller.UserRecordBuffer.Options().RegistrationDate, EncodeDosDate({2026, 1, 1}));

  GetRegistrationDate(*node);
  EXPECT_EQ(caller.RegistrationDateText, "01-01-26");

  static_cast<FakeClock&>(*node->platform.clock).SetLocalTime(2030, 7, 4, 9, 0, 0);
  SetRegistrationDateToday(*node);
  EXPECT_EQ(caller.RegistrationDateText, "07-04-30");
}

TEST(RegistrationDate, ParseDateSetsCheckResult) {
  auto node = MakeNode();
  CallerState& caller = node->cycle.caller;
  ParseDate(*node, "01-15-05");
  EXPECT_EQ(node->cycle.CheckResult, -1);
  EXPECT_EQ(caller.RegistrationDate, EncodeDosDate({2005, 1, 15}));
  EXPECT_EQ(caller.RegistrationDateText, "01-15-05");
  ParseDate(*node, "13-01-1990");
  EXPECT_EQ(node->cycle.CheckResult, 0);
  EXPECT_EQ(caller.RegistrationDate, EncodeDosDate({2005, 1, 15}));  // unchanged
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch directory for one test, removed with what it holds.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/morv-users-XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~ScratchDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(SampleBoard, UserFileIsPreSizedAndBlank) {
  const char* source = std::getenv("MORV_SOURCE");
  ASSERT_NE(source, nullptr);
  const std::string sample = ReadWhole(std::string(source) + "/sample/USERS");
  EXPECT_EQ(sample.size(), 1000u * 128u);
  EXPECT_EQ(sample.find_first_not_of(' '), std::string::npos);

  ScratchDir dir;
  const std::string made = dir.path() + "/USERS";
  ASSERT_EQ(CreateBlankUserFile(made, 1000), 0);
  EXPECT_EQ(ReadWhole(made), sample);
  struct stat info {};
  ASSERT_EQ(::stat(made.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace morv
