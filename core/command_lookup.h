// The command tables and the look-up of a typed command word.
//
// A command's number is the position (from 1) of its letter in CommandLetters, the six
// configured letter strings joined: main, file, utility, library, global, sysop. The
// operator may change the letters; the numbers stay fixed by position. A blank letter is a
// command switched off.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morv {

struct Node;

// The fixed command numbers.
namespace command {
constexpr int16_t Questionnaires = 1;
constexpr int16_t Bulletins = 2;
constexpr int16_t Comment = 3;
constexpr int16_t Doors = 4;
constexpr int16_t EnterMessage = 5;
constexpr int16_t GoToFile = 6;
constexpr int16_t PreLogonScreens = 7;
constexpr int16_t JoinConference = 8;
constexpr int16_t KillMessages = 9;
constexpr int16_t PageOperator = 10;
constexpr int16_t PersonalMail = 11;
constexpr int16_t ReadMessages = 12;
constexpr int16_t ScanMessages = 13;
constexpr int16_t ScanSubjects = 14;
constexpr int16_t GoToUtility = 15;
constexpr int16_t ConferenceMailScan = 16;
constexpr int16_t NodeList = 17;
constexpr int16_t GoToLibrary = 18;
constexpr int16_t Download = 19;
constexpr int16_t FileGoodbye = 20;
constexpr int16_t ListDirectories = 21;
constexpr int16_t NewFiles = 22;
constexpr int16_t PersonalFiles = 23;
constexpr int16_t SearchFiles = 24;
constexpr int16_t Upload = 25;
constexpr int16_t ViewArchive = 26;
constexpr int16_t TimeBank = 27;
constexpr int16_t Clock = 28;
constexpr int16_t EchoSetting = 29;
constexpr int16_t Protocol = 30;
constexpr int16_t Graphics = 31;
constexpr int16_t PageLength = 32;
constexpr int16_t RightMargin = 33;
constexpr int16_t PersonalInfo = 34;
constexpr int16_t Profile = 35;
constexpr int16_t Statistics = 36;
constexpr int16_t Toggles = 37;
constexpr int16_t UserList = 38;
constexpr int16_t LibraryArchive = 39;
constexpr int16_t LibraryChangeDisk = 40;
constexpr int16_t LibraryDownload = 41;
constexpr int16_t LibraryGoodbye = 42;
constexpr int16_t LibraryList = 43;
constexpr int16_t LibrarySearch = 44;
constexpr int16_t LibraryViewArchive = 45;
constexpr int16_t Help = 46;
constexpr int16_t Menu = 47;
constexpr int16_t Quit = 48;
constexpr int16_t ExpertToggle = 49;
constexpr int16_t ShowComments = 50;
constexpr int16_t SysopUserList = 51;
constexpr int16_t RecoverMessages = 52;
constexpr int16_t DeleteComments = 53;
constexpr int16_t UserMaintenance = 54;
constexpr int16_t NodeStatus = 55;
constexpr int16_t RemoteDos = 56;
constexpr int16_t Count = 56;
}  // namespace command

// Section numbers (5 is never used).
constexpr int16_t MainSection = 2;
constexpr int16_t FileSection = 3;
constexpr int16_t UtilitySection = 4;
constexpr int16_t LibrarySection = 6;

// The global and sysop letters follow the library letters at their standard lengths; the
// look-up treats these last positions of CommandLetters as one block.
constexpr int GlobalAndSysopLetters = 11;
constexpr int SysopLetters = 7;

// The letters of the configuration converter's defaults, in the six strings' order.
inline constexpr char DefaultMainCommandLetters[] = "ABCDEFIJKOPRSTUVW@";
inline constexpr char DefaultFileCommandLetters[] = "DGLNPSUV";
inline constexpr char DefaultUtilityCommandLetters[] = "BCEFGLMPRSTU";
inline constexpr char DefaultLibraryCommandLetters[] = "ACDGLSV";
inline constexpr char DefaultGlobalCommandLetters[] = "H?QX";
inline constexpr char DefaultSysopCommandLetters[] = "1234567";

// CommandLetters := the six configured strings joined; the section starts from their
// lengths. Run at the end of every configuration read.
void BuildCommandTables(Node& node);

// The letter of command n (a blank for a number outside the table), and its scope letter
// from CommandScopes (a blank when the scopes are shorter).
char CommandLetterOf(const Node& node, int n);
char CommandScopeOf(const Node& node, int n);

// Which section's letters hold command n: 2, 3, 4 or 6; 0 for the global and sysop letters.
int16_t SectionOfCommand(const Node& node, int n);

// True for the global and sysop block (the last 11 positions), and for its sysop part.
bool IsGlobalOrSysopCommand(const Node& node, int n);
bool IsSysopCommand(const Node& node, int n);

// The level test of the command loop: the command's level is above the caller's.
bool CommandAboveCaller(const Node& node, int n);

// The look-up of a word by its first letter, from the section start S, without the macro
// fallback: the command number, or 0 when the word is no command. `blocked` is set when a
// global or sysop letter above the caller's level was refused by the restricted search (the
// word is then unknown and no macro is tried). A word that names a DOS device is no command.
int16_t FindCommand(const Node& node, std::string_view word, int sectionStart, bool& blocked);

// True when a word may be tried as a macro name or a help topic: a bare name (no drive, no
// directory, no device name, no wildcard) without ".", so that no typed path reaches a file.
bool IsBareWord(std::string_view word);

// Puts the text into a field of fixed length, left-justified: cut to the field's length or
// padded with blanks; the length never changes (an empty field stays empty).
void LeftJustifyInto(std::string& field, std::string_view text);

// LookUpCommand: looks up CommandWord from the section start. Sets CommandNumber (0 = none)
// and, when found, CommandContext. A word of more than one letter that is no command is
// tried as a macro name (not while a macro runs); when a macro starts, its first answer
// becomes CommandWord and the look-up starts again. Returns CommandNumber.
int16_t LookUpCommand(Node& node, int sectionStart);

// TryAnswerAsMacro: offers a typed answer word as a macro name (the line input's hook).
// Nothing when no macro extension is configured or the word holds "."; a word shorter than
// MacroAnswerMinLength sets that minimum to 1 and is not tried; a one-letter command letter
// is no macro; only a bare name is tried. True when a macro started.
bool TryAnswerAsMacro(Node& node, const std::string& word);

}  // namespace morv
