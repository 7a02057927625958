/*
 * Looks up, deletes and creates files and folders by path, and writes whole buffers, through sys::
 * calls that a fault plan can fail. A failed attribute query reads as "no" in the bool functions;
 * LookUpPath alone tells an absent path from a failed look.
 */
#include "platform/file_system.h"

#include <windows.h>

#include "platform/system_calls.h"

namespace lumivane {

bool PathExists(const std::wstring& path) {
  return sys::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD LookUpPath(const std::wstring& path, bool* exists) {
  *exists = sys::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  if (*exists) return 0;
  const DWORD error = GetLastError();
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return 0;
    default:
      // A failure without a last error must not return 0, which would mean the question was
      // answered.
      return error ? error : ERROR_GEN_FAILURE;
  }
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
  // DeleteFileW refuses read-only files. When the deletion fails all the same, the attribute stays
  // cleared.
  ClearReadOnly(path);
  return sys::DeleteFileW(path.c_str()) != FALSE;
}

bool CreateFolderPath(const std::wstring& folder) {
  if (sys::CreateDirectoryW(folder.c_str(), nullptr)) return true;
  const DWORD error = GetLastError();
  // A plain file of that name gives this error too, so the attributes decide.
  if (error == ERROR_ALREADY_EXISTS) {
    const DWORD attributes = sys::GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  }
  if (error != ERROR_PATH_NOT_FOUND) return false;
  const size_t cut = folder.find_last_of(L"\\/");
  if (cut == std::wstring::npos || cut == 0) return false;
  // For "C:\a\b" without "C:\a", the first attempt fails, this call creates "C:\a", and the
  // attempt below creates "b".
  if (!CreateFolderPath(folder.substr(0, cut))) return false;
  return sys::CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

DWORD WriteAll(HANDLE file, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    // WriteFile counts in a DWORD, so a 64-bit size goes in pieces: 2.5 GiB takes 1, 1 and 0.5.
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!sys::WriteFile(file, at, chunk, &written, nullptr)) return GetLastError();
    // Otherwise a write that succeeds with 0 bytes would repeat forever.
    if (written == 0) return ERROR_WRITE_FAULT;
    at += written;
    size -= written;
  }
  return 0;
}

}  // namespace lumivane
