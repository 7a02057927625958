#include "platform/known_folders.h"

#include <shlobj.h>
#include <windows.h>

#include "platform/registry.h"
#include "platform/system_calls.h"
#include "platform/system_facts.h"
#include "platform/unique_handles.h"

namespace lumivane {

namespace {

std::wstring FolderFromItemList(int csidl) {
  LPITEMIDLIST items = nullptr;
  if (FAILED(sys::SHGetSpecialFolderLocation(nullptr, csidl, &items)) || !items) return {};
  UniqueCoTaskMemory owner(items);
  wchar_t path[MAX_PATH] = {};
  if (!sys::SHGetPathFromIDListW(items, path)) return {};
  return path;
}

}  // namespace

const wchar_t kProgramFiles64Source[] =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion \"ProgramFilesDir\"";

std::wstring ProgramFiles64() {
  if (!IsWow64()) return {};
  return ReadString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                    L"ProgramFilesDir", RegistryView::Bits64);
}

const wchar_t kCommonAppDataSource[] =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders "
    L"\"Common AppData\"";

const wchar_t kUserAppDataSource[] =
    L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders "
    L"\"AppData\"";

std::wstring CommonAppData() { return FolderFromItemList(CSIDL_COMMON_APPDATA); }

std::wstring UserAppData() { return FolderFromItemList(CSIDL_APPDATA); }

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
