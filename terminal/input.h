// Caller input: the one line-input routine every question goes through, stacked answers
// (a whole chain of answers typed at once), TurboKey single-key answers, echo and dot echo,
// and the keyboard time-out with its audible count-down.
#pragma once

#include <string>

namespace morv {

struct Node;

// Reads a line in the mode held in ModeWord: 1 (and any value but 2 and 3) shows the prompt
// in OutputLine and reads; 3 checks TypedLine, already filled with a stacked answer, as if
// it had been typed; 2 resumes reading with the key the sysop-key handler left in
// KeyPressed. Results: TypedLine, InputWords, InputWordCount and the answer flags; ModeWord
// -1 when the caller is gone or timed out.
void ReadCallerLine(Node& node);
// The normal way to ask: the next pending stacked answer in TypedLine, or the prompt in
// OutputLine asked and a line read.
void GetNextAnswer(Node& node);
// Splits TypedLine into InputWords from MaxWords on (";" first, else blanks, else ",").
void SplitStackedAnswers(Node& node);
// Drops everything the caller has sent and every pending answer.
void DiscardPendingInput(Node& node);
// Reads a line without a prompt and without macro echo.
void ReadLineNoPrompt(Node& node);
// 1 = keep the pending answers aside, anything else = bring them back.
void SaveRestoreAnswers(Node& node, int mode);

// The texts the input routine sends.
inline constexpr char InputTooLongText[] = "Input too long!";
inline constexpr char DotsWillEchoText[] = " (dots will echo)";
// Longest line that typing can make, and longest line that type-ahead or a macro may give.
constexpr int MaxTypedLength = 512;
constexpr int MaxLineLength = 4000;
// Most answers one line splits into.
constexpr int MaxStackedAnswers = 50;

}  // namespace morv
