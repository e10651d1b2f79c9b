/*
 * Plays a caller's whole dialogue with the bulletin question and the new-bulletin offer, then
 * checks what was sent and what was logged. Each test queues its answers first, because
 * ShowBulletins, OfferNewBulletins and BulletinCommand return only when the dialogue is over. An
 * empty line at the bulletin question ends it, so most scripts close with one. The order of texts
 * in the output shows the path between question and offer, and the callers log shows which files
 * counted as read.
 */
#include "core/bulletins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/node.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// Bulletins 1 to 3 under the prefix BULLET, of which 2 and 3 changed since the caller's
// last call on 03-06-26; the menu BULLET; the callers log in the same directory.
struct BulletinFixture : TerminalFixture {
  // The node belongs to the base class and so exists before the log is built on it. Tests may
  // still change the caller or the configuration afterwards, as long as they do it before the call
  // under test.
  BulletinFixture() : log(node) {
    const ScratchDir& d = log.dir();
    d.Write("BULLET", "[1] Rules [2] Meetings [3] Files\r\n");
    d.Write("BULLET1", "Text of bulletin one\r\n");
    d.Write("BULLET2", "Text of bulletin two\r\n");
    d.Write("BULLET3", "Text of bulletin three\r\n");
    d.SetTime("BULLET1", 1772582400);  // 2026-03-04
    // Noon UTC on the day of the last call itself: a bulletin dated that same day counts as
    // changed.
    d.SetTime("BULLET2", 1772798400);  // 2026-03-06
    d.SetTime("BULLET3", 1772884800);  // 2026-03-07
    node.config.BulletinFilePrefix = "BULLET";
    node.config.BulletinMenuFile = "BULLET";
    node.config.BulletinCount = 3;
    node.cycle.caller.CallerLastOnText = "03-06-26";
    node.cycle.caller.ExpertMode = -1;  // no menu between the questions
  }
  // Each line arrives a little after the one before.
  void Type(const std::string& line) {
    // Moves the arrival time on with each line, so the answers keep the order in which the test
    // queues them.
    typed += 50;
    port->QueueInputAt(At(typed), line + "\r");
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  ScratchCallersLog log;
  int64_t typed = 0;
};

// Neither text contains the other, so a search for one prompt cannot hit the other.
constexpr char Question[] = "Read what bulletin(s)";
constexpr char Offer[] = "Read what new bulletins";

TEST(Bulletins, AllReadsEachNewBulletinAndComesBackToTheQuestion) {
  BulletinFixture f;
  f.Type("S");
  // "A" stacks BULLET2 and BULLET3 as if the caller had typed them, and the bulletin question then
  // takes them one after the other.
  f.Type("A");
  f.Type("");
  EXPECT_EQ(ShowBulletins(f.node), std::nullopt);
  EXPECT_FALSE(f.node.gone());
  const std::string out = f.port->TakeOutput();
  const std::size_t two = out.find("Text of bulletin two");
  const std::size_t three = out.find("Text of bulletin three");
  ASSERT_NE(two, std::string::npos);
  ASSERT_NE(three, std::string::npos);
  // This also fails when the offer is missing, because npos is larger than any position found.
  EXPECT_LT(out.find(Offer), two);
  EXPECT_LT(two, three);
  EXPECT_NE(out.find(Question, three), std::string::npos) << "the question again after them";
  EXPECT_EQ(out.find("Text of bulletin one"), std::string::npos);
  EXPECT_EQ(f.log.Lines(), (std::vector<std::string>{"Read bulletin BULLET2", "Read bulletin BULLET3"}));
}

TEST(Bulletins, QuitOrNothingAtTheOfferGoesBackToTheQuestionAtOnce) {
  for (const char* answer : {"Q", ""}) {
    BulletinFixture f;
    f.Type("*");
    f.Type(answer);
    f.Type("2");  // one bulletin by its name, then nothing
    f.Type("");
    EXPECT_EQ(ShowBulletins(f.node), std::nullopt);
    const std::string out = f.port->TakeOutput();
    // The question comes once before "*", once after the declined offer and once after bulletin 2,
    // where the empty line ends it.
    EXPECT_EQ(BulletinFixture::Count(out, Question), 3) << answer;
    EXPECT_EQ(BulletinFixture::Count(out, "Text of bulletin"), 1) << answer;
    EXPECT_EQ(f.log.Lines(), std::vector<std::string>{"Read bulletin BULLET2"}) << answer;
  }
}

TEST(Bulletins, TheLogonOfferEndsWithoutTheQuestion) {
  {
    BulletinFixture f;  // declined
    f.Type("Q");
    EXPECT_EQ(OfferNewBulletins(f.node), std::nullopt);
    const std::string out = f.port->TakeOutput();
    EXPECT_NE(out.find(Offer), std::string::npos);
    EXPECT_EQ(out.find(Question), std::string::npos);
  }
  {
    BulletinFixture f;  // nothing new: no question at all
    // One day later than the newest bulletin, so the check finds nothing and the offer returns
    // before it asks.
    f.node.cycle.caller.CallerLastOnText = "03-08-26";
    EXPECT_EQ(OfferNewBulletins(f.node), std::nullopt);
    const std::string out = f.port->TakeOutput();
    EXPECT_EQ(out.find(Offer), std::string::npos);
    EXPECT_EQ(out.find(Question), std::string::npos);
  }
  {
    BulletinFixture f;  // the names typed are read, then the bulletin question
    // Words other than "A" or "Q" go to the bulletin question as they stand, so bulletin 1 can be
    // read here although it is not new. The order typed is kept, and the empty line then answers
    // the question that follows.
    f.Type("3 1");
    f.Type("");
    EXPECT_EQ(OfferNewBulletins(f.node), std::nullopt);
    const std::string out = f.port->TakeOutput();
    EXPECT_LT(out.find("Text of bulletin three"), out.find("Text of bulletin one"));
    EXPECT_EQ(f.log.Lines(), (std::vector<std::string>{"Read bulletin BULLET3", "Read bulletin BULLET1"}));
  }
}

TEST(Bulletins, TheOfferAgainAndAgainStaysInOneLoop) {
  BulletinFixture f;
  // Each round goes from the question to the offer and back, and the offer has to appear every
  // time: 300 rounds must give exactly 300 offers.
  constexpr int Rounds = 300;
  for (int i = 0; i < Rounds; ++i) {
    f.Type("*");
    f.Type("Q");
  }
  f.Type("");
  EXPECT_EQ(ShowBulletins(f.node), std::nullopt);
  EXPECT_FALSE(f.node.gone());
  EXPECT_EQ(BulletinFixture::Count(f.port->TakeOutput(), Offer), Rounds);
}

TEST(Bulletins, NewsIsLoggedOnlyWhenShown) {
  {
    BulletinFixture f;  // a board with its news file
    f.log.dir().Write("MAIN.NWS", "News of the board\r\n");
    // The log line takes its name from here, since showing the news does not go through a menu
    // answer that would name a file.
    f.node.cycle.core.NewsFileName = "MAIN.NWS";
    f.Type("N");
    f.Type("");
    EXPECT_EQ(ShowBulletins(f.node), std::nullopt);
    EXPECT_EQ(f.port->TakeOutput().find("No NEWS available"), std::string::npos);
    EXPECT_EQ(f.log.Lines(), std::vector<std::string>{"Read bulletin MAIN.NWS"}) << "the news file is named";
  }
  {
    BulletinFixture f;  // no news shown
    // No news file is set up, so the step reports nothing shown; the loop then sends its message
    // and returns to the question without reaching the log line.
    f.Type("N");
    f.Type("");
    EXPECT_EQ(ShowBulletins(f.node), std::nullopt);
    EXPECT_NE(f.port->TakeOutput().find("No NEWS available"), std::string::npos);
    EXPECT_TRUE(f.log.Lines().empty());
  }
}

TEST(Bulletins, TheCommandEndsTheCallOfACallerWhoIsGone) {
  BulletinFixture f;
  f.port->DropCarrier();
  // ShowBulletins gives back nothing both for a normal end and for a lost caller. The command
  // tells them apart by gone() and leaves for NegativeModeDispatch instead of the command loop.
  EXPECT_EQ(BulletinCommand(f.node, 2), Entry::NegativeModeDispatch);
  EXPECT_EQ(f.node.cycle.ModeWord, -1);
}

}  // namespace
}  // namespace morv
