// Benchmark of the user-file look-ups: FindUser on a full user file of 32,767 records, and
// the addressee search by part of a name (FindUserByNamePart) through all of it.
//
// Fills a fresh blank user file the way registrations do (look-up, then the name written
// into the slot the probe gave) with realistic "FIRST LAST" names until the capacity rule
// stops new callers, then looks every caller up again, and as many unknown names, through
// the node's numbered file 5. Prints the mean records probed and the time per look-up.
// The part search then reads every record for a part no name holds (nothing asked), and
// for the whole name of the file's last caller (taken at once, no question).
//
//   bench-finduser [directory]     (default: a fresh directory under /tmp)

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "callers/user_file.h"
#include "core/file_helpers.h"
#include "core/node.h"
#include "messages/message_entry.h"
#include "platform/clock.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/local_port.h"
#include "platform/terminal_console.h"

namespace {

// Joined with the last names below into the names of the test callers. The longest pair, such as
// CHRISTOPHER CUNNINGHAM, has 22 characters and so fits the 31 columns of the hash field set in
// main.
const char* const kFirstNames[] = {
    "JAMES", "JOHN", "ROBERT", "MICHAEL", "WILLIAM", "DAVID", "RICHARD", "JOSEPH", "THOMAS",
    "CHARLES", "CHRISTOPHER", "DANIEL", "MATTHEW", "ANTHONY", "MARK", "DONALD", "STEVEN",
    "PAUL", "ANDREW", "JOSHUA", "KENNETH", "KEVIN", "BRIAN", "GEORGE", "TIMOTHY", "RONALD",
    "EDWARD", "JASON", "JEFFREY", "RYAN", "JACOB", "GARY", "NICHOLAS", "ERIC", "JONATHAN",
    "STEPHEN", "LARRY", "JUSTIN", "SCOTT", "BRANDON", "BENJAMIN", "SAMUEL", "GREGORY",
    "ALEXANDER", "FRANK", "PATRICK", "RAYMOND", "JACK", "DENNIS", "JERRY", "TYLER", "AARON",
    "JOSE", "ADAM", "NATHAN", "HENRY", "DOUGLAS", "ZACHARY", "PETER", "KYLE", "WALTER", "ETHAN",
    "JEREMY", "HAROLD", "KEITH", "CHRISTIAN", "ROGER", "NOAH", "GERALD", "CARL", "TERRY",
    "SEAN", "AUSTIN", "ARTHUR", "LAWRENCE", "JESSE", "DYLAN", "BRYAN", "JOE", "JORDAN", "BILLY",
    "BRUCE", "ALBERT", "WILLIE", "GABRIEL", "LOGAN", "ALAN", "JUAN", "WAYNE", "ROY", "RALPH",
    "RANDY", "EUGENE", "VINCENT", "RUSSELL", "ELIJAH", "LOUIS", "BOBBY", "PHILIP", "JOHNNY",
    "MARY", "PATRICIA", "JENNIFER", "LINDA", "ELIZABETH", "BARBARA", "SUSAN", "JESSICA",
    "SARAH", "KAREN", "NANCY", "LISA", "BETTY", "MARGARET", "SANDRA", "ASHLEY", "KIMBERLY",
    "EMILY", "DONNA", "MICHELLE", "DOROTHY", "CAROL", "AMANDA", "MELISSA", "DEBORAH",
    "STEPHANIE", "REBECCA", "SHARON", "LAURA", "CYNTHIA", "KATHLEEN", "AMY", "SHIRLEY",
    "ANGELA", "HELEN", "ANNA", "BRENDA", "PAMELA", "NICOLE", "EMMA", "SAMANTHA", "KATHERINE",
    "CHRISTINE", "DEBRA", "RACHEL", "CATHERINE", "CAROLYN", "JANET", "RUTH", "MARIA", "HEATHER",
    "DIANE", "VIRGINIA", "JULIE", "JOYCE", "VICTORIA", "OLIVIA", "KELLY", "CHRISTINA", "LAUREN",
    "JOAN", "EVELYN", "JUDITH", "MEGAN", "CHERYL", "ANDREA", "HANNAH", "MARTHA", "JACQUELINE",
    "FRANCES", "GLORIA", "ANN", "TERESA", "KATHRYN", "SARA", "JANICE", "JEAN", "ALICE",
    "MADISON", "DORIS"
};

// Single words without blanks, like the first names, so that two different pairs cannot join into
// the same text. Some begin with another entry, as COLEMAN does with COLE, which matters for the
// part search in main.
const char* const kLastNames[] = {
    "SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "GARCIA", "MILLER", "DAVIS", "RODRIGUEZ",
    "MARTINEZ", "HERNANDEZ", "LOPEZ", "GONZALEZ", "WILSON", "ANDERSON", "THOMAS", "TAYLOR",
    "MOORE", "JACKSON", "MARTIN", "LEE", "PEREZ", "THOMPSON", "WHITE", "HARRIS", "SANCHEZ",
    "CLARK", "RAMIREZ", "LEWIS", "ROBINSON", "WALKER", "YOUNG", "ALLEN", "KING", "WRIGHT",
    "SCOTT", "TORRES", "NGUYEN", "HILL", "FLORES", "GREEN", "ADAMS", "NELSON", "BAKER", "HALL",
    "RIVERA", "CAMPBELL", "MITCHELL", "CARTER", "ROBERTS", "GOMEZ", "PHILLIPS", "EVANS",
    "TURNER", "DIAZ", "PARKER", "CRUZ", "EDWARDS", "COLLINS", "REYES", "STEWART", "MORRIS",
    "MORALES", "MURPHY", "COOK", "ROGERS", "GUTIERREZ", "ORTIZ", "MORGAN", "COOPER", "PETERSON",
    "BAILEY", "REED", "KELLY", "HOWARD", "RAMOS", "KIM", "COX", "WARD", "RICHARDSON", "WATSON",
    "BROOKS", "CHAVEZ", "WOOD", "JAMES", "BENNETT", "GRAY", "MENDOZA", "RUIZ", "HUGHES",
    "PRICE", "ALVAREZ", "CASTILLO", "SANDERS", "PATEL", "MYERS", "LONG", "ROSS", "FOSTER",
    "JIMENEZ", "POWELL", "JENKINS", "PERRY", "RUSSELL", "SULLIVAN", "BELL", "COLEMAN", "BUTLER",
    "HENDERSON", "BARNES", "GONZALES", "FISHER", "VASQUEZ", "SIMMONS", "ROMERO", "JORDAN",
    "PATTERSON", "ALEXANDER", "HAMILTON", "GRAHAM", "REYNOLDS", "GRIFFIN", "WALLACE", "MORENO",
    "WEST", "COLE", "HAYES", "BRYANT", "HERRERA", "GIBSON", "ELLIS", "TRAN", "MEDINA",
    "AGUILAR", "STEVENS", "MURRAY", "FORD", "CASTRO", "MARSHALL", "OWENS", "HARRISON",
    "FERNANDEZ", "MCDONALD", "WOODS", "WASHINGTON", "KENNEDY", "WELLS", "VARGAS", "HENRY",
    "CHEN", "FREEMAN", "WEBB", "TUCKER", "GUZMAN", "BURNS", "CRAWFORD", "OLSON", "SIMPSON",
    "PORTER", "HUNTER", "GORDON", "MENDEZ", "SILVA", "SHAW", "SNYDER", "MASON", "DIXON",
    "MUNOZ", "HUNT", "HICKS", "HOLMES", "PALMER", "WAGNER", "BLACK", "ROBERTSON", "BOYD",
    "ROSE", "STONE", "SALAZAR", "FOX", "WARREN", "MILLS", "MEYER", "RICE", "SCHMIDT", "GARZA",
    "DANIELS", "FERGUSON", "NICHOLS", "STEPHENS", "SOTO", "WEAVER", "RYAN", "GARDNER", "PAYNE",
    "GRANT", "DUNN", "KELLEY", "SPENCER", "HAWKINS", "ARNOLD", "PIERCE", "VAZQUEZ", "HANSEN",
    "PETERS", "SANTOS", "HART", "BRADLEY", "KNIGHT", "ELLIOTT", "CUNNINGHAM", "DUNCAN",
    "ARMSTRONG", "HUDSON", "CARROLL", "LANE", "RILEY", "ANDREWS", "ALVARADO", "RAY", "DELGADO",
    "BERRY", "PERKINS", "HOFFMAN", "JOHNSTON", "MATTHEWS", "PENA", "RICHARDS", "CONTRERAS",
    "WILLIS", "CARPENTER", "LAWRENCE", "SANDOVAL", "GUERRERO", "GEORGE", "CHAPMAN", "RIOS",
    "ESTRADA", "ORTEGA", "WATKINS", "GREENE", "NUNEZ", "WHEELER", "VALDEZ", "HARPER", "BURKE",
    "LARSON", "SANTIAGO", "MALDONADO", "MORRISON", "FRANKLIN", "CARLSON", "AUSTIN"
};

// The totals of one pass over a list of names; Report turns them into means.
struct Figures {
  long lookups = 0;
  // The sum over all look-ups of the pass, while `maxProbes` keeps the worst single one.
  long probes = 0;
  int maxProbes = 0;
  long found = 0;
  // Time of the whole pass, not of one look-up.
  double seconds = 0;
};

// Looks the names up one after another in list order and adds up what each probe reports. It
// writes no record, so passes can follow each other on the same file without changing it.
Figures LookUp(morv::Node& node, const std::vector<std::string>& names) {
  Figures figures;
  // The steady clock cannot jump when the system time is set, which would spoil the difference
  // taken after the loop.
  auto start = std::chrono::steady_clock::now();
  for (const std::string& name : names) {
    morv::FindUserResult result = morv::FindUserInFile(node, name, "");
    ++figures.lookups;
    figures.probes += result.probes;
    figures.maxProbes = std::max(figures.maxProbes, result.probes);
    if (result.found) ++figures.found;
  }
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return figures;
}

// `lookups` must be above zero, because both the mean and the time are divided by it. As an
// example, 0.5 seconds over 31,127 look-ups prints as 16.06 us.
void Report(const char* what, const Figures& f) {
  std::printf("%-22s %7ld look-ups, %7ld found, mean %6.2f records probed (max %5d), "
              "%7.2f us per look-up\n",
              what, f.lookups, f.found, static_cast<double>(f.probes) / f.lookups, f.maxProbes,
              f.seconds * 1e6 / f.lookups);
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  if (argc > 1) {
    dir = argv[1];
  } else {
    // mkdtemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/bench-finduser-XXXXXX";
    if (!::mkdtemp(pattern)) {
      std::perror("mkdtemp");
      return 1;
    }
    dir = pattern;
  }
  const std::string path = dir + "/USERS";
  constexpr int kRecords = 32767;
  // The blank file must exist at its full size before the first look-up, since the probes below
  // read its records.
  if (int error = morv::CreateBlankUserFile(path, kRecords); error != 0) {
    std::fprintf(stderr, "bench-finduser: error %d writing %s\n", error, path.c_str());
    return 1;
  }

  // No screen and no line: the benchmark only reads the user file.
  morv::Node node(morv::Platform(
      std::make_unique<morv::SystemClock>(), std::make_unique<morv::TerminalConsole>(-1, -1),
      std::make_unique<morv::LocalPort>(), std::make_unique<morv::DosNames>(dir)));
  // The node is given only the DOS name; DosNames, built on `dir`, leads it to the same file as
  // `path`.
  node.config.UsersFileName = "USERS";
  // The field begins at the first column, where the name is written, so look-ups compare the names
  // stored by the fill loop.
  node.config.HashFieldStart = 1;
  node.config.HashFieldLength = 31;

  std::vector<std::string> names;
  for (const char* first : kFirstNames) {
    for (const char* last : kLastNames) names.push_back(std::string(first) + " " + last);
  }
  // A fixed seed keeps the order the same from run to run with the same standard library, so that
  // figures can be compared. Without the shuffle the callers placed would all share the first
  // names at the head of the list, and the unknown ones those at its end.
  std::mt19937 random(19900101);
  std::shuffle(names.begin(), names.end(), random);

  // Registration: every caller goes where the probe says, while the capacity rule allows.
  morv::CallerState& caller = node.cycle.caller;
  // Counts up from 1 as slots are filled. By the rule printed below, the limit is 0.95 x 32,766 =
  // 31,127.7: at 31,127 one more caller is let in, and at 31,128 the rest are turned away.
  int nextUserRecord = 1;
  std::vector<std::string> placed;
  std::vector<std::string> unknown;
  auto fillStart = std::chrono::steady_clock::now();
  for (const std::string& name : names) {
    // The loop goes on after the file is full instead of stopping, because the names left over
    // become the unknown ones of the second pass.
    if (!morv::RoomForNewCaller(nextUserRecord, kRecords)) {
      unknown.push_back(name);
      continue;
    }
    morv::FindUserResult result = morv::FindUserInFile(node, name, "");
    // A name already in the file, or one for which the probe gave no slot (record 0), is not
    // written.
    if (result.found || result.record == 0) {
      unknown.push_back(name);
      continue;
    }
    // Loads the slot's own bytes first, so that the write below changes the name and nothing else.
    // Without it the record would carry over whatever the shared buffer last held.
    morv::ReadUserRecord(node, result.record);
    caller.UserRecordBuffer.SetUserRecName(name);
    // A lost record would make later figures meaningless, so the run ends here.
    if (morv::WriteUserRecord(node, result.record) != 0) {
      std::fprintf(stderr, "bench-finduser: write failed at record %d\n", result.record);
      return 1;
    }
    // A slot handed out again through `reusable` does not raise the count; otherwise the capacity
    // rule would stop the filling too early.
    if (result.reusable == 0) ++nextUserRecord;
    placed.push_back(name);
  }
  // Covers the look-up, the read and the write of each caller, so it is not comparable with the
  // look-up times reported below.
  double fillSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - fillStart).count();
  // Only shortens the list: with fewer unknown names than placed ones, the second pass is the
  // smaller.
  if (unknown.size() > placed.size()) unknown.resize(placed.size());

