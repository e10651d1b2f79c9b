// The upload checks with the real archivers: the test batch, the description inside the
// archive, the conversion batch.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/node.h"
#include "files/directory_listing.h"
#include "platform/child_process.h"
#include "tests/support/scratch_callers_log.h"
#include "tests/support/terminal_fixture.h"
#include "transfers/transfer_flow.h"
#include "transfers/upload_completion.h"

namespace morv {
namespace {

// X_OK holds only when the path exists and this process may execute it, so a missing archiver
// makes a test skip instead of fail.
bool Have(const char* program) { return ::access(program, X_OK) == 0; }

// The node number is cut from the check file's path: for ".../VCHK1" the expansion drops
// everything through "/VCHK" and leaves 1, so the description goes to NODE1DIZ beside it. A good
// archive writes no check file and does not remove an old one either. The redirection creates the
// DIZ file even when the archive has no FILE_ID.DIZ, hence the removal of a failed or empty
// result.
const char kTestZip[] =
    "#!/bin/sh\n"
    "# $1 the upload, $2 the check file, $3 the port, $4 the extension\n"
    "unzip -tqq \"$1\" >/dev/null 2>&1 || echo bad > \"$2\"\n"
    "id=${2##*/VCHK}\n"
    "unzip -p \"$1\" FILE_ID.DIZ > \"$(dirname \"$2\")/NODE${id}DIZ\" 2>/dev/null || rm -f \"$(dirname \"$2\")/NODE${id}DIZ\"\n"
    "[ -s \"$(dirname \"$2\")/NODE${id}DIZ\" ] || rm -f \"$(dirname \"$2\")/NODE${id}DIZ\"\n";

// The && chain stops at the first failure, so an archive nomarch rejects never reaches zip and no
// ZIP appears. The conv directory then stays behind, and the rm at the start of the next run for
// that node clears it.
const char kConvertArc[] =
    "#!/bin/sh\n"
    "# $1 the name part, $2 the node: ARC to ZIP in the upload's directory\n"
    "rm -rf \"conv$2\" && mkdir \"conv$2\" && cd \"conv$2\" && nomarch \"../$1.ARC\" >/dev/null 2>&1 &&\n"
    "  zip -q \"../$1.ZIP\" * && cd .. && rm -rf \"conv$2\"\n";

struct ArchiveFixture : TerminalFixture {
  ScratchCallersLog log{node};
  const ScratchDir& board() { return log.dir(); }
  ArchiveFixture() {
    NodeConfig& c = node.config;
    c.BatchPrefix = "C:\\BAT\\";
    c.UploadDirFileName = "C:\\UPLOADS.DIR";
    c.DefaultArchiveExtension = "ZIP";
    c.DescriptionWidth = 30;
    c.ExtendedDescriptionLines = 5;
    c.PortName = "COM1";
    node.cycle.core.NodeWorkPath = "C:\\WORK\\";
    node.cycle.core.FileSectionCode = FileResultDone;
    node.cycle.caller.CallerName = "JANE ROE";
    board().MakeDir("BAT");
    board().MakeDir("WORK");
    board().MakeDir("UPLOAD");
    board().Write("UPLOADS.DIR", "");
    board().Write("BAT/TZIP.BAT", kTestZip);
    board().Write("BAT/CARCZIP.BAT", kConvertArc);
  }
  // A zip made by the real zip from files written here.
  std::string Zip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& members) {
    board().MakeDir("src");
    std::string list;
    // Member names go into the shell command unquoted, so they must hold no spaces or shell
    // characters.
    for (const auto& [member, text] : members) {
      board().Write("src/" + member, text);
      list += " " + member;
    }
    // zip updates an archive that already exists, so a second call in one fixture needs a new name
    // to get only its own members.
    const std::string command = "cd " + ShellQuote(board() / "src") + " && zip -q " + ShellQuote(board() / name) + list;
    EXPECT_EQ(std::system(command.c_str()), 0);
    return board().Read(name);
  }
  // Picks up where the transfer ends: the received bytes must already lie under the final name
  // plus ".UP~". The entry is recorded before the list is completed.
  void Upload(const std::string& finalName, const std::string& description) {
    TransferState& x = node.cycle.library.transfer;
    x.CurrentUploadName = finalName;
    x.UploadDescription = description;
    x.UploadCategory = "";
    x.UploadAddressee = "ALL";
    RecordUploadListEntry(node, finalName);
    CompleteUploadList(node);
  }
};

TEST(UploadChecks, AGoodZipTakesItsOwnDescription) {
  if (!Have("/usr/bin/zip") || !Have("/usr/bin/unzip")) GTEST_SKIP() << "Info-ZIP is not installed";
  ArchiveFixture f;
  const std::string zip = f.Zip("good.zip", {{"README", "hello\n"}, {"FILE_ID.DIZ", "A tool\x01 that does\neverything you need and more\n"}});
  f.board().Write("UPLOAD/NEW.ZIP.UP~", zip);
  f.Upload("C:\\UPLOAD\\NEW.ZIP", "The caller's own words");
  EXPECT_EQ(f.board().Read("UPLOAD/NEW.ZIP"), zip);
  EXPECT_FALSE(f.board().Exists("UPLOAD/NEW.ZIP.UP~"));
  EXPECT_NE(f.port->output().find("Using Description contained within archive."), std::string::npos) << f.port->output();
  const std::string dir = f.board().Read("UPLOADS.DIR");
  // The control character is dropped and the line break becomes a space. With a width of 30, "A
  // tool that does everything" takes 27 columns and " you" would make 31, so the rest wraps to an
  // indented second line.
  EXPECT_NE(dir.find("A tool that does everything"), std::string::npos) << dir;
  EXPECT_NE(dir.find("\r\n  you need and more\r\n"), std::string::npos) << dir;
  EXPECT_FALSE(f.board().Exists("WORK/NODE1DIZ"));
}

TEST(UploadChecks, ADamagedZipIsDeletedAndAStaleVerdictCondemnsNothing) {
  if (!Have("/usr/bin/zip") || !Have("/usr/bin/unzip")) GTEST_SKIP() << "Info-ZIP is not installed";
  ArchiveFixture f;
  std::string zip = f.Zip("good.zip", {{"README", std::string(2000, 'x')}});
  // A check file left by a caller who hung up during an earlier test.
  f.board().Write("WORK/VCHK1", "bad\n");
  f.board().Write("UPLOAD/GOOD.ZIP.UP~", zip);
  f.Upload("C:\\UPLOAD\\GOOD.ZIP", "A good archive of text");
  // The test batch leaves VCHK1 alone for a good archive, so this passes only if the old verdict
  // is discarded before the batch runs.
  EXPECT_TRUE(f.board().Exists("UPLOAD/GOOD.ZIP"));

  // A zip without a comment ends in a 22-byte end record. Cutting 10 bytes breaks that record, so
  // the test fails wherever the flipped byte falls.
  zip[zip.size() / 2] ^= 0x55;
  zip.resize(zip.size() - 10);
  f.board().Write("UPLOAD/BAD.ZIP.UP~", zip);
  f.Upload("C:\\UPLOAD\\BAD.ZIP", "A damaged archive file");
  EXPECT_NE(f.port->output().find("Deleting BAD upload BAD.ZIP"), std::string::npos);
  EXPECT_FALSE(f.board().Exists("UPLOAD/BAD.ZIP"));
  EXPECT_FALSE(f.board().Exists("UPLOAD/BAD.ZIP.UP~"));
  EXPECT_EQ(f.board().Read("UPLOADS.DIR").find("BAD.ZIP"), std::string::npos);
}

TEST(UploadChecks, AnArcUploadIsConvertedToZip) {
  if (!Have("/usr/bin/zip") || !Have("/usr/bin/nomarch") || !Have("/usr/bin/arc")) GTEST_SKIP() << "archivers missing";
  ArchiveFixture f;
  f.board().MakeDir("arcsrc");
  f.board().Write("arcsrc/NOTE.TXT", "a note\n");
  // Asserted, because without OLD.ARC nothing below would test a conversion.
  ASSERT_EQ(std::system(("cd " + ShellQuote(f.board() / "arcsrc") + " && arc a ../OLD.ARC NOTE.TXT >/dev/null 2>&1").c_str()), 0);
  f.board().Write("UPLOAD/OLD.ARC.UP~", f.board().Read("OLD.ARC"));
  f.Upload("C:\\UPLOAD\\OLD.ARC", "An archive of the old kind");
  EXPECT_NE(f.port->output().find("Converting upload to ZIP.  Please wait..."), std::string::npos);
  EXPECT_TRUE(f.board().Exists("UPLOAD/OLD.ZIP"));
  // The conversion script never deletes its source, so the ARC's removal is the work of the upload
  // completion.
  EXPECT_FALSE(f.board().Exists("UPLOAD/OLD.ARC"));
  EXPECT_NE(f.board().Read("UPLOADS.DIR").find("OLD.ZIP"), std::string::npos);

  // A conversion that fails keeps the ARC.
  f.board().Write("UPLOAD/JUNK.ARC.UP~", "not an archive at all");
  f.Upload("C:\\UPLOAD\\JUNK.ARC", "Something that is no archive");
  EXPECT_TRUE(f.board().Exists("UPLOAD/JUNK.ARC"));
  EXPECT_NE(f.board().Read("UPLOADS.DIR").find("JUNK.ARC"), std::string::npos);
}

}  // namespace
}  // namespace morv
