#include "platform/dos_files.h"

namespace morv {

struct FileTable::OpenFile {
  OpenFileInfo info;
};

FileTable::FileTable() = default;
FileTable::FileTable(const DosNames* names) : names_(names) {}
FileTable::~FileTable() { CloseAll(); }
int FileTable::Open(int, std::string_view, FileMode, int) { return ErrDeviceIo; }
int FileTable::OpenHost(int, const std::string&, FileMode, int) { return ErrDeviceIo; }
int FileTable::Close(int) { return 0; }
void FileTable::CloseAll() { files_.clear(); }
bool FileTable::IsOpen(int number) const { return files_.count(number) != 0; }
const OpenFileInfo* FileTable::Info(int) const { return nullptr; }
int FileTable::Get(int, int32_t, std::string&) { return ErrBadFileNumber; }
int FileTable::Put(int, int32_t, std::string_view) { return ErrBadFileNumber; }
int32_t FileTable::NextRecord(int) const { return 1; }
int64_t FileTable::Lof(int) const { return 0; }
bool FileTable::Eof(int) { return true; }
int FileTable::ReadLine(int, std::string&) { return ErrBadFileNumber; }
int FileTable::ReadItem(int, std::string&) { return ErrBadFileNumber; }
int FileTable::ReadNumber(int, double&) { return ErrBadFileNumber; }
int FileTable::Write(int, std::string_view) { return ErrBadFileNumber; }

}  // namespace morv
