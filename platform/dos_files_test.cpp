/*
 * Runs the file table against real files in a scratch directory and compares both the returned
 * error numbers and the bytes left on disk. The fixture maps drive C: to a "board" directory and
 * the printer to a log file, so most tests go through DOS names just as callers do. Many tests
 * open the same number again without closing it first, relying on the new open to release the old
 * file.
 */
#include "platform/dos_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/scratch_dir.h"

namespace morv {
namespace {

// The table keeps only a pointer to the names, so the member order matters: members are destroyed
// in reverse, which closes the files before the names and the directory go away.
class FileTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Written before DosNames is built on the directory, so the mapping is in place from the
    // start.
    dir.Write("DRIVES.MAP", "C: board\r\nPRN: printer.log\r\n");
    dir.MakeDir("board/data");
    names = std::make_unique<DosNames>(dir.path());
    files.SetNames(names.get());
  }
  ScratchDir dir;
  std::unique_ptr<DosNames> names;
  FileTable files;
};

TEST_F(FileTableTest, RandomFilesByRecordNumber) {
  ASSERT_EQ(files.Open(5, "C:\\DATA\\users.dat", FileMode::Random, 8), ErrNone);
  EXPECT_TRUE(dir.Exists("board/data/USERS.DAT")) << "created under its upper-case DOS name";
  // Record 2 is written while the file is still empty, which leaves a gap where record 1 belongs;
  // the next Put fills it.
  EXPECT_EQ(files.Put(5, 2, "second"), ErrNone);      // padded with blanks
  EXPECT_EQ(files.Put(5, 1, "first record"), ErrNone);  // cut at the record length
  // The last Put was record 1, so 0 now means record 2, and "second" is overwritten. Two records
  // of 8 bytes make the 16 that Lof reports.
  EXPECT_EQ(files.Put(5, 0, "next"), ErrNone);        // the record after the last: 2
  EXPECT_EQ(dir.Read("board/data/USERS.DAT"), "first re" "next    ");
  EXPECT_EQ(files.Lof(5), 16);

  std::string record;
  EXPECT_EQ(files.Get(5, 1, record), ErrNone);
  EXPECT_EQ(record, "first re");
  EXPECT_FALSE(files.Eof(5));
  EXPECT_EQ(files.NextRecord(5), 2);
  // Number 0 follows the reads as well: after record 1 it takes record 2, and the call after that
  // asks for record 3, at byte 16, exactly where the file ends.
  EXPECT_EQ(files.Get(5, 0, record), ErrNone);
  EXPECT_EQ(record, "next    ");
  EXPECT_EQ(files.Get(5, 0, record), ErrNone);  // past the end: zero bytes, EOF
  EXPECT_EQ(record, std::string(8, '\0'));
  EXPECT_TRUE(files.Eof(5));
  EXPECT_EQ(files.Get(5, -1, record), ErrBadRecordNumber);
  EXPECT_EQ(files.Put(5, -1, "x"), ErrBadRecordNumber);
}

TEST_F(FileTableTest, APartialLastRecordReadsItsBytes) {
  // Twelve bytes at a record length of 10: record 2 starts at byte 10 and finds only two bytes, so
  // eight zero bytes follow them.
  dir.Write("board/PART.DAT", std::string(10, 'x') + "ab");
  ASSERT_EQ(files.Open(2, "C:\\PART.DAT", FileMode::Random, 10), ErrNone);
  std::string record;
  EXPECT_EQ(files.Get(2, 2, record), ErrNone);
  EXPECT_EQ(record, std::string("ab") + std::string(8, '\0'));
  EXPECT_TRUE(files.Eof(2));
  EXPECT_EQ(files.Lof(2), 12);
}

