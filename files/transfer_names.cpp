#include "files/transfer_names.h"

#include "platform/dos_names.h"

namespace morv {

TransferNameKind CheckTransferFileName(Node&, std::string_view name) {
  if (DosNames::DeviceOf(name).kind != DosDevice::None) return TransferNameKind::Device;
  if (name.empty() || name.size() > 12) return TransferNameKind::Bad;
  if (name.find_first_of(":\\/") != std::string_view::npos) return TransferNameKind::Bad;
  if (!CheckFileNameCharacters(name)) return TransferNameKind::Bad;
  if (name == "." || name == "..") return TransferNameKind::Bad;
  const std::size_t dot = name.find('.');
  const std::size_t base = dot == std::string_view::npos ? name.size() : dot;
  if (base == 0 || base > 8) return TransferNameKind::Bad;
  if (dot != std::string_view::npos) {
    const std::string_view ext = name.substr(dot + 1);
    if (ext.size() > 3 || ext.find('.') != std::string_view::npos) return TransferNameKind::Bad;
  }
  return TransferNameKind::Good;
}

}  // namespace morv
