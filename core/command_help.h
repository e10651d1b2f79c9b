// The help command: help files by command letter or topic name.
#pragma once

#include <string>

#include "core/main_program.h"

namespace morv {

struct Node;

inline constexpr char HelpQuestion[] = "Help with what Command (or Topic name)";
inline constexpr char EnterQuitsSuffix[] = " ([ENTER] quits)";

// CommandHelp from the section start: the words after the help command are the topics;
// without any, the general help file and then the question until an empty answer.
Entry CommandHelp(Node& node, int sectionStart);

// The help name of one topic word, "" when the word gives no help: "?" is "H"; a letter is
// looked up from the section start (a global or sysop letter gives its scope letter, a
// sysop letter only to the sysop; a section letter gives "M", "F", "U" or "@" and its scope
// letter); a longer word is its own name. Only a bare name of at most 8 characters without
// "." is a topic, so no typed path or device reaches a file.
std::string HelpNameOf(Node& node, const std::string& word, int sectionStart);

// Shows the help for one topic word; "No help for " + name to the caller and the callers
// log when its file cannot be shown.
void ShowHelpTopic(Node& node, const std::string& word, int sectionStart);

}  // namespace morv
