// Any 128 bytes as a node record, in either form: every column is read, and writing a field
// back changes only that field's columns and settles after one write (a value read back is
// written the same way again).
#include <functional>
#include <string>
#include <vector>

#include "core/node_record.h"
#include "tests/support/fuzz_support.h"

using morv::NodeRecord;

namespace {

// One row of the write-back table: the columns a setter may touch, and a call that feeds it its
// own reader's value.
struct Field {
  int column;  // 1-based
  int width;
  std::function<void(NodeRecord&)> writeBack;  // the field set to what its reader gives
};

// Built on the first call and shared by all later inputs. Rows may overlap, as the call form and
// the exit form do from column 93, because each row is tried on its own copy of the record.
const std::vector<Field>& Fields() {
  static const std::vector<Field> fields = {
      {1, 31, [](NodeRecord& r) { r.SetCallerName(r.CallerName()); }},
      {32, 2, [](NodeRecord& r) { r.SetSysopAvailable(r.SysopAvailable()); }},
      {34, 2, [](NodeRecord& r) { r.SetPageAlertOn(r.PageAlertOn()); }},
      {36, 2, [](NodeRecord& r) { r.SetSysopNext(r.SysopNext()); }},
      {38, 2, [](NodeRecord& r) { r.SetPrinterLogOn(r.PrinterLogOn()); }},
      {40, 2, [](NodeRecord& r) { r.SetResumeMarker(r.ResumeMarker()); }},
      {42, 2, [](NodeRecord& r) { r.SetEightBitLine(r.EightBitLine()); }},
      {44, 2, [](NodeRecord& r) { r.SetSpeedCode(r.SpeedCode()); }},
      {46, 2, [](NodeRecord& r) { r.SetUpperCaseOnly(r.UpperCaseOnly()); }},
      {48, 4, [](NodeRecord& r) { r.SetRequestBytes(r.RequestBytes()); }},
      {52, 1, [](NodeRecord& r) { r.SetBatchTransferActive(r.BatchTransferActive()); }},
      {53, 2, [](NodeRecord& r) { r.SetGraphicsMode(r.GraphicsMode()); }},
      {55, 2, [](NodeRecord& r) { r.SetSysopFlag(r.SysopFlag()); }},
      {57, 1, [](NodeRecord& r) { r.SetNodeState(r.NodeState()); }},
      {58, 2, [](NodeRecord& r) { r.SetLocalDisplayOn(r.LocalDisplayOn()); }},
      {60, 5, [](NodeRecord& r) { r.SetPortRateText(r.PortRateText()); }},
      {65, 3, [](NodeRecord& r) { r.SetMainLogonTime(r.MainLogonTime()); }},
      {65, 3, [](NodeRecord& r) { r.SetMainLogonTimeText(r.MainLogonTimeText()); }},
      {72, 2, [](NodeRecord& r) { r.SetExternalTransferPending(r.ExternalTransferPending()); }},
      {74, 1, [](NodeRecord& r) { r.SetTransferDirection(r.TransferDirection()); }},
      {75, 1, [](NodeRecord& r) { r.SetUsedProtocolCode(r.UsedProtocolCode()); }},
      {77, 2, [](NodeRecord& r) { r.SetLastEventDate(r.LastEventDate()); }},
      {79, 5, [](NodeRecord& r) { r.SetCallerSpeedText(r.CallerSpeedText()); }},
      {91, 2, [](NodeRecord& r) { r.SetErrorCorrectingLink(r.ErrorCorrectingLink()); }},
      // The call form.
      {93, 24, [](NodeRecord& r) { r.SetCity(r.City()); }},
      // The exit form over the same columns.
      {93, 8, [](NodeRecord& r) { r.SetMenuName(r.MenuName()); }},
      {101, 2, [](NodeRecord& r) { r.SetConsoleSession(r.ConsoleSession()); }},
      {103, 2, [](NodeRecord& r) { r.SetLocalOnlyNode(r.LocalOnlyNode()); }},
      {105, 8, [](NodeRecord& r) { r.SetConferenceWord(r.ConferenceWord()); }},
      {113, 2, [](NodeRecord& r) { r.SetUncountedMinutes(r.UncountedMinutes()); }},
      {113, 2, [](NodeRecord& r) { r.SetUncountedSeconds(static_cast<double>(r.UncountedSeconds())); }},
      {115, 1, [](NodeRecord& r) { r.SetAutoLogoffRequested(r.AutoLogoffRequested()); }},
      {117, 2, [](NodeRecord& r) { r.SetSectionNumber(r.SectionNumber()); }},
      {119, 10, [](NodeRecord& r) { r.SetExitStamp(r.ExitStamp()); }},
  };
  return fields;
}

}  // namespace

// The first 128 bytes of the input become the record, and up to 40 of the rest the name searched
// for. The readers run first on the untouched record, then each row of Fields() is written twice.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morv::fuzz::FuzzInput input(data, size);
  std::string bytes(input.Take(NodeRecord::kLength));
  // A short input is filled up with blanks, so even an empty one gives a full record. This string
  // then stays unchanged as the reference for the column check below.
  bytes.resize(NodeRecord::kLength, ' ');
  const NodeRecord record{morv::Record(bytes)};

  // Readers that are not written back above.
  FUZZ_CHECK(record.ShownName().size() <= 26);
  FUZZ_CHECK(record.ShownCity().size() <= 22);
  // The text keeps its eight characters, as in 07:08:09, whatever values the three stored bytes
  // hold.
  FUZZ_CHECK(record.MainLogonTimeText().size() == 8);
  FUZZ_CHECK(record.ExitStampText().size() == 10);
  const morv::NodeExitStamp stamp = record.ExitStamp();
  for (int part : {stamp.month, stamp.day, stamp.year, stamp.hours, stamp.minutes}) {
    // Each part comes from two characters, so the extremes are "-9" and "99".
    FUZZ_CHECK(part >= -9 && part <= 99);
  }
  // A single column has room for one digit and none for a sign.
  FUZZ_CHECK(record.TransferDirection() >= 0 && record.TransferDirection() <= 9);
  (void)record.IsSysopSession();
  (void)record.OutInDoor();
  (void)record.SysopOut();
  (void)record.OnLine();
  (void)record.NoCityShown();
  (void)record.HoldsName(input.Take(40));

  for (const Field& field : Fields()) {
    // A fresh copy per row keeps one field's write from showing up in the check of another.
    NodeRecord once = record;
    field.writeBack(once);
    NodeRecord twice = once;
    field.writeBack(twice);
    // The first write may change the form of a value but the second must not: "00" in columns
    // 40-41 reads as 0 and is written back as " 0", which reads as 0 and is written as " 0" again.
    FUZZ_CHECK(twice.record().bytes() == once.record().bytes());
    const std::string& after = once.record().bytes();
    for (int column = 1; column <= static_cast<int>(NodeRecord::kLength); ++column) {
      // The field's own columns are left out of the comparison: column 32 with width 2 skips 32
      // and 33, and checking resumes at 34.
      if (column >= field.column && column < field.column + field.width) continue;
      FUZZ_CHECK(after[static_cast<std::size_t>(column - 1)] == bytes[static_cast<std::size_t>(column - 1)]);
    }
  }
  return 0;
}
