#include "core/callers_log.h"

#include <gtest/gtest.h>

#include <string>

namespace morv {
namespace {

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

TEST(CallersLogRecords, EventKinds) {
  EXPECT_EQ(EventRecord("Logged off", 1, "01:05 PM"), "     Logged off at 01:05 PM" + Blanks(37));
  EXPECT_EQ(EventRecord("Line Speed 2400", 2, "01:05 PM"), "     Line Speed 2400" + Blanks(44));
  EXPECT_EQ(EventRecord("NEWUSER", 3, " 1:05 PM"), "     NEWUSER at  1:05 PM" + Blanks(40));
  // 5 blanks + text are cut at 64 bytes; a long kind-3 text loses its time.
  std::string long59(59, 'x');
  EXPECT_EQ(EventRecord(long59 + "yz", 2, ""), "     " + long59);
  EXPECT_EQ(EventRecord(std::string(47, 'x'), 3, "12:30 PM"), "     " + std::string(47, 'x') + " at 12:30 PM");
  EXPECT_EQ(EventRecord(std::string(48, 'x'), 3, "12:30 PM"), "     " + std::string(48, 'x') + " at 12:30 P");
}

TEST(CallersLogRecords, SummaryHalvesAndFillers) {
  std::string first = "JOHN DOE on at 03-07-26, 01:05 PM from SPRINGFIELD, 2400 BPS";
  std::string summary = first + Blanks(64 - first.size()) + "{1234/ABC}";
  auto records = CallSummaryRecords(summary, 1, 5, 42);
  EXPECT_EQ(records[0], "{1234/ABC}" + Blanks(45) + " 1  5  42");
  EXPECT_EQ(records[1], first + Blanks(64 - first.size()));
  EXPECT_EQ(records[2], std::string(64, '\0'));
  EXPECT_EQ(records[3], std::string(64, '\0'));
  for (const std::string& record : records) EXPECT_EQ(record.size(), 64u);
  EXPECT_EQ(SummaryNumberField(5), " 5 ");
  EXPECT_EQ(SummaryNumberField(59), " 59");
  EXPECT_EQ(SummaryNumberField(123), " 12");
}

TEST(CallersLogRecords, BaseName) {
  EXPECT_EQ(CallersLogBaseName("C:\\BBS\\CALLERS"), "CALLERS");
  EXPECT_EQ(CallersLogBaseName("D:CALLERS.LOG"), "CALLERS.LOG");
  EXPECT_EQ(CallersLogBaseName("C:\\BBS\\"), "");
  EXPECT_EQ(CallersLogBaseName(""), "");
}

TEST(StatisticsFile, TextAndTheLastSetWins) {
  Statistics stats{"03-07-26", "13:05", 4, 0, 17, -2};
  std::string text = StatisticsText(stats);
  EXPECT_EQ(text, "03-07-26\r\n13:05\r\n 4\r\n 0\r\n 17\r\n-2\r\n");
  Statistics back = ParseStatistics(text);
  EXPECT_EQ(back.sinceDate, "03-07-26");
  EXPECT_EQ(back.sinceTime, "13:05");
  EXPECT_EQ(back.uploads, 4);
  EXPECT_EQ(back.calls, 17);
  EXPECT_EQ(back.sysopMessages, -2);

  Statistics last = ParseStatistics("01-01-26\n00:00\n1\n2\n3\n4\n02-02-26\r\n10:10\r\n 5\r\n 6.6\r\n 7\r\n 8\r\n\x1a junk");
  EXPECT_EQ(last.sinceDate, "02-02-26");
  EXPECT_EQ(last.newCallers, 7);  // 6.6 rounded
  EXPECT_EQ(last.sysopMessages, 8);

  Statistics empty = ParseStatistics("");
  EXPECT_EQ(empty.sinceDate, "");
  EXPECT_EQ(empty.calls, 0);
}

}  // namespace
}  // namespace morv
