#include "platform/known_folders.h"

#include <shlobj.h>
#include <windows.h>

#include "platform/registry.h"
#include "platform/system_calls.h"
#include "platform/system_facts.h"
#include "platform/unique_handles.h"

namespace lumivane {

namespace {

// Each folder's latest look-up error on this thread, 0 after one that gave a folder.
struct LookUpErrors {
  DWORD programFiles = 0;
  DWORD commonAppData = 0;
  DWORD userAppData = 0;
};

LookUpErrors& ThreadLookUpErrors() {
  thread_local LookUpErrors errors;
  return errors;
}

// A failed call's HRESULT as the Windows error it carries, where it carries one.
DWORD ErrorOfResult(HRESULT result) {
  return HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result)
                                                    : static_cast<DWORD>(result);
}

std::wstring FolderFromItemList(int csidl, DWORD* error) {
  *error = ERROR_PATH_NOT_FOUND;
  LPITEMIDLIST items = nullptr;
  if (const HRESULT result = sys::SHGetSpecialFolderLocation(nullptr, csidl, &items);
      FAILED(result) || !items) {
    if (FAILED(result)) *error = ErrorOfResult(result);
    return {};
  }
  UniqueCoTaskMemory owner(items);
  wchar_t path[MAX_PATH] = {};
  SetLastError(0);
  if (!sys::SHGetPathFromIDListW(items, path)) {
    if (GetLastError()) *error = GetLastError();
    return {};
  }
  *error = 0;
  return path;
}

}  // namespace

const wchar_t kProgramFiles64Source[] =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion \"ProgramFilesDir\"";

std::wstring ProgramFiles64() {
  DWORD& error = ThreadLookUpErrors().programFiles;
  error = ERROR_PATH_NOT_FOUND;
  if (!IsWow64()) return {};
  std::wstring folder;
  const LONG read = ReadString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                               L"ProgramFilesDir", RegistryView::Bits64, &folder);
  // A missing key or value is a folder the system does not name.
  error = read == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : static_cast<DWORD>(read);
  return folder;
}

const wchar_t kCommonAppDataSource[] =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders "
    L"\"Common AppData\"";

const wchar_t kUserAppDataSource[] =
    L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders "
    L"\"AppData\"";

std::wstring CommonAppData() {
  return FolderFromItemList(CSIDL_COMMON_APPDATA, &ThreadLookUpErrors().commonAppData);
}

std::wstring UserAppData() {
  return FolderFromItemList(CSIDL_APPDATA, &ThreadLookUpErrors().userAppData);
}

DWORD FolderLookUpError(const wchar_t* source) {
  const LookUpErrors& errors = ThreadLookUpErrors();
  DWORD error = 0;
  if (source == kProgramFiles64Source) error = errors.programFiles;
  if (source == kCommonAppDataSource) error = errors.commonAppData;
  if (source == kUserAppDataSource) error = errors.userAppData;
  return error ? error : static_cast<DWORD>(ERROR_PATH_NOT_FOUND);
}

std::wstring UserProfilesFolder() {
  PWSTR path = nullptr;
  const HRESULT result = sys::SHGetKnownFolderPath(FOLDERID_UserProfiles, 0, nullptr, &path);
  UniqueCoTaskMemory owner(path);
  return SUCCEEDED(result) && path ? std::wstring(path) : std::wstring();
}

std::wstring QuickLaunchFolder() {
  PWSTR path = nullptr;
  const HRESULT result = sys::SHGetKnownFolderPath(FOLDERID_QuickLaunch, 0, nullptr, &path);
  UniqueCoTaskMemory owner(path);
  return SUCCEEDED(result) && path ? std::wstring(path) : std::wstring();
}

std::wstring TempFolder() {
  // Where the system offers it, the folder it gives SYSTEM is the system's own
  // (Windows\SystemTemp), which no standard user can write to; everyone else gets the same
  // folder as before.
  wchar_t buffer[1024] = {};
  const DWORD length = sys::GetTempPath2W(1024, buffer);
  std::wstring folder(buffer, length < 1024 ? length : 0);
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  return folder;
}

std::vector<std::wstring> MachineTempFolders() {
  wchar_t buffer[MAX_PATH] = {};
  const UINT length = GetSystemWindowsDirectoryW(buffer, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return {};
  const std::wstring windows(buffer, length);
  const std::wstring base = windows.back() == L'\\' ? windows : windows + L'\\';
  std::vector<std::wstring> folders;
  // The system's own, where this Windows has it.
  const std::wstring systemTemp = base + L"SystemTemp";
  const DWORD attributes = sys::GetFileAttributesW(systemTemp.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    folders.push_back(systemTemp);
  folders.push_back(base + L"Temp");
  return folders;
}

std::wstring SpecialFolderPath(int csidl) {
  wchar_t path[MAX_PATH] = {};
  if (!sys::SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) return {};
  return path;
}

}  // namespace lumivane