TEST_F(FileTableTest, OpeningANumberClosesWhatItHeld) {
  dir.Write("board/A.TXT", "from a\r\n");
  dir.Write("board/B.TXT", "from b\r\n");
  ASSERT_EQ(files.Open(2, "C:\\A.TXT", FileMode::Input), ErrNone);
  // Copied now because the entry that Info points to is destroyed by the next open.
  const int firstFd = files.Info(2)->fd;
  ASSERT_EQ(files.Open(2, "C:\\B.TXT", FileMode::Input), ErrNone);
  std::string line;
  EXPECT_EQ(files.ReadLine(2, line), ErrNone);
  EXPECT_EQ(line, "from b");
  // The first descriptor no longer holds A.TXT: closed, or reused for B.TXT.
  char held[4096] = {};
  const std::string link = "/proc/self/fd/" + std::to_string(firstFd);
  // The link cannot be read once the descriptor is closed, and that passes too. readlink adds no
  // terminating zero, so the last byte of the zeroed buffer is kept free for it.
  if (::readlink(link.c_str(), held, sizeof held - 1) > 0) {
    EXPECT_EQ(std::string(held), dir / "board/B.TXT");
  }

  // A failed open still closes the number.
  EXPECT_EQ(files.Open(2, "C:\\MISSING.TXT", FileMode::Input), ErrFileNotFound);
  // The number held B.TXT until the failed open, so this shows that the close happens before the
  // lookup can fail.
  EXPECT_FALSE(files.IsOpen(2));
  EXPECT_EQ(files.ReadLine(2, line), ErrBadFileNumber);
}

TEST_F(FileTableTest, SequentialOutputAppendAndInput) {
  ASSERT_EQ(files.Open(4, "C:\\LOG.TXT", FileMode::Output), ErrNone);
  EXPECT_EQ(files.Write(4, "one\r\n"), ErrNone);
  // Append must keep the "one" line that Output has just written, and the reopen also lets go of
  // the output descriptor.
  ASSERT_EQ(files.Open(4, "C:\\LOG.TXT", FileMode::Append), ErrNone);
  // Three kinds of input in one go: a bare item, a quoted item whose comma must not split it, and
  // a number on a line of its own.
  EXPECT_EQ(files.Write(4, "two,\"x, y\"\r\n3\r\n"), ErrNone);
  files.Close(4);
  EXPECT_EQ(dir.Read("board/LOG.TXT"), "one\r\ntwo,\"x, y\"\r\n3\r\n");

  ASSERT_EQ(files.Open(4, "c:\\log.txt", FileMode::Input), ErrNone);
  std::string text;
  double number = 0;
  EXPECT_EQ(files.ReadLine(4, text), ErrNone);
  EXPECT_EQ(text, "one");
  EXPECT_EQ(files.ReadItem(4, text), ErrNone);
  EXPECT_EQ(text, "two");
  EXPECT_EQ(files.ReadItem(4, text), ErrNone);
  EXPECT_EQ(text, "x, y");
  EXPECT_FALSE(files.Eof(4));
  EXPECT_EQ(files.ReadNumber(4, number), ErrNone);
  EXPECT_EQ(number, 3);
  // Only the line end was left after the 3, and that does not count as more input.
  EXPECT_TRUE(files.Eof(4));
  EXPECT_EQ(files.ReadLine(4, text), ErrInputPastEnd);
  EXPECT_EQ(files.ReadItem(4, text), ErrInputPastEnd);

  // Output empties an existing file.
  ASSERT_EQ(files.Open(4, "C:\\LOG.TXT", FileMode::Output), ErrNone);
  files.Close(4);
  EXPECT_EQ(dir.Read("board/LOG.TXT"), "");
}

TEST_F(FileTableTest, ErrorNumbers) {
  std::string text;
  // With creation asked for, the missing thing must be the directory, so the error differs from
  // that of the missing input file below.
  EXPECT_EQ(files.Open(1, "C:\\NOSUCH\\X.TXT", FileMode::Output), ErrPathNotFound);
  EXPECT_EQ(files.Open(1, "C:\\NOSUCH.TXT", FileMode::Input), ErrFileNotFound);
  EXPECT_EQ(files.Open(1, "C:\\DATA", FileMode::Input), ErrPathFileAccess);
  EXPECT_EQ(files.Open(0, "C:\\X.TXT", FileMode::Output), ErrBadFileNumber);
  EXPECT_EQ(files.Open(256, "C:\\X.TXT", FileMode::Output), ErrBadFileNumber);
  EXPECT_EQ(files.Open(1, "C:\\X*.TXT", FileMode::Output), ErrBadFileName);
  // A record length of 0 is refused with the same number as a bad file number.
  EXPECT_EQ(files.Open(1, "C:\\R.DAT", FileMode::Random, 0), ErrBadFileNumber);

  ASSERT_EQ(files.Open(1, "C:\\OUT.TXT", FileMode::Output), ErrNone);
  // Each mode admits only its own calls: an output file gives neither lines nor records, and an
  // input file takes no bytes.
  EXPECT_EQ(files.ReadLine(1, text), ErrBadFileMode);
  EXPECT_EQ(files.Get(1, 1, text), ErrBadFileMode);
  ASSERT_EQ(files.Open(1, "C:\\OUT.TXT", FileMode::Input), ErrNone);
  EXPECT_EQ(files.Write(1, "x"), ErrBadFileMode);
  EXPECT_EQ(files.Write(9, "x"), ErrBadFileNumber);
  EXPECT_EQ(files.Close(9), ErrNone) << "closing a closed number is no error";

  FileTable unnamed;  // no DOS names: a name is never taken for a host path
  EXPECT_EQ(unnamed.Open(1, dir / "HOST.TXT", FileMode::Output), ErrPathNotFound);
  // The refusal must come before anything is created on the host.
  EXPECT_FALSE(dir.Exists("HOST.TXT"));
}

