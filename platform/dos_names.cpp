#include "platform/dos_names.h"

namespace morv {

int DosErrorFromErrno(int, bool) { return ErrDeviceIo; }
bool CheckFileNameCharacters(std::string_view) { return false; }

DosNames::DosNames(std::string startDirectory) : startDirectory_(std::move(startDirectory)) {}

ResolvedName DosNames::Resolve(std::string_view, Purpose) const { ResolvedName r;
  r.error = ErrPathNotFound;
  return r;
}
ResolvedName DosNames::ResolveOutside(std::string_view, std::string_view, Purpose) const {
  ResolvedName r;
  r.error = ErrBadFileName;
  return r;
}
bool DosNames::IsBareName(std::string_view) { return false; }
DeviceName DosNames::DeviceOf(std::string_view) { return {}; }
std::string DosNames::DevicePath(DeviceName) const { return {}; }
bool DosNames::DriveMapped(char) const { return false; }
int DosNames::SetCurrentDrive(char) { return ErrPathNotFound; }
std::string DosNames::CurrentDirectory(char) const { return "\\"; }
std::string DosNames::CurrentHostDirectory(char) const { return {}; }
int DosNames::ChangeDirectory(std::string_view) { return ErrPathNotFound; }
std::string DosNames::DriveRoot(char) const { return {}; }

}  // namespace morv
