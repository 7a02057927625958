#include "platform/known_folders.h"

#include <shlobj.h>
#include <windows.h>

#include <mutex>

#include "platform/exclusive_lock.h"
#include "platform/path_parts.h"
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

// The folders that KeptFolderLookUps keeps, each while one lives.
enum class KeptFolder { ProgramFiles64, CommonAppData, UserAppData, UserProfiles, Temp, Count };

struct KeptFolders {
  SlimMutex mutex;
  int keepers = 0;
  std::wstring folders[static_cast<size_t>(KeptFolder::Count)];
};

KeptFolders& Kept() {
  static KeptFolders kept;
  return kept;
}

// The folder kept as |which|, else what |lookUp| gives, which is kept when it is a folder and a
// keeper lives. A kept answer leaves |error| (the thread's latest look-up error, if any) at 0.
template <typename LookUp>
std::wstring KeptOrLookedUp(KeptFolder which, DWORD* error, LookUp lookUp) {
  KeptFolders& kept = Kept();
  std::wstring& slot = kept.folders[static_cast<size_t>(which)];
  {
    std::lock_guard<SlimMutex> lock(kept.mutex);
    if (kept.keepers && !slot.empty()) {
      if (error) *error = 0;
      return slot;
    }
  }
  const std::wstring folder = lookUp();
  if (PathParts(folder).JoinedLength() < kShortestFolderPath) return folder;
  std::lock_guard<SlimMutex> lock(kept.mutex);
  if (!kept.keepers) return folder;
  // Of two threads that asked at once, the first answer is the one kept.
  if (slot.empty()) slot = folder;
  return slot;
}

}  // namespace

KeptFolderLookUps::KeptFolderLookUps() {
  KeptFolders& kept = Kept();
  std::lock_guard<SlimMutex> lock(kept.mutex);
  ++kept.keepers;
}

KeptFolderLookUps::~KeptFolderLookUps() {
  KeptFolders& kept = Kept();
  std::lock_guard<SlimMutex> lock(kept.mutex);
  if (--kept.keepers == 0)
    for (std::wstring& folder : kept.folders) folder.clear();
}

const wchar_t kProgramFiles64Source[] =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion \"ProgramFilesDir\"";

std::wstring ProgramFiles64() {
  DWORD* error = &ThreadLookUpErrors().programFiles;
  return KeptOrLookedUp(KeptFolder::ProgramFiles64, error, [error] {
    *error = ERROR_PATH_NOT_FOUND;
    if (!IsWow64()) return std::wstring();
    std::wstring folder;
    const LONG read =
        ReadString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                   L"ProgramFilesDir", RegistryView::Bits64, &folder);
    // A missing key or value is a folder the system does not name.
    *error = read == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : static_cast<DWORD>(read);
    return folder;
  });
}

const wchar_t kCommonAppDataSource[] =
    L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders "
    L"\"Common AppData\"";

const wchar_t kUserAppDataSource[] =
    L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders "
    L"\"AppData\"";

std::wstring CommonAppData() {
  DWORD* error = &ThreadLookUpErrors().commonAppData;
  return KeptOrLookedUp(KeptFolder::CommonAppData, error,
                        [error] { return FolderFromItemList(CSIDL_COMMON_APPDATA, error); });
}

std::wstring UserAppData() {
  DWORD* error = &ThreadLookUpErrors().userAppData;
  return KeptOrLookedUp(KeptFolder::UserAppData, error,
                        [error] { return FolderFromItemList(CSIDL_APPDATA, error); });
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
  return KeptOrLookedUp(KeptFolder::UserProfiles, nullptr, [] {
    PWSTR path = nullptr;
    const HRESULT result = sys::SHGetKnownFolderPath(FOLDERID_UserProfiles, 0, nullptr, &path);
    UniqueCoTaskMemory owner(path);
    return SUCCEEDED(result) && path ? std::wstring(path) : std::wstring();
  });
}

std::wstring QuickLaunchFolder() {
  PWSTR path = nullptr;
  const HRESULT result = sys::SHGetKnownFolderPath(FOLDERID_QuickLaunch, 0, nullptr, &path);
  UniqueCoTaskMemory owner(path);
  return SUCCEEDED(result) && path ? std::wstring(path) : std::wstring();
}

std::wstring TempFolder() {
  return KeptOrLookedUp(KeptFolder::Temp, nullptr, [] {
    // Where the system offers it, the folder it gives SYSTEM is the system's own
    // (Windows\SystemTemp), which no standard user can write to; everyone else gets the same
    // folder as before.
    wchar_t buffer[1024] = {};
    const DWORD length = sys::GetTempPath2W(1024, buffer);
    std::wstring folder(buffer, length < 1024 ? length : 0);
    if (folder.empty() || folder.back() != L'\\') folder += L'\\';
    return folder;
  });
}

std::vector<std::wstring> MachineTempFolders() {
  wchar_t buffer[MAX_PATH] = {};
  const UINT length = GetSystemWindowsDirectoryW(buffer, MAX_PATH);
  // A length of MAX_PATH or more is the size needed, not text in the buffer. Leaving on 0 also
  // keeps back() off an empty string.
  if (length == 0 || length >= MAX_PATH) return {};
  const std::wstring windows(buffer, length);
  // "C:\Windows" gains a backslash, while a drive root such as "C:\" already has one.
  const std::wstring base = windows.back() == L'\\' ? windows : windows + L'\\';
  std::vector<std::wstring> folders;
  // The system's own, where this Windows has it.
  const std::wstring systemTemp = base + L"SystemTemp";
  const DWORD attributes = sys::GetFileAttributesW(systemTemp.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so the directory test alone would accept a missing
  // folder.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    folders.push_back(systemTemp);
  // Added without a look at the disk, so it may not exist.
  folders.push_back(base + L"Temp");
  return folders;
}

std::wstring SpecialFolderPath(int csidl) {
  wchar_t path[MAX_PATH] = {};
  if (!sys::SHGetSpecialFolderPathW(nullptr, path, csidl, FALSE)) return {};
  return path;
}

}  // namespace lumivane
