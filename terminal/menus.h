// Menus: the operator's menu interface files (".PUI"), which can stand in for the command
// prompt, and the option menus (".MNU") through which bulletins, doors, questionnaires and
// conferences are chosen.
#pragma once

#include <string>

namespace morv {

struct Node;

// One pass of the menu interface in place of the command prompt: the answer list is left
// holding the command letter to run (or nothing).
void ShowSectionMenu(Node& node);

// How a caller of FindMenuOption resolves its options.
struct MenuOptionSettings {
  std::string prompt;
  std::string prefix;           // drive, path and first part of the option files' names
  std::string firstExtension;
  std::string secondExtension;
  std::string exitWords;        // framed by commas: ",*,S,N,"
  bool listedCheck = false;     // the option's listing in the menu is looked at
  bool acceptListed = false;    // a listed option without a file is returned as listed
  bool mustBeListed = false;    // a file is taken only for a listed option (the sysop aside)
  bool graphics = false;        // the option file's graphics variant is looked for
};

// The four callers' settings.
MenuOptionSettings BulletinMenuOptions(const Node& node);
MenuOptionSettings DoorMenuOptions();
MenuOptionSettings QuestionnaireMenuOptions(const Node& node, const std::string& prompt);
MenuOptionSettings ConferenceMenuOptions(const std::string& conferencePrefix);

// Asks for an option of the menu until one names a file (true: WorkFileName the file,
// CommandWord the option), an exit word is given (false, CommandWord the word), nothing is
// typed (false, CommandWord empty) or a listed option without a file is accepted (false,
// listed true). menuFile becomes the sub-menu the caller moved to.
bool FindMenuOption(Node& node, std::string& menuFile, const MenuOptionSettings& settings,
                    bool& listed);

// Menu interface lines and the length of a menu name in lines 5 and 10.
constexpr int MenuInterfaceLines = 10;
constexpr int MenuNameWidth = 7;

}  // namespace morv
