/*
 * Finds, creates and searches the aliases of a conference, reading the alias file afresh for each
 * search and keeping no list between calls. At a join, FindCallerAlias builds the file name and
 * looks the caller up, then AskForAlias puts the alias in force or asks for one and appends the
 * outcome. Both share `still` and `alias` with the join's loop: a filled `alias` ends it, a filled
 * `still` skips the look-up. ResolveAliasAddressee goes the other way, from a typed alias to the
 * real name.
 */
#include "callers/aliases.h"

#include "callers/logon_checks.h"
#include "callers/user_file.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/text.h"
#include "terminal/input.h"
#include "terminal/output.h"

namespace morv {
namespace {

constexpr int AliasReadFile = 7;
constexpr int AliasAppendFile = 2;
// An alias file holds one entry per member: more than this is no alias file of a board.
constexpr std::size_t MaxAliasEntries = 32767;
// Must not be empty, because the join's loop runs on while the alias is empty.
constexpr char NoAliasMarker[] = "\x01NO ALIAS";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The form in which names are compared: blanks trimmed and letters in upper case, so "river" meets
// "RIVER".
std::string SameName(std::string_view name) { return UpperCase(TrimBlanks(std::string(name))); }

// The sysop's own names, which no alias may take.
bool IsSysopsName(const Node& node, const std::string& alias) {
  // Expects `alias` in SameName's form. With both sysop names blank the joined name is empty too;
  // that matches no request, since AskForAlias turns blank answers down first.
  const NodeConfig& c = node.config;
  return alias == "SYSOP" ||
         alias == SameName(TrimBlanks(c.SysopFirstName) + " " + TrimBlanks(c.SysopLastName)) ||
         alias == SameName(SysopLogonName(c));
}

}  // namespace

bool IsNoAliasMarker(std::string_view alias) { return alias == NoAliasMarker; }

std::string ConferenceAliasFileName(const Node& node, std::string_view conference) {
  const std::string& main = node.cycle.conference.MainUserFileName;
  // Without a blank, find gives npos and substr keeps the whole name. "CLUB Conference" beside
  // C:\USERS gives C:\CLUBA.DEF.
  const std::string name(conference.substr(0, conference.find(' ')));
  return DosDirectoryPart(main.empty() ? node.config.UsersFileName : main) + name + "A.DEF";
}

std::vector<AliasEntry> ReadAliasFile(Node& node, const std::string& fileName, bool& present) {
  std::vector<AliasEntry> entries;
  present = FileExists(node, fileName);
  // A missing file is an ordinary result here, so no error may be left behind for the caller to
  // trip over.
  node.cycle.ErrorCode = 0;
  if (!present) return entries;
  OpenTextFile(node, AliasReadFile, fileName, 0);
  // A file that exists but does not open gives an empty list with `present` still true.
  if (node.cycle.ErrorCode != 0) {
    node.cycle.ErrorCode = 0;
    return entries;
  }
  FileTable& files = NodeFiles(node);
  AliasEntry entry;
  // The size is tested before the reads, so nothing is read past the limit. An entry counts only
  // when both values were read: a real name at the end without its alias is dropped.
  while (entries.size() < MaxAliasEntries && files.ReadItem(AliasReadFile, entry.realName) == 0 &&
         files.ReadItem(AliasReadFile, entry.alias) == 0) {
    entries.push_back(entry);
  }
  files.Close(AliasReadFile);
  return entries;
}

bool AppendAliasEntry(Node& node, const std::string& fileName, const AliasEntry& entry) {
  std::string alias = entry.alias;
  for (char& c : alias) {
    // A double quote would end the quoted value early when the entry is read back.
    if (c == '"') c = '\'';
  }
  OpenTextFile(node, AliasAppendFile, fileName, 1);
  if (node.cycle.ErrorCode != 0) return false;
  FileTable& files = NodeFiles(node);
  // One write: another node's entry never lands inside this one.
  const int error =
      files.Write(AliasAppendFile, Quoted(entry.realName) + "," + Quoted(alias) + "\r\n");
  files.Close(AliasAppendFile);
  node.cycle.ErrorCode = error;
  return error == 0;
}

void FindCallerAlias(Node& node, std::string_view conference, const std::string& realName,
                     std::string& still, std::string& alias, std::string& aliasFile) {
  aliasFile = ConferenceAliasFileName(node, conference);
  // Only the first round searches the file. After a refusal `still` is filled, and the file has
  // already shown that it holds no alias for this caller.
  if (still.empty()) {
    bool present = false;
    const std::vector<AliasEntry> entries = ReadAliasFile(node, aliasFile, present);
    if (!present) {
      // Returning here also means that no question is asked and no alias file is created by a
      // join.
      alias = NoAliasMarker;
      return;
    }
    // The whole real name: an entry of "BOB SMITH" is not "BOB SMITHERS"'s.
    const std::string caller = SameName(realName);
    for (const AliasEntry& entry : entries) {
      if (SameName(entry.realName) == caller) {
        // The first matching entry wins. If its alias is empty, `alias` stays empty and
        // AskForAlias puts the question.
        alias = entry.alias;
        break;
      }
    }
  }
  AskForAlias(node, realName, still, alias, aliasFile);
}

void AskForAlias(Node& node, const std::string& realName, std::string& still, std::string& alias,
                 const std::string& aliasFile) {
  CallerState& caller = node.cycle.caller;
  if (!alias.empty()) {
    caller.CallerName = alias;
    caller.CallerFirstName = alias;
    return;
  }
  const bool wanted =
      AskYesNo(node, "Do you" + still + " want to use an Alias? (Y,[N])", false, false);
  // `alias` stays empty when the caller is gone, so a loop around this call must test gone() as
  // well.
  if (node.gone()) return;
  if (!wanted) {
    // Declining is stored as an alias equal to the real name, so the next join finds an entry and
    // does not ask again.
    alias = realName;
    AppendAliasEntry(node, aliasFile, {realName, realName});
    return;
  }
  node.cycle.OutputLine = "Enter Alias (31 Char. Max.) ";
  node.cycle.terminal.WholeLineAnswer = true;
  GetNextAnswer(node);
  if (node.gone()) return;
  std::string answer = UpperCase(CurrentAnswer(node));
  // Stored with an apostrophe in place of a double quote: the alias in force is the stored one.
  for (char& c : answer) {
    if (c == '"') c = '\'';
  }
  std::string message;
  if (TrimBlanks(answer).empty()) message = "Alias Must NOT be Blank";
  // Replaces the blank message, so 40 blanks are refused for their length. Outer blanks count
  // towards the 31.
  if (answer.size() > MaxAliasLength) message = "Length Must NOT Exceed 31 Characters";
  if (!message.empty()) {
    // These two messages are whole sentences, so the answer is emptied before it is joined in
    // front of them; the later ones begin with a blank and follow the answer.
    answer.clear();
  } else if (IsSysopsName(node, SameName(answer))) {
    SendLine(node, "\x07\x07Wrong Answer! Alias Request Denied!\rContact Sysop for Alias Retry");
    SendLineEnds(node, 2);
    // The marked real name is not empty, so it ends the join's loop, and as it is stored the next
    // join finds it instead of asking again.
    alias = realName + AliasRefusedMark;
    caller.CallerName = alias;
    caller.CallerFirstName = alias;
    AppendAliasEntry(node, aliasFile, {realName, alias});
    return;
  } else {
    bool present = false;
    for (const AliasEntry& entry : ReadAliasFile(node, aliasFile, present)) {
      if (entry.realName == answer) {
        message = " is a Real User";
        break;
      }
      if (entry.alias == answer) {
        message = " has Already been Used";
        break;
      }
    }
    // A caller of this board may not be posed as, whether or not he uses the conference.
    if (message.empty() &&
        FindNameInUserFile(node, ActiveUserFileName(node), TrimBlanks(answer)) >= 1) {
      message = " is a Real User";
    }
    if (message.empty()) {
      alias = answer;
      caller.CallerName = answer;
      caller.CallerFirstName = answer;
      AppendAliasEntry(node, aliasFile, {realName, alias});
      return;
    }
  }
  SendLine(node, "Sorry " + caller.CallerFirstName + " but " + answer + message);
  still = " still";
  alias.clear();
}

AliasAddressee ResolveAliasAddressee(Node& node, const std::string& typed) {
  AliasAddressee result;
  const std::string& conference = node.cycle.conference.ConferenceName;
  const std::string file = ConferenceAliasFileName(node, conference);
  const std::vector<AliasEntry> entries = ReadAliasFile(node, file, result.filePresent);
  if (!result.filePresent) return result;
  const std::string name = SameName(typed);
  const std::string sysop = SameName(SysopLogonName(node.config));
  const TerminalState& t = node.cycle.terminal;
  for (const AliasEntry& entry : entries) {
    if (SameName(entry.alias) == sysop) continue;
    // Tested entry by entry: with STARDUST stored before STAR, typing STAR first asks about
    // STARDUST.
    if (entry.alias == name) {
      result.found = true;
      result.realName = entry.realName;
      result.alias = entry.alias;
      return result;
    }
    // Searching for an empty text would succeed at position 0 of any alias and offer them all.
    const std::size_t at = name.empty() ? std::string::npos : entry.alias.find(name);
    if (at == std::string::npos) continue;
    // Cuts the alias around the match to colour it: IVE in RIVER is found at 1 and gives R, the
    // coloured IVE, then R.
    const std::string shown = entry.alias.substr(0, at) + t.EmphasisColor + name +
                              t.NormalColor + entry.alias.substr(at + name.size());
    node.cycle.OutputLine = "Send to: " + shown + " ( " + "Y" + ")es, [N]" + ")o, " + "A" + ")bort )";
    node.cycle.terminal.PromptTurboKey = node.cycle.terminal.CallerTurboKey ? 1 : 0;
    GetNextAnswer(node);
    if (node.gone()) return result;
    const std::string answer = SameName(CurrentAnswer(node));
    // Abort returns with `filePresent` true and `found` false. An answer that starts with neither
    // A nor Y, a blank one included, moves on to the next entry.
    if (!answer.empty() && answer[0] == 'A') return result;
    if (!answer.empty() && answer[0] == 'Y') {
      result.found = true;
      result.realName = entry.realName;
      result.alias = entry.alias;
      return result;
    }
  }
  return result;
}

}  // namespace morv