TEST_F(FileTableTest, DescriptorsAreCloseOnExecAndExposed) {
  ASSERT_EQ(files.Open(7, "C:\\LOCKME.DAT", FileMode::Random, 128), ErrNone);
  const OpenFileInfo* info = files.Info(7);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->hostPath, dir / "board/LOCKME.DAT");
  EXPECT_EQ(info->recordLength, 128);
  // The flag is read from the live descriptor, so this tests what the system recorded and not just
  // what was asked for.
  EXPECT_NE(::fcntl(info->fd, F_GETFD) & FD_CLOEXEC, 0);
  // After this `info` points to a destroyed entry, so the number is looked up afresh.
  files.CloseAll();
  EXPECT_EQ(files.Info(7), nullptr);
}

TEST_F(FileTableTest, Devices) {
  ASSERT_EQ(files.Open(3, "NUL", FileMode::Output), ErrNone);
  EXPECT_EQ(files.Write(3, "gone"), ErrNone);
  // A printer mapped to a file collects every printout; output does not empty it.
  ASSERT_EQ(files.Open(3, "PRN", FileMode::Output), ErrNone);
  EXPECT_EQ(files.Write(3, "line 1\r\n"), ErrNone);
  // A device name counts even behind a directory and with an extension. The log ends up with both
  // lines, which shows that this open reached the printer's file and did not empty it.
  ASSERT_EQ(files.Open(3, "C:\\DATA\\LPT1.TXT", FileMode::Output), ErrNone);
  EXPECT_EQ(files.Write(3, "line 2\r\n"), ErrNone);
  files.Close(3);
  EXPECT_EQ(dir.Read("printer.log"), "line 1\r\nline 2\r\n");
  EXPECT_EQ(files.Open(3, "LPT2", FileMode::Output), ErrDeviceIo) << "no such printer";
}

// A file this process may read but not write (root writes any file it owns, so then a
// kernel file stands in).
std::string UnwritableFile(const ScratchDir& dir) {
  // Permission bits do not hold root back, so a read-only mode would prove nothing there.
  if (::geteuid() != 0) {
    dir.Write("board/RO.DAT", "0123456789");
    ::chmod((dir / "board/RO.DAT").c_str(), 0444);
    return dir / "board/RO.DAT";
  }
  const char* kernel = "/sys/kernel/notes";
  // Opened for writing just to see whether the host refuses. If that succeeds, or the file cannot
  // be read, the empty result makes the test skip itself.
  const int fd = ::open(kernel, O_RDWR);
  if (fd >= 0) ::close(fd);
  if (fd >= 0 || ::access(kernel, R_OK) != 0) return {};
  return kernel;
}

TEST_F(FileTableTest, AFileThatCannotBeWrittenStillOpensForReading) {
  const std::string path = UnwritableFile(dir);
  if (path.empty()) GTEST_SKIP() << "no unwritable file on this host";
  // A table without DOS names is enough, since OpenHost never consults them.
  FileTable hostFiles;
  ASSERT_EQ(hostFiles.OpenHost(2, path, FileMode::Random, 4), ErrNone);
  // The open for reading and writing was refused and the one for reading only took its place; Get
  // then works and Put reports the refusal.
  EXPECT_TRUE(hostFiles.Info(2)->readOnly);
  std::string record;
  EXPECT_EQ(hostFiles.Get(2, 1, record), ErrNone);
  EXPECT_EQ(hostFiles.Put(2, 1, "xxxx"), ErrPathFileAccess);
  EXPECT_EQ(hostFiles.OpenHost(2, path, FileMode::Input), ErrNone);
  // Only random files fall back to reading, so Append fails at the open itself.
  EXPECT_EQ(hostFiles.OpenHost(2, path, FileMode::Append), ErrPathFileAccess);
}

}  // namespace
}  // namespace morv
