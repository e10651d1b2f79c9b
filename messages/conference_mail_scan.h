// The scan of the board's conferences for new mail: the conferences of the mail list the
// caller belongs to, with their new messages, mail to the caller and files waiting; the
// caller may join, leave, link or unlink each one as it is shown.
#pragma once

#include <cstdint>
#include <string>

#include "core/main_program.h"

namespace morv {

struct Node;

// One line of the scan: " " or "*" (linked), the name padded to 8, the count of new
// messages right-aligned in 4 ("  No" for none), mail to the caller, a personal file.
std::string MailScanLine(const std::string& name, bool linked, int32_t newMessages,
                         bool mailToCaller, bool personalFile);

// `ask`: ask first; `since`: link every conference with new messages; `personal`: link
// every one with mail to the caller. A conference chosen with J is left in
// `NextLinkedConference`.
void ScanConferencesForMail(Node& node, bool ask, bool since, bool personal);

// Command V (16), and the logon's scan: the scan with the call's flags, then the join
// it chose at the next prompt. The logon's scan asks first unless the caller's
// password-file entry says otherwise.
Entry ConferenceMailScanCommand(Node& node);
void LogonConferenceScan(Node& node);

}  // namespace morv
