#include "hosts/lightroom_host.h"

#include <shlobj.h>
#include <windows.h>

#include "hosts/host_folders.h"
#include "platform/file_system.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/system_facts.h"
#include "platform/unique_handles.h"

namespace {

const wchar_t kLightroomBelowAppData[] = L"\\Adobe\\Lightroom";
const wchar_t kLightroomBelowProfile[] = L"\\AppData\\Roaming\\Adobe\\Lightroom";
// Shorter application-data texts count as a missing folder.

}  // namespace

LightroomHost::LightroomHost() : LightroomHost(HostUserAppData(), UserProfilesFolder()) {}

LightroomHost::LightroomHost(const std::wstring& userAppData, const std::wstring& profilesFolder)
    : is64_(IsWow64()) {
  const std::wstring userFolder = userAppData + kLightroomBelowAppData;
  if (userAppData.size() >= kShortestAppDataFolderPath && PathExists(userFolder)) {
    currentUserFolder_ = userFolder;
    installed_ = true;
  }
  if (profilesFolder.empty()) return;

  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(FindFirstFileW((profilesFolder + L"\\*").c_str(), &entry));
  if (!find) return;
  do {
    const std::wstring name = entry.cFileName;
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == L"." || name == L"..")
      continue;
    const std::wstring candidate = profilesFolder + L"\\" + name + kLightroomBelowProfile;
    if (PathExists(candidate)) {
      profileFolders_.push_back(candidate);
      installed_ = true;
    }
  } while (FindNextFileW(find.get(), &entry));
}

std::wstring LightroomHost::GetInfo(int key) const {
  switch (key) {
    case IsLightroom:
      return L"1";
    case ApplicationName:
      return L"Lightroom";
    default:
      return {};
  }
}

std::wstring LightroomHost::GetPath(int kind) const {
  switch (kind) {
    case LightroomFolder:
      return currentUserFolder_;
    case Executable:
      return L"Lightroom.exe";
    default:
      return {};
  }
}
