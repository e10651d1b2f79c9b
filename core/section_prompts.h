// The section prompts: per section the command letters this caller may use (shown in the
// prompt) and may not use (marked in a displayed menu), the file section's directory
// question and the section-change question. They depend on the caller's level, so they are
// built again whenever the level may have changed, and the current section's copies are
// picked whenever the section changes.
#pragma once

#include <string>

namespace morv {

struct Node;

inline constexpr char DirectoryPromptStart[] = "What directory(s) (";
inline constexpr char DirectoryChoices[] = "U)pload,A)ll,P)ers,L)ist,E)xtended +/-, [Q]uit)";
inline constexpr char SectionChangeExpertText[] = "QUIT C,S, or to F,[M],U,@";
inline constexpr char SectionChangeLongText[] =
    "QUIT C)onference, S)ession or to section F)ile, [M]ain, U)til or @)Library";
inline constexpr char SectionChangeLetterText[] = "FMUS@C";
// Most letters a formatted list shows.
constexpr int MaxListedLetters = 38;

// The letters of commands first..last (numbers) that the caller may use (level at or above
// the command's, blank letters left out) and may not use (a blank letter counts), each
// sorted.
void ListAllowedCommands(const Node& node, int first, int last, std::string& allowed,
                         std::string& refused);

// A blank, "<", the letters separated by ",", ">"; at most 38 letters; "" stays "".
void FormatLetterList(std::string& letters);

// Builds every section's lists, the directory prompt and the section-change prompts from
// the command tables and CallerSecurity, then SetSectionPrompts.
void ShowSectionPrompts(Node& node);

// Makes SectionNumber the current section: its tag, letter list, refused letters, start,
// the directory path and the prompt text. Another number changes only the directory path.
void SetSectionPrompts(Node& node);

}  // namespace morv
