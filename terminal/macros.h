// Macro files: operator-written scripts that drive the node for a caller. Their plain lines
// answer the questions the node asks as if the caller had typed them; lines that begin with
// the smart-text marker are commands (show text, type a file, ask the caller into numbered
// variables, branch on a variable, check the next answer, append to a file under the append
// lock, list a data file through a template, wait, stuff keys, chain to another macro).
//
// The interpreter runs inside the line input: each time the node wants an answer and a
// macro runs, RunMacroLines goes on until it has an answer, a question for the real caller
// or a page pause. The macro file stays open as file 6 meanwhile; "*F" and "<<" use file 2.
#pragma once

#include <string>

namespace morv {

struct Node;

// The command pairs; a pair's command number is (its first 1-based position + 1) / 2, so a
// pair found across two cells is the command of the cell that holds its first character.
inline constexpr char MacroCommands[] = "*0*1*B*FWT>>STON==M!M@EYEN/*TK<<:=LVNVCVLOAT";

// Starts the named macro (MacroExtension added when the name has none, MacroDirectory put
// in front when it has no drive or directory), in the caller's graphics variant. True when
// it runs. A name that fails the file-name check or is not found changes nothing (a
// running macro goes on); one found but refused by its first line (level, context) ends
// whatever macro ran.
bool StartMacro(Node& node, const std::string& name);
// StartMacro with the name trimmed; when it started, one line is read at once without a
// prompt, so that the macro runs until it ends or needs the caller.
bool TryStartMacro(Node& node, const std::string& name);

// The line input's side. On return OutputLine holds the answer line; or MacroPromptVariable
// is set and OutputLine holds the numbered prompt; or a page pause waits (MacroTypingPaused
// or MacroTemplate); or MacroRunning is false.
void RunMacroLines(Node& node);
// The answer check that "LV", "NV" or "CV" set, on the line just read; CheckResult TRUE
// when the answer may stand (always, without a pending check).
void CheckAnswerInRange(Node& node);
// True when the running macro's file has nothing more to read.
bool MacroFileAtEnd(Node& node);

// Lists file 2 (open already) through the template: each record (one line, or `count`
// comma-separated items into variables 1..count) fills a copy of the template, which is
// shown; at a full page, or after each record when onePerPage, the continue prompt is
// shown and the listing returns with the template kept. The template is emptied when the
// listing ends (end of file, an error, the caller gone or output stopped).
void ShowPagedLines(Node& node, std::string& templateText, bool lineMode, int count,
                    bool fixedWidth, bool onePerPage);

// How many times a macro may chain to another ("M!") without an answer, a question or a
// pause between: a macro that names itself would otherwise never give the node back.
constexpr int MaxMacroChains = 64;
// The longest path a macro file's name may make.
constexpr int MaxMacroPathLength = 64;

}  // namespace morv
