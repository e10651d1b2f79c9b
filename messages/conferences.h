// Conferences and subboards: joining and leaving them, their news, the list of linked
// conferences that reading and the mail scan walk through.
//
// The main program puts an entry number into `ConferenceCommandCode`, calls
// RunConferenceCommand and acts on the outcome left there (core/command_translators).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

struct Node;

namespace conference_entry {
constexpr int16_t Join = 1;              // command J: the voice phrase, then AskAndJoin
constexpr int16_t JoinNamed = 2;         // the conference named by the answer in use
constexpr int16_t AskAndJoin = 3;        // the join question, then JoinNamed
constexpr int16_t ReturnToMain = 4;      // back to the main board
constexpr int16_t CheckNews = 5;         // the news when newer than the caller's last call
constexpr int16_t ShowNews = 6;          // the news in any case (the bulletins' N)ews)
constexpr int16_t CheckRegistration = 7; // the registration expiry rule
constexpr int16_t FindCaller = 8;        // the caller looked up in the user file in use
}  // namespace conference_entry

namespace conference_outcome {
constexpr int16_t Done = 0;          // back to the prompt
constexpr int16_t Gone = 1;          // the caller is gone: negative-mode dispatch
constexpr int16_t FileEmpty = 2;     // a message or user file of the board is empty
constexpr int16_t NodeSetup = 3;     // a subboard or the main board: the node set-up again
constexpr int16_t Joined = 4;        // a conference: the logon's bulletin and mail steps
constexpr int16_t JoinLinked = 5;    // NextLinkedConference is to be joined at the prompt
constexpr int16_t LostAtQuestion = 6;
}  // namespace conference_outcome

// The entry is in `ConferenceCommandCode`; the outcome is left there. `flag`: found (entry
// 8), has a record (during a join). Entry 6 leaves its flag TRUE when a news file was shown.
void RunConferenceCommand(Node& node, bool& flag);
// The same for one entry; returns the outcome (also left in `ConferenceCommandCode`).
int16_t RunConferenceEntry(Node& node, int16_t entry);

// The bulletins' N)ews: shows the board's news file; false when there is none.
bool ShowConferenceNews(Node& node);

// The linked conferences: names, each followed by a carriage return.
bool ConferenceInList(std::string_view list, std::string_view name);
void AddConferenceToList(std::string& list, std::string_view name);
void RemoveConferenceFromList(std::string& list, std::string_view name);

// After a global read or N at the join question: offers the linked conferences in turn and
// leaves the one chosen in `NextLinkedConference` (also returned; "" for none).
std::string JoinLinkedConferences(Node& node, bool global);

// The news test: a news file dated (year, month, day) is shown when it is not older than the
// last call ("mm-dd-yy" first in `lastOnText`); a last call that is no date shows it.
bool NewsIsCurrent(int year, int month, int day, std::string_view lastOnText);

}  // namespace morv