  std::printf("user file %s: %d records, %zu callers placed (capacity rule: next user record "
              "below 0.95 x %d) in %.2f s\n",
              path.c_str(), kRecords, placed.size(), kRecords - 1, fillSeconds);
  // Here the number found should equal the number of look-ups; a lower figure means that names
  // placed above can no longer be reached.
  Report("known callers", LookUp(node, placed));
  Report("unknown names", LookUp(node, unknown));

  // The part search, as a caller's addressee question makes it; its screen output goes to a
  // console without a screen. The whole name searched for is the last one in the file that
  // no other name contains, so that no question stops the search before it.
  auto containedElsewhere = [&](const std::string& name) {
    // JAMES COLE is contained in JAMES COLEMAN: if both were placed, searching for the first could
    // stop at the second with a question.
    for (const std::string& other : placed) {
      if (other != name && other.find(name) != std::string::npos) return true;
    }
    return false;
  };
  std::string lastName;
  // Walks back from the end of the file and stops at the first name that qualifies, so few records
  // are read before the timed searches.
  for (int r = kRecords; r >= 1 && lastName.empty(); --r) {
    if (morv::ReadUserRecord(node, r) != 0) break;
    const std::string name = caller.UserRecordBuffer.UserRecName();
    // The stored name is padded with blanks. They are cut off, and a record of nothing but blanks
    // gives npos and is passed over.
    const std::size_t end = name.find_last_not_of(' ');
    if (end != std::string::npos && !containedElsewhere(name.substr(0, end + 1))) {
      lastName = name.substr(0, end + 1);
    }
  }
  caller.CallerRecordNumber = 1;
  auto partSearch = [&](const char* what, const std::string& part, int rounds) {
    int taken = 0;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
      // A fresh copy for each round: the search gets a variable it can change, and a changed name
      // must not become the next round's question.
      std::string name = part;
      if (morv::FindUserByNamePart(node, name)) ++taken;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Time per search is the total over the rounds: 2 seconds for 5 rounds print as 400.00 ms.
    std::printf("%-22s %7d searches, %7d taken, %7.2f ms per search of %d records\n", what,
                rounds, taken, seconds * 1e3 / rounds, kRecords);
  };
  // No name in the two lists has a Q followed by an X, so no record can match and the search has
  // to read on to the end of the file.
  partSearch("part search, no match", "QXZQ", 5);
  partSearch("part search, last one", lastName, 5);
  // Closed before the removal below, so that the node no longer holds the file open.
  morv::NodeFiles(node).CloseAll();
  // Only the directory made here is removed. One named on the command line is kept, together with
  // the filled user file.
  if (argc <= 1) {
    ::unlink(path.c_str());
    ::rmdir(dir.c_str());
  }
  return 0;
}
