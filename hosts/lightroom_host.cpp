#include "hosts/lightroom_host.h"

#include <shlobj.h>
#include <windows.h>

#include "hosts/host_folders.h"
#include "platform/file_system.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/system_facts.h"
#include "platform/unique_handles.h"

namespace lumivane {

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

  std::vector<HeldEntry> entries;
  {
    HeldFolder profiles;
    if (HeldFolder::Open(profilesFolder, FolderCreation::OpenExisting, &profiles) ||
        profiles.List(&entries))
      return;
  }
  for (const HeldEntry& entry : entries) {
    // "All Users", "Default User" and any other link among the profiles lead to a folder that is
    // nobody's profile, or to one that is listed under its own name.
    if (!entry.IsFolder() || entry.IsLink()) continue;
    const std::wstring candidate = profilesFolder + L"\\" + entry.name + kLightroomBelowProfile;
    if (PathExists(candidate)) {
      profileFolders_.push_back(candidate);
      installed_ = true;
    }
  }
}

std::wstring LightroomHost::GetInfo(InfoKey key) const {
  switch (key) {
    case InfoKey::IsLightroom:
      return L"1";
    case InfoKey::ApplicationName:
      return L"Lightroom";
    default:
      return {};
  }
}

std::wstring LightroomHost::GetPath(HostPathKind kind) const {
  switch (kind) {
    case HostPathKind::LightroomFolder:
      return currentUserFolder_;
    case HostPathKind::Executable:
      return L"Lightroom.exe";
    default:
      return {};
  }
}

}  // namespace lumivane
