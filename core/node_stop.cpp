#include "core/node_stop.h"

#include <string>

#include "core/callers_log.h"
#include "core/node.h"
#include "core/node_record.h"
#include "platform/stop_signal.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"

namespace morv {

bool NoticeStopSignal(Node& node) {
  const int signal = StopSignalReceived();
  if (signal == 0) return false;
  if (node.stopSignal == 0) {
    node.stopSignal = signal;
    // Raw: the usual output would test the carrier, and with it this very signal again.
    if (!node.cycle.core.WaitingForCall && !IsLocalLogon(node) && CarrierNow(node)) {
      WriteCallerRaw(node, "\r\n" + std::string(kNodeStoppingText) + "\r\n");
    }
  }
  if (node.cycle.ModeWord >= 0) node.cycle.ModeWord = -1;
  return true;
}

void FinishAfterStopSignal(Node& node) {
  if (node.stopSignal == 0) return;
  // The call is over: whoever was on line, the line is the node's own again.
  node.cycle.caller.SysopFlag = 0;
  node.cycle.ModeWord = 0;
  // The after-call work closed every file; the log is opened again for its last line.
  node.cycle.core.OpenCallersLogName.clear();
  OpenCallersLog(node);
  WriteCallersLog(node, std::string("Node stopped by ") + StopSignalName(node.stopSignal), LogKind::Timed);
  if (NodeNumberFits(node)) {
    UpdateNodeRecord(node, [](NodeRecord& record) {
      record.SetNodeState(NodeRecord::kIdle);
      record.SetResumeMarker(FalseValue);
      record.SetExternalTransferPending(FalseValue);
      if (record.ConsoleSession()) record.SetConsoleSession(false);
    });
  }
}

}  // namespace morv
