// Caller and local output: everything the node shows goes through this family. It writes to
// the caller's line and to the local screen, watches the caller's stop and pause keys and the
// sysop's keys while it writes, keeps the page count and asks the More prompts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

struct Node;

// What EmitOutputLine does around OutputLine. The original took the mode number in ModeWord;
// the numbers are kept for that form (EmitOutputLine(Node&)).
enum class OutputMode {
  LineEndsAround = 1,       // a line end before the text and one after
  AlertLineEndsAround = 2,  // the same, for alert and emphasis lines
  LineEndAfter = 3,         // the text and a line end
  NoLineEnd = 4,            // the text alone: the cursor stays after it
  NoticeLineEndAfter = 5,   // the text and a line end, for the line input's own notices
  LineEndOnly = 6,          // no text and no key polling: one line end
  WithoutSysopKeys = 7,     // the text and a line end; only the caller's keys are polled
};

// --- the family ---

// Sends a text and one line end; the most used output call.
void SendLine(Node& node, std::string_view text);
// Sends a text and n line ends (0 leaves the cursor after the text). Does nothing once the
// caller is gone. With KeyCheckedOutput the text goes through EmitOutputLine (NoLineEnd).
void SendLineWithEnds(Node& node, std::string_view text, int lineEnds);
// n line ends to the caller and the local screen; counts them on the page.
void SendLineEnds(Node& node, int count);
// The central step: prints OutputLine in the mode given, polling the stop keys, XOFF/XON,
// type-ahead and the sysop's keys first. The mode's number is stored in ModeWord unless the
// caller is gone.
void EmitOutputLine(Node& node, OutputMode mode);
// The original form: the mode number in ModeWord (any number outside 1-7 counts as 1).
void EmitOutputLine(Node& node);
// A pure poll of the stop keys and sysop keys (empty OutputLine, NoLineEnd).
void FlushOutputLine(Node& node);
// Prints a text holding CR LF pairs piece by piece; stops when the output was interrupted.
void EmitMultiLineText(Node& node, std::string_view text);
// Expands the highlight markers of OutputLine and sends it with a line end.
void PrintMarkedLine(Node& node);
// Bell, OutputLine in the emphasis colour (AlertLineEndsAround), bell.
void SendAlertLine(Node& node);
// The only path for text to the caller: waits out an XOFF (30 s at most, then the caller
// counts as gone) and a line that will not take the text (refused transmit, CTS low: the
// same bound without progress). Nothing in a local logon.
void SendToCaller(Node& node, std::string_view text);

// --- the local screen ---

// The text (when not empty) on the local screen, whatever LocalDisplayOn says.
void WriteLocalText(Node& node, std::string_view text);
// When LocalDisplayOn: the text (spoken when voice echo is on), then n local new lines.
void WriteLocalLine(Node& node, std::string_view text, int newLines);
// When LocalDisplayOn: column 1 of the current row, the text and the number with its sign
// blank.
void WriteLocalTextNumber(Node& node, std::string_view text, long number);

// --- line end and settings ---

// LineEndText := CR (not in a local logon) + NullText + LF (while LineFeedsOn);
// NullText := five NULs while NullsOn.
void BuildLineEnd(Node& node);
// KeyCheckedOutput := StrictXon or UpperCaseOnly.
void SetKeyCheckedOutput(Node& node);

// --- paging ---

// The page pause. prompt: extra choices after the More prompt ("" for none); keepLine: no
// line end after the answer; onlyWhenFull: pause only when the page is full; abortCounter:
// set to 32000 by the A)bort answer; anyKey: "Press any key to continue".
void PauseForMore(Node& node, std::string_view prompt, bool keepLine, bool onlyWhenFull,
                  int16_t& abortCounter, bool anyKey);
void PauseForMore(Node& node, std::string_view prompt, bool keepLine, bool onlyWhenFull,
                  bool anyKey);
// Builds MorePromptText (with the marked-files count when showMarked) and QuitHint.
void AskMoreYesNo(Node& node, bool showMarked, int markedCount = 0);
// The continue prompt of a paused macro listing; the caller then reads the answer.
void ShowContinuePrompt(Node& node);

// --- small companions ---

// Erases n columns of the caller's line (a plain line end above 79 or with nulls on).
void EraseCallerLine(Node& node, int width);
// One step of the wait spinner when its interval has passed; state belongs to the caller
// (0 before the first step).
void ShowSpinner(Node& node, int16_t& state);
void SaveInputState(Node& node);
void RestoreInputState(Node& node);
// Cuts OutputLine to the directory width, putting the remainder in front of carry.
void WrapOutputLine(Node& node, std::string& carry);

// --- shared with the line input ---

// True for a local logon (or a node without a line): nothing goes to the port.
bool IsLocalLogon(const Node& node);
// The carrier test; true when the caller is gone (ModeWord -1). A ModeWord that was not
// negative is kept.
bool CallerGone(Node& node);
// Polls the sysop's keys (unless the caller asks for none); returns the sysop key number
// acted on, 0 when none. A key that is no sysop key stays in KeyPressed.
int PollSysopKeys(Node& node);
// Redraws the status line (flags rebuilt).
void RedrawStatusLine(Node& node);
// Lets the time slice go: a few ms on the node's clock.
void IdlePause(Node& node);
// A text as the node sends it: ASCII letters upper-cased.
std::string UpperAscii(std::string_view text);

// How long a caller may hold output with XOFF, or a line may refuse to take output, before
// the caller counts as gone.
constexpr int64_t OutputStallMillis = 30000;
// Sleep between two polls of a wait.
constexpr int64_t PollMillis = 5;

}  // namespace morv
