#include "core/file_helpers.h"

#include "core/node.h"

namespace morv {

void OpenRandomFile(Node&, std::string_view, int, int) {}
void OpenRandomAndCount(Node&, std::string_view, int32_t& recordCount, int& lastRecordBytes,
                        int recordLength, int) {
  recordCount = 0;
  lastRecordBytes = recordLength;
}
void OpenTextFile(Node&, int, std::string_view, int) {}
void OpenTextForInput(Node&, std::string_view, int) {}
void OpenFileForOutput(Node&, std::string_view) {}
bool FileExists(Node&, std::string_view) { return false; }
void DeleteFileIfExists(Node&, std::string_view) {}
void ChangeDirectory(Node&, std::string_view) {}
void ReadTextLines(Node&, int, int) {}
void ReadStringTable(Node&, int, std::vector<std::string>&, int, int) {}
void ReadStringField(Node&) {}
void WriteTextLine(Node&, int, std::string_view, bool) {}
void ReadNextRecord(Node&, int) {}
void WriteNextRecord(Node&, std::string_view, int32_t&, int) {}
void ParseLeadingNumber(Node&, std::string_view) {}
void PlayMusicString(Node&, std::string_view) {}
void GetFileDate(Node&, std::string_view, int& error, int&, int&, int&) { error = 2; }
void GetDiskFree(Node&, int& drive, int&, int&, int&) { drive = 65535; }
void GetDosVersion(Node&, int& major, int& minor) {
  major = 6;
  minor = 22;
}

}  // namespace morv
