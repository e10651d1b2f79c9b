// Questionnaires: small scripts written by the sysop that show texts, ask the caller
// questions, branch on the answers, may raise or lower the caller's level, and append the
// answers to an answer file the sysop reads later.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/main_program.h"

namespace morv {

struct Node;

// The loaded script: entry 1 the answer file's header line, the script lines from entry 2,
// an answer slot "!" after each question. At most this many entries.
constexpr int MaxScriptEntries = 256;

struct QuestionnaireScript {
  std::string answerFile;
  int16_t maxLevel = 0;           // the highest level the script may give
  bool hasLowestLevel = false;
  int16_t lowestLevel = 0;        // the lowest level allowed to take it
  std::vector<std::string> entries = std::vector<std::string>(1);  // 1-based
};

// Reads the two header values and the script lines from file 2 (open for input) into a
// script whose entry 1 is `header`; false when the header values cannot be read.
bool LoadQuestionnaireScript(Node& node, const std::string& header, QuestionnaireScript& script);

// Runs the script named by WorkFileName and the scripts it chains to. CheckResult FALSE only
// when the script could not be opened; QuestionnaireAborted when it ended with nothing saved.
void RunQuestionnaireScript(Node& node);

// Runs one questionnaire by its file name, as the logon and logoff do: a changed level is
// stored in the caller's record and the prompts and limits follow it. True when the script
// was there and the caller is still on line.
bool RunQuestionnaire(Node& node, const std::string& name);

// The questionnaire command: the menu, the chosen questionnaire, the callers-log line.
Entry RunQuestionnaireCommand(Node& node, int16_t command);

inline constexpr char InvalidScriptLineText[] = "Invalid line.  Column 1 is <";
inline constexpr char InvalidScriptLineEnd[] = ">.  Must be: * ? = + - > @ & M T <";

}  // namespace morv
