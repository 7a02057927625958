#include "tests/integration/directory_junction.h"

#include <winioctl.h>

#include <cstring>
#include <vector>

#include "platform/unique_handles.h"

using namespace lumivane;

namespace {

// The mount-point form of REPARSE_DATA_BUFFER, which the user-mode headers leave out: the two
// names follow the header, each ended by a zero character that the lengths do not count.
struct MountPointHeader {
  DWORD tag;
  WORD dataLength;
  WORD reserved;
  WORD substituteNameOffset;
  WORD substituteNameLength;
  WORD printNameOffset;
  WORD printNameLength;
};
constexpr WORD kNamesFieldsSize = 4 * sizeof(WORD);  // the offsets and lengths, part of the data

bool IsLink(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

DWORD SetMountPoint(const std::wstring& link, const std::wstring& target) {
  UniqueFileHandle folder(CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr));
  if (!folder) return GetLastError();
  const std::wstring substitute = L"\\??\\" + target;
  const WORD substituteBytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  const WORD printBytes = static_cast<WORD>(target.size() * sizeof(wchar_t));
  MountPointHeader header{};
  header.tag = IO_REPARSE_TAG_MOUNT_POINT;
  header.substituteNameLength = substituteBytes;
  header.printNameOffset = static_cast<WORD>(substituteBytes + sizeof(wchar_t));
  header.printNameLength = printBytes;
  header.dataLength =
      static_cast<WORD>(kNamesFieldsSize + header.printNameOffset + printBytes + sizeof(wchar_t));

  std::vector<BYTE> buffer(sizeof header + header.printNameOffset + printBytes + sizeof(wchar_t));
  std::memcpy(buffer.data(), &header, sizeof header);
  std::memcpy(buffer.data() + sizeof header, substitute.c_str(), substituteBytes);
  std::memcpy(buffer.data() + sizeof header + header.printNameOffset, target.c_str(), printBytes);
  DWORD returned = 0;
  if (!DeviceIoControl(folder.get(), FSCTL_SET_REPARSE_POINT, buffer.data(),
                       static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr))
    return GetLastError();
  return 0;
}

}  // namespace

ScopedDirectoryJunction::ScopedDirectoryJunction(const std::wstring& link,
                                                 const std::wstring& target)
    : link_(link) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) {
    error_ = GetLastError();
    link_.clear();
    return;
  }
  error_ = SetMountPoint(link, target);
  // A platform that takes the request without making a link has made no junction either.
  if (!error_ && !IsLink(link)) error_ = ERROR_NOT_SUPPORTED;
  if (error_) RemoveDirectoryW(link.c_str());
}

ScopedDirectoryJunction::~ScopedDirectoryJunction() {
  if (!error_ && IsLink(link_)) RemoveDirectoryW(link_.c_str());
}

std::string ScopedDirectoryJunction::SkipReason() const {
  return "no directory junction can be made here (Windows error " + std::to_string(error_) + ")";
}
