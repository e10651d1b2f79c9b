// Conference aliases: the alias file pairs each member's real name with the name the member
// uses in that conference. The join finds the caller's alias or offers to choose one; the
// addressee of a message written there is matched against the aliases.
//
// The file is a text file of entries of two quoted values: the real name and the alias,
// appended one whole line at a time so that two nodes can add entries at once.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace morv {

struct Node;

// The byte after a real name that marks an alias request the sysop must allow.
constexpr char AliasRefusedMark = '\xFA';
constexpr std::size_t MaxAliasLength = 31;

struct AliasEntry {
  std::string realName;
  std::string alias;
};

// The alias file of a conference: the main user file's directory + the conference name up
// to its first blank + "A.DEF".
std::string ConferenceAliasFileName(const Node& node, std::string_view conference);
// The entries of an alias file (at most a bounded number); `present` tells whether it exists.
std::vector<AliasEntry> ReadAliasFile(Node& node, const std::string& fileName, bool& present);
// Appends an entry as one line; a double quote in the alias is stored as an apostrophe.
// False when the file could not be written.
bool AppendAliasEntry(Node& node, const std::string& fileName, const AliasEntry& entry);

// The join's look-up: with an empty `still` the caller's entry (by the whole real name) is
// looked for; without an alias file `alias` becomes a marker text that ends the join's loop
// and stands for no alias. Then AskForAlias. The join calls it until `alias` is not empty.
void FindCallerAlias(Node& node, std::string_view conference, const std::string& realName,
                     std::string& still, std::string& alias, std::string& aliasFile);
// With an alias found, CallerName and CallerFirstName become it; otherwise the caller is
// asked for one (`still` becomes " still" after a refusal, `alias` stays empty).
void AskForAlias(Node& node, const std::string& realName, std::string& still, std::string& alias,
                 const std::string& aliasFile);
// True when `alias` is FindCallerAlias's marker for a conference without aliases.
bool IsNoAliasMarker(std::string_view alias);

struct AliasAddressee {
  bool filePresent = false;  // the conference has an alias file
  bool found = false;        // a real name was chosen
  std::string realName;
  std::string alias;         // the alias the caller took (the typed name becomes it)
};
// The addressee search of message entry in the conference named (`ConferenceName` of the
// call): an alias equal to the typed name is taken at once; one containing it is offered
// ("Send to: ...") in file order; the sysop's logon name is never offered.
AliasAddressee ResolveAliasAddressee(Node& node, const std::string& typed);

}  // namespace morv
