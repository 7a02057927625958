#include "platform/file_system.h"

#include <windows.h>

#include "platform/system_calls.h"

namespace lumivane {

bool PathExists(const std::wstring& path) {
  return sys::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsExistingFile(const std::wstring& path) {
  const DWORD attributes = sys::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ClearReadOnly(const std::wstring& path) {
  const DWORD attributes = sys::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
    sys::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
}

bool DeleteFileEvenIfReadOnly(const std::wstring& path) {
  ClearReadOnly(path);
  return sys::DeleteFileW(path.c_str()) != FALSE;
}

bool CreateFolderPath(const std::wstring& folder) {
  if (sys::CreateDirectoryW(folder.c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) {
    const DWORD attributes = sys::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  if (error != ERROR_PATH_NOT_FOUND) return false;
  const size_t cut = folder.find_last_of(L"\\/");
  if (cut == std::wstring::npos || cut == 0) return false;
  if (!CreateFolderPath(folder.substr(0, cut))) return false;
  return sys::CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

}  // namespace lumivane
