#include "core/node_wiring.h"

#include "callers/logon_checks.h"
#include "callers/security.h"
#include "core/callers_log.h"
#include "core/command_lookup.h"
#include "core/config.h"
#include "core/error_handler.h"
#include "core/file_helpers.h"
#include "core/logoff.h"
#include "core/logoff_menu.h"
#include "core/node.h"
#include "core/startup.h"
#include "core/time_accounting.h"
#include "messages/message_file.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/local_port.h"
#include "platform/terminal_console.h"
#include "terminal/modem.h"
#include "terminal/output.h"
#include "terminal/serial_line.h"

namespace morv {

void WireNode(Node& node) {
  TerminalHooks& terminal = node.terminalHooks;
  terminal.WriteCallersLog = [](Node& n, const std::string& text, int kind) {
    WriteCallersLog(n, text, kind);
  };
  terminal.TestCarrierAndLog = [](Node& n) { TestCarrierAndLog(n); };
  terminal.TryAnswerAsMacro = [](Node& n, const std::string& word) {
    return TryAnswerAsMacro(n, word);
  };

  NodeSeams& seams = node.seams;
  seams.openMessageFile = [](Node& n) { OpenMessageFile(n); };
  seams.startupAfterConfig = [](Node& n, const ConfigItems& items) {
    StartupAfterConfig(n, items);
  };
  seams.resetLineAfterCall = [](Node& n) {
    OpenCallerPort(n, n.config.PortSpeedText, ",N,8,1");
    SendModemCommandAndWait(n);
  };
  seams.fatalExitLine = seams.resetLineAfterCall;

  // The wait for a call reads the statistics, the printer log and the event itself; a
  // port that cannot be opened ends the program through the error handler (step 200).
  node.callerHooks.BuildLineEnd = [](Node& n) { BuildLineEnd(n); };

  CommandHooks& commands = node.commandHooks;
  commands.timeCheck = [](Node& n) { return ProcessTransfersAtLogoff(n); };
  commands.markedFilesWarning = [](Node& n) { MarkedFilesWarning(n); };

  // Logon checks and security (callers/logon_checks, callers/security).
  seams.applyPasswordFileLimits = [](Node& n) { return ApplyPasswordFileLimits(n); };
  commands.recordSecurityViolation = [](Node& n) { RecordSecurityViolation(n); };
  commands.writeCallerSecurity = [](Node& n) { WriteCallerSecurity(n); };
  commands.personalInfoBodies = [](Node& n, int16_t) {
    ChangePersonalInfo(n);
    return n.gone() ? Entry::NegativeModeDispatch : Entry::CommandLoopTop;
  };
}

Platform RealPlatform(const std::string& startDirectory) {
  Platform services(std::make_unique<SystemClock>(), std::make_unique<TerminalConsole>(),
                    std::make_unique<LocalPort>(), std::make_unique<DosNames>(startDirectory));
  services.portFromConfiguration = true;
  return services;
}

}  // namespace morv
