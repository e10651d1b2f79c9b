// The file-access helpers every part of the node uses to open, read, write, test and
// delete files.
//
// Each helper clears `ErrorCode` before its risky step and leaves a failure's error number
// there (dos_names.h); nothing is thrown and the caller decides what to do. Results come
// back through `CheckResult`, `OutputLine` and `ParsedNumber` of the call cycle, or
// through the reference arguments. Names are DOS names, resolved through
// `node.platform.names`; the numbered files are `*node.files`.
//
// Fixed file numbers: 1 message file, 2 sequential work file, 3 caller port, 4 callers log,
// 5 user file, 6 flag and macro files, 7 list files, 10 template file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morv {

class DosNames;
class FileTable;
struct Node;

// The node's DOS names and its numbered files wired to them. Code that uses `*node.files` directly should take it from
// here, so that its names resolve.
DosNames& NodeNames(Node& node);
FileTable& NodeFiles(Node& node);

// Closes the number and opens the file for random access (created when missing).
void OpenRandomFile(Node& node, std::string_view name, int recordLength, int fileNumber);
// OpenRandomFile, then counts the records: a partial last record counts, and
// `lastRecordBytes` is the number of bytes in it (the full length when the last record is
// whole or the file is empty).
void OpenRandomAndCount(Node& node, std::string_view name, int32_t& recordCount,
                        int& lastRecordBytes, int recordLength, int fileNumber);
// Closes the number and opens a text file for input (appendFlag 0) or for appending
// (created when missing).
void OpenTextFile(Node& node, int fileNumber, std::string_view name, int appendFlag);
// Tests that the file exists, then opens it for input; `CheckResult` TRUE when it is open.
void OpenTextForInput(Node& node, std::string_view name, int fileNumber);
// Closes file 2 and opens the name as file 2 for output (created, or emptied).
void OpenFileForOutput(Node& node, std::string_view name);
// TRUE when the name passes the file-name character check and a directory search finds
// it (so a name holding "*" or "?" is never found). A device I/O failure leaves 57 in
// `ErrorCode` for the error handler's bounded retry.
bool FileExists(Node& node, std::string_view name);
// True when file `number` is open, but for reading only (the host refused writing).
bool OpenedReadOnly(Node& node, int number);
// The host's reason why a file cannot be opened for reading and writing, when it is one that
// waiting cannot change: a directory, no permission, a read-only file system. Empty when no
// such reason shows.
std::string LastingFileTrouble(Node& node, std::string_view name);
// Why a file cannot be used after `error` (the number of a failed open, read or write; 0 for
// a file open for reading only), for the sysop: the host's lasting reason where one shows,
// and the number.
std::string FileTroubleText(Node& node, std::string_view name, int error);
// Closes file 2 and deletes the file when FileExists finds it.
void DeleteFileIfExists(Node& node, std::string_view name);
// Deletes every normal file the DOS pattern ("*" and "?" allowed) finds; what cannot be
// deleted is passed over.
void DeleteMatchingFiles(Node& node, std::string_view pattern);
// Makes the path the current directory of its drive; `CheckResult` TRUE on success,
// FALSE with the error in `ErrorCode` otherwise (nothing changes then).
void ChangeDirectory(Node& node, std::string_view path);
// Reads lines until the count-th one that does not begin with "|"; that line, cut before
// a later "|" and trimmed, is left in `OutputLine`. Stops at the end of the file (62).
void ReadTextLines(Node& node, int fileNumber, int count);
// Reads recordCount times itemCount comma-separated items into elements 1..itemCount of
// the table (grown when it is shorter); each record overwrites the previous one.
void ReadStringTable(Node& node, int fileNumber, std::vector<std::string>& table,
                     int itemCount, int recordCount);
// Reads the next comma-separated item of file 2 into `OutputLine`.
void ReadStringField(Node& node);
// Writes the text, followed by CR LF unless noLineEnd.
void WriteTextLine(Node& node, int fileNumber, std::string_view text, bool noLineEnd);
// Reads the record after the last one read or written of file 2 (a random file) into
// `OutputLine`.
void ReadNextRecord(Node& node, int recordLength);
// Puts the text into a record of that length, adds 1 to the counter and writes file 2's
// record with that number.
void WriteNextRecord(Node& node, std::string_view text, int32_t& recordCounter,
                     int recordLength);
// `ParsedNumber` := the first blank-separated word of the trimmed text as a number,
// rounded to the nearest whole number (halves to even); 0 when it is not a number.
void ParseLeadingNumber(Node& node, std::string_view text);
// TRUE when the word, upper-cased in place, stands as a whole word (between blanks or the
// line's ends) in a line of the list file; FALSE when the file is missing.
bool FindWordInListFile(Node& node, std::string_view name, std::string& word);
// There is no PC speaker: the music text is parsed and nothing sounds.
void PlayMusicString(Node& node, std::string_view music);
// Directory search for the name (normal files only): error 0 and the date of the first
// match, or the DOS numbers 2 (file not found), 3 (path not found), 18 (no more files).
void GetFileDate(Node& node, std::string_view name, int& error, int& yearsSince1980,
                 int& month, int& day);
// The DOS free-space figures of a drive (0 the current drive, 1 = A). An invalid drive
// gives 65535 sectors per cluster. Figures are 16-bit, as DOS gave them: large disks show
// at most about 2 GB.
void GetDiskFree(Node& node, int& drive, int& freeClusters, int& bytesPerSector,
                 int& totalClusters);
// The DOS version the board reports: 6.22.
void GetDosVersion(Node& node, int& major, int& minor);

}  // namespace morv
