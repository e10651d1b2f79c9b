/*
 * Runs the operator page against a scripted caller: clock, typed lines, console keys and carrier
 * loss are queued first, then PageOperator runs to its end in one call. The checks read what it
 * leaves behind: the caller's output, the callers log, PageMarker and PagePassCount. Answers must
 * be queued in the order of the prompts: the purpose, the confirmation, then the comment question
 * if nobody answers. The last test reaches the chat through the mode dispatch instead.
 */
#include "core/operator_page.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/node.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/local_keys.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"

namespace morv {
namespace {

// A caller paging PAT, who is in from 8:00 to 22:00; the callers log beside the node.
struct PageFixture : TerminalFixture {
  // The node belongs to the base, which is built first, so the log can be given it here.
  PageFixture() : log(node) {
    NodeConfig& c = node.config;
    c.SysopFirstName = "PAT";
    c.SysopLastName = "MORGAN";
    c.SysopHoursFrom = 800;
    c.SysopHoursTo = 2200;
    c.PageBellText = "";
    node.cycle.core.SysopAvailable = true;
    // The greeting is expected to read "PAT MORGAN, go ahead!", so these two trailing blanks must
    // not reach the caller.
    node.cycle.core.SysopFullName = "PAT MORGAN  ";
    node.cycle.caller.CallerFirstName = "JANE";
    clock->SetLocalTime(2026, 3, 6, 12, 0, 0);
  }
  void Type(const std::string& line) {
    // Each line falls due 50 ms after the one before: three calls give 50, 100 and 150, so the
    // answers arrive in calling order.
    typed += 50;
    port->QueueInputAt(At(typed), line + "\r");
  }
  // The printer as a file of the node's directory (or where it cannot be written).
  void MapPrinter(const std::string& hostName) {
    log.dir().Write("DRIVES.MAP", "C: .\r\nPRN: " + hostName + "\r\n");
    node.platform.names = std::make_unique<DosNames>(log.dir().path());
    // A bare pointer is handed over here; node.platform owns the names, so they must not be
    // replaced while the files still use them.
    node.files->SetNames(node.platform.names.get());
    node.cycle.core.PrinterLogOn = true;
  }
  Entry Page() { return PageOperator(node, 10); }
  ScratchCallersLog log;
  int64_t typed = 0;
};

TEST(OperatorPage, TheSysopsHoursExcludeTheirBounds) {
  // Times are hour * 100 + minute: 21:59 is 2159 and lies inside 800 to 2200, while 800 and 2200
  // themselves are refused. With 2200 to 800 both 23:00 and 3:00 are refused, as neither is above
  // the first bound and below the second; there the alert is what lets a page through.
  struct Case {
    int hour, minute, from, to;
    bool alert, pages;
  } cases[] = {
      {8, 0, 800, 2200, false, false},  {8, 1, 800, 2200, false, true},
      {21, 59, 800, 2200, false, true}, {22, 0, 800, 2200, false, false},
      {23, 0, 2200, 800, false, false}, {3, 0, 2200, 800, false, false},  // across midnight
      {23, 0, 2200, 800, true, true},   {8, 0, 800, 2200, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.hour * 100 + c.minute));
    PageFixture f;
    f.clock->SetLocalTime(2026, 3, 6, c.hour, c.minute, 0);
    f.node.config.SysopHoursFrom = static_cast<int16_t>(c.from);
    f.node.config.SysopHoursTo = static_cast<int16_t>(c.to);
    f.node.cycle.core.PageAlertOn = c.alert;
    f.Type("");  // an empty purpose, or no comment
    EXPECT_EQ(f.Page(), Entry::CommandLoopTop);
    const std::string out = f.port->TakeOutput();
    EXPECT_EQ(out.find("Purpose of Chat") != std::string::npos, c.pages);
    if (c.pages) {
      // An empty purpose ends the page with nothing logged and no marker.
      EXPECT_TRUE(f.log.Lines().empty());
      EXPECT_EQ(f.node.cycle.core.PageMarker, "");
      continue;
    }
    char hours[40];
    std::snprintf(hours, sizeof hours, "SysOp is in from %d to %d", c.from, c.to);
    EXPECT_NE(out.find(hours), std::string::npos);
    char paged[40];
    // The log pads the time to two digits, so 8:00 gives 08:00, whereas the hours told to the
    // caller are plain numbers, 800 and not 08:00.
    std::snprintf(paged, sizeof paged, "Operator paged %02d:%02d", c.hour, c.minute);
    EXPECT_EQ(f.log.Lines(), std::vector<std::string>{paged});
    EXPECT_EQ(f.node.cycle.core.PageMarker, "PG!");
    EXPECT_NE(out.find("Would you like to leave a comment"), std::string::npos);
  }
}

TEST(OperatorPage, ASysopWhoIsAwayStillGetsTheMarkerAndTheLog) {
  PageFixture f;
  // Only the comment question gets an answer below, since no purpose is asked when the sysop is
  // away.
  f.node.cycle.core.SysopAvailable = false;
  f.Type("N");
  EXPECT_EQ(f.Page(), Entry::CommandLoopTop);
  const std::string out = f.port->TakeOutput();
  EXPECT_NE(out.find("Sorry, PAT is not available now"), std::string::npos);
  EXPECT_EQ(out.find("Purpose of Chat"), std::string::npos);
  EXPECT_EQ(f.log.Lines(), std::vector<std::string>{"Operator paged 12:00"});
  EXPECT_EQ(f.node.cycle.core.PageMarker, "PG!");
}

TEST(OperatorPage, TheSysopAnswersAtTheConsole) {
  // An extended key is a zero byte followed by its scan code; the string is built from two parts
  // because a literal starting with a zero byte would come out empty. Alt-F10 leads to the line
  // chat even where both sides have colour.
  struct Case {
    const char* what;
    std::string key;
    int graphics;
    int16_t localAnsi;
    const char* chat;
  } cases[] = {
      {"Escape, colour on both sides", "\x1b", 2, 1, "split"},
      {"Escape, a local screen without ANSI", "\x1b", 2, 0, "line"},
      {"Escape, a caller without colour", "\x1b", 0, 1, "line"},
      {"Alt-F10", std::string(1, '\0') + char(scan::AltF1 + 9), 2, 1, "line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PageFixture f;
    f.log.dir().Write("PAGE.TXT", "The sysop is paged now.\r\n");
    f.node.cycle.core.MessageFileDirectory = "C:\\";
    // A marker as an earlier page leaves it, so the empty marker at the end proves that the answer
    // cleared it.
    f.node.cycle.core.PageMarker = "PG!";
    f.t().GraphicsMode = static_cast<int16_t>(c.graphics);
    f.node.config.LocalScreenAnsi = c.localAnsi;
    f.Type("Need help with the upload");
    f.Type("Y");
    f.console->QueueKeyAt(f.At(4500), c.key);
    f.port->DropCarrierAt(f.At(6000));  // the chat (another unit) ends with the caller gone
    f.Page();
    const std::string out = f.port->TakeOutput();
    // A missing text makes find return npos, the largest value, so this also fails when PAGE.TXT
    // was not shown.
    EXPECT_LT(out.find("The sysop is paged now."), out.find("Really Page"));
    EXPECT_NE(out.find("Paging SysOp"), std::string::npos);
    EXPECT_EQ(out.find("SysOp unavailable"), std::string::npos);
    const bool greeted =
        out.find("SysOp in!  JANE, this is PAT MORGAN, go ahead!") != std::string::npos;
    // Of the two chats only the line chat sends this greeting here, which makes it the sign of
    // which one was chosen.
    EXPECT_EQ(greeted, std::string(c.chat) == "line");
    const std::vector<std::string> lines = f.log.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Chat Purpose: Need help with the upload");
    EXPECT_EQ(lines[1], "Paged & chatted with Sysop");
    EXPECT_EQ(f.node.cycle.core.PageMarker, "");
    EXPECT_TRUE(f.t().LocalDisplayOn);
  }
}

TEST(OperatorPage, NobodyAnswersForThirtySecondsAndThePrinterRingsEverySecondPass) {
  PageFixture f;
  f.MapPrinter("printer.log");
  f.node.config.PageBellText = "ABC";
  f.t().LocalDisplayOn = false;
  f.Type("Hello");
  f.Type("Y");
  f.Type("");  // no comment
  f.console->QueueKeyAt(f.At(3500), "x");  // any other key is dropped
  EXPECT_EQ(f.Page(), Entry::CommandLoopTop);
  const std::string out = f.port->TakeOutput();
  EXPECT_NE(out.find("SysOp unavailable at this time"), std::string::npos);
  // One pass takes about a second, so 30 passes fit the 30 to 32 seconds checked next.
  EXPECT_EQ(f.node.cycle.core.PagePassCount, 30);
  EXPECT_GE(f.Elapsed(), 30000);
  EXPECT_LT(f.Elapsed(), 32000);
  EXPECT_FALSE(f.t().LocalDisplayOn) << "the local display as it was";
  EXPECT_EQ(f.node.cycle.core.PageMarker, "PG!");
  const std::vector<std::string> lines = f.log.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "Operator paged 12:00");
  // The printer gets the log lines and a bell on every odd pass.
  const std::string printed = f.log.dir().Read("printer.log");
  int bells = 0;
  for (std::size_t at = printed.find("\a\r\n"); at != std::string::npos; at = printed.find("\a\r\n", at + 1)) ++bells;
  // The odd passes from 1 to 29 make 15.
  EXPECT_EQ(bells, 15);

  // The next page of the same call goes on counting the passes.
  f.node.config.PageBellText = "";
  f.Type("Again");
  f.Type("Y");
  f.Type("");
  f.Page();
  EXPECT_EQ(f.node.cycle.core.PagePassCount, 60);
}

TEST(OperatorPage, AFailingPrinterDoesNotStopThePage) {
  PageFixture f;
  f.MapPrinter("no-such-dir/printer.log");
  // The printer fails first when the bell rings: it is switched on once the bell loop runs.
  f.node.cycle.core.PrinterLogOn = false;
  // The hook turns the printer on just once. Without this flag a later sleep would turn it on
  // again, and the check that the failure leaves it off could not hold.
  bool switched = false;
  f.clock->SetSleepHook([&] {
    if (!switched && f.port->output().find("Paging SysOp") != std::string::npos) {
      switched = true;
      f.node.cycle.core.PrinterLogOn = true;
    }
  });
  f.node.cycle.core.commandLine.DebugMode = true;
  f.node.config.PageBellText = "ABC";
  f.Type("Hello");
  f.Type("Y");
  f.Type("");
  EXPECT_EQ(f.Page(), Entry::CommandLoopTop);
  EXPECT_NE(f.port->TakeOutput().find("SysOp unavailable at this time"), std::string::npos);
  EXPECT_TRUE(switched);
  EXPECT_EQ(f.node.cycle.core.PagePassCount, 30);
  EXPECT_FALSE(f.node.cycle.core.PrinterLogOn);
  EXPECT_EQ(f.node.cycle.ErrorCode, 0);
  EXPECT_NE(f.console->text().find("DEBUG Trap ERL= 4740 ERR= 24"), std::string::npos) << f.console->text();
}

TEST(OperatorPage, TheChatEntryOfModeMinusTwo) {
  PageFixture f;
  // Both sides have colour below, so it is this flag that leads to the line chat, whose greeting
  // is checked.
  f.node.cycle.core.ForceLineChat = true;
  f.t().GraphicsMode = 2;
  f.node.config.LocalScreenAnsi = 1;
  f.port->DropCarrierAt(f.At(1000));  // the chat ends with the caller gone
  f.node.cycle.ModeWord = -2;
  const Entry next = RunEntry(f.node, Entry::NegativeModeDispatch);
  ASSERT_EQ(next, Entry::PageOperatorChat);
  RunEntry(f.node, next);  // the mark is taken: the caller is greeted and the chat runs
  EXPECT_NE(f.port->TakeOutput().find("SysOp in!  JANE, this is PAT MORGAN, go ahead!"),
            std::string::npos);
}

}  // namespace
}  // namespace morv
