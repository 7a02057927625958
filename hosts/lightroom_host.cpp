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

LightroomHost::LightroomHost() : is64_(IsWow64()) {
  const std::wstring userAppData = HostUserAppData();
  const std::wstring profilesFolder = UserProfilesFolder();
  Discover(userAppData, profilesFolder);
  // Every user has an application-data folder and every system a profiles folder: without their
  // names, the Lightroom folders there were not looked for.
  if (userAppData.empty())
    failures_.push_back(
        {L"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell "
         L"Folders \"AppData\"",
         FolderLookUpError(kUserAppDataSource)});
  if (profilesFolder.empty())
    failures_.push_back(
        {L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList "
         L"\"ProfilesDirectory\"",
         ERROR_PATH_NOT_FOUND});
}

LightroomHost::LightroomHost(const std::wstring& userAppData, const std::wstring& profilesFolder)
    : is64_(IsWow64()) {
  Discover(userAppData, profilesFolder);
}

void LightroomHost::Discover(const std::wstring& userAppData, const std::wstring& profilesFolder) {
  const std::wstring userFolder = userAppData + kLightroomBelowAppData;
  if (userAppData.size() >= kShortestAppDataFolderPath && FolderIsThere(userFolder)) {
    currentUserFolder_ = userFolder;
    installed_ = true;
  }
  if (profilesFolder.empty()) return;

  std::vector<HeldEntry> entries;
  {
    HeldFolder profiles;
    DWORD error = HeldFolder::Open(profilesFolder, FolderCreation::OpenExisting, &profiles);
    if (!error) error = profiles.List(&entries);
    if (error) {
      if (error != ERROR_PATH_NOT_FOUND && error != ERROR_FILE_NOT_FOUND)
        failures_.push_back({profilesFolder, error});
      return;
    }
  }
  for (const HeldEntry& entry : entries) {
    // "All Users", "Default User" and any other link among the profiles lead to a folder that is
    // nobody's profile, or to one that is listed under its own name.
    if (!entry.IsFolder() || entry.IsLink()) continue;
    const std::wstring candidate = profilesFolder + L"\\" + entry.name + kLightroomBelowProfile;
    if (FolderIsThere(candidate)) {
      profileFolders_.push_back(candidate);
      installed_ = true;
    }
  }
}

bool LightroomHost::FolderIsThere(const std::wstring& folder) {
  bool exists = false;
  if (const DWORD error = LookUpPath(folder, &exists)) failures_.push_back({folder, error});
  return exists;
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
