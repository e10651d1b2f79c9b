#include "callers/aliases.h"

#include <gtest/gtest.h>

#include <string>

#include "callers/user_file.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "platform/dos_files.h"
#include "tests/support/board_fixture.h"

namespace morv {
namespace {

// A caller on the sample board (sysop PAT MORGAN, logon name NIGHT OWL) and the alias file
// of the conference CLUB beside its user file.
class AliasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(b.Run(Entry::StartUpOnce, Entry::LogonNameEntry), Entry::LogonNameEntry);
    node().cycle.core.LocalSession = false;
    CallerState& c = node().cycle.caller;
    c.CallerName = c.LogonCallerName = "BOB SMITHERS";
    c.CallerFirstName = "BOB";
    node().cycle.conference.MainUserFileName = c.CurrentUserFileName = "C:\\USERS";
    // A caller of the board, whom no alias may name.
    c.CurrentUserFileName = "C:\\USERS";
    FindUserInFile(node(), "JANE ROE", "");
    UserRecord jane;
    jane.SetUserRecName("JANE ROE");
    c.UserRecordBuffer = jane;
    OpenUserFile(node());
    WriteUserRecord(node(), c.CallerRecordNumber);
    NodeFiles(node()).Close(UserFileNumber);
    c.CallerRecordNumber = 0;
  }
  Node& node() { return b.node; }
  CallerState& caller() { return node().cycle.caller; }
  void Type(const std::string& line) {
    typed += 50;
    b.port->QueueInputAt(b.At(typed), line + "\r");
  }
  std::string Output() { return b.port->TakeOutput(); }
  // The join's loop: until an alias (or the no-alias marker) comes back.
  std::string RunJoinLoop() {
    std::string still, alias, file;
    for (int i = 0; i < 10 && alias.empty() && !node().gone(); ++i) {
      FindCallerAlias(node(), "CLUB", caller().LogonCallerName, still, alias, file);
    }
    return alias;
  }

  BoardFixture b{"1 LOCAL"};
  int64_t typed = 0;
};

TEST_F(AliasTest, NoFileNoAlias) {
  EXPECT_TRUE(IsNoAliasMarker(RunJoinLoop()));
  EXPECT_EQ(Output().find("Alias"), std::string::npos);
}

TEST_F(AliasTest, TheWholeRealNameFindsTheEntry) {
  b.dir.Write("CLUBA.DEF", "\"BOB SMITH\",\"SHADOW\"\r\n");
  Type("N");  // BOB SMITHERS is not BOB SMITH: he is asked
  EXPECT_EQ(RunJoinLoop(), "BOB SMITHERS");
  EXPECT_NE(Output().find("Do you want to use an Alias? (Y,[N])"), std::string::npos);
  // Declining wrote the real name: the next join asks nothing.
  EXPECT_EQ(b.dir.Read("CLUBA.DEF"),
            "\"BOB SMITH\",\"SHADOW\"\r\n\"BOB SMITHERS\",\"BOB SMITHERS\"\r\n");
  EXPECT_EQ(RunJoinLoop(), "BOB SMITHERS");
  EXPECT_EQ(Output().find("Alias?"), std::string::npos);
  caller().LogonCallerName = caller().CallerName = "BOB SMITH";
  EXPECT_EQ(RunJoinLoop(), "SHADOW");
  EXPECT_EQ(caller().CallerName, "SHADOW");
}

TEST_F(AliasTest, RefusedAliasesAndTheOneTaken) {
  b.dir.Write("CLUBA.DEF", "\"ANN LEE\",\"STARDUST\"\r\n");
  // Blank, too long, a real user of the file, a real user of the board, an alias in use,
  // then one that is free (with a double quote, stored as an apostrophe).
  for (const char* answer : {"Y", " ", "Y", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG", "Y", "ann lee",
                             "Y", "JANE ROE", "Y", "STARDUST", "Y", "THE \"KID\""}) {
    Type(answer);
  }
  EXPECT_EQ(RunJoinLoop(), "THE 'KID'");
  const std::string out = Output();
  for (const char* said :
       {"Sorry BOB but Alias Must NOT be Blank", "Sorry BOB but Length Must NOT Exceed 31 Characters",
        "Sorry BOB but ANN LEE is a Real User", "Sorry BOB but JANE ROE is a Real User",
        "Sorry BOB but STARDUST has Already been Used", "Do you still want to use an Alias?"}) {
    EXPECT_NE(out.find(said), std::string::npos) << said;
  }
  EXPECT_EQ(caller().CallerName, "THE 'KID'");
  EXPECT_NE(b.dir.Read("CLUBA.DEF").find("\"BOB SMITHERS\",\"THE 'KID'\"\r\n"), std::string::npos);
}

TEST_F(AliasTest, TheSysopsNamesAreRefusedForGood) {
  for (const char* name : {"SYSOP", "PAT MORGAN", "NIGHT OWL"}) {
    SCOPED_TRACE(name);
    b.dir.Write("CLUBA.DEF", "");
    Type("Y");
    Type(name);
    const std::string alias = RunJoinLoop();
    EXPECT_EQ(alias, "BOB SMITHERS\xFA");
    EXPECT_NE(Output().find("Wrong Answer! Alias Request Denied!"), std::string::npos);
    EXPECT_EQ(b.dir.Read("CLUBA.DEF"), "\"BOB SMITHERS\",\"BOB SMITHERS\xFA\"\r\n");
  }
}

TEST_F(AliasTest, TheAddresseeSearch) {
  node().cycle.conference.ConferenceName = "CLUB Conference";
  EXPECT_FALSE(ResolveAliasAddressee(node(), "STAR").filePresent);
  b.dir.Write("CLUBA.DEF",
              "\"NIGHT OWL\",\"NIGHT OWL\"\r\n\"ANN LEE\",\"STARDUST\"\r\n"
              "\"TOM SAWYER\",\"STARLIGHT\"\r\n\"HUCK FINN\",\"RIVER\"\r\n");
  // Whole alias: at once.
  AliasAddressee exact = ResolveAliasAddressee(node(), "river");
  EXPECT_TRUE(exact.found);
  EXPECT_EQ(exact.realName, "HUCK FINN");
  // Part of one: each offered in file order, the sysop's never.
  Type("N");
  Type("Y");
  Output();
  AliasAddressee part = ResolveAliasAddressee(node(), "STAR");
  EXPECT_TRUE(part.found);
  EXPECT_EQ(part.realName, "TOM SAWYER");
  const std::string out = Output();
  EXPECT_LT(out.find("DUST"), out.find("LIGHT"));
  EXPECT_EQ(out.find("NIGHT"), std::string::npos);
  // A)bort chooses nothing.
  Type("A");
  EXPECT_FALSE(ResolveAliasAddressee(node(), "STAR").found);
  EXPECT_FALSE(ResolveAliasAddressee(node(), "OWL").found) << "the sysop is no alias";
}

}  // namespace
}  // namespace morv
