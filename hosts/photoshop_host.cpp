#include "hosts/photoshop_host.h"

#include <windows.h>

#include <cwchar>

#include "engine/step_failures.h"
#include "hosts/host_folders.h"
#include "hosts/version_number.h"
#include "platform/file_system.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/registry.h"
#include "platform/system_facts.h"

namespace lumivane {

namespace {

const wchar_t kPluginPathValue[] = L"PluginPath";
const wchar_t kApplicationPathValue[] = L"ApplicationPath";
const wchar_t kExecutableName[] = L"PhotoShop.exe";
const wchar_t kSharedPluginFolder[] = L"\\Common Files\\Adobe\\Plug-Ins\\CC\\";
// From this year on, Photoshop versions look for plug-ins in the shared folder.
constexpr float kFirstSharedFolderYear = 2015.5f;
// A name shorter than "Adobe " cannot be the folder name of a Photoshop installation.
constexpr size_t kShortestFolderName = 6;
constexpr size_t kLongestPluginFolder = 1023;

// The year in the application folder's name, 0 when the name carries none.
float YearOfApplicationFolder(const std::wstring& applicationFolder) {
  for (const wchar_t* pattern : {L"Adobe Photoshop CC ", L"Adobe Photoshop "}) {
    const size_t found = applicationFolder.find(pattern);
    if (found != std::wstring::npos)
      return ReadNumber(applicationFolder.substr(found + std::wcslen(pattern)));
  }
  return 0;
}

}  // namespace

PhotoshopHost::PhotoshopHost(const std::wstring& keyPath, bool is64) : is64_(is64) {
  PathParts key(keyPath);
  version_ = ReadNumber(key.Last());
  ReadValue(keyPath, kPluginPathValue, &pluginFolder_);
  ReadValue(keyPath, kApplicationPathValue, &applicationFolder_);

  if (YearOfApplicationFolder(applicationFolder_) >= kFirstSharedFolderYear) {
    const std::wstring programFiles = HostProgramFiles();
    // On 64-bit Windows there is always one: without it the shared folder was not looked for.
    if (programFiles.empty() && IsWow64())
      failures_.push_back({kProgramFiles64Source, ERROR_PATH_NOT_FOUND});
    pluginFolder_ = programFiles + kSharedPluginFolder;
  }

  name_ = PathParts(applicationFolder_).Last();
  if (name_.size() < kShortestFolderName) {
    key.RemoveLast();
    name_ = L"Adobe " + key.Last() + L" CS" + NumberText(version_ / 10);
    if (is64_) name_ += L" (64 bit)";
  }

  if (pluginFolder_.size() >= kShortestFolderPath) {
    if (const DWORD error = LookUpPath(pluginFolder_, &installed_))
      failures_.push_back({pluginFolder_, error});
  }

  PathParts besidePlugins(pluginFolder_.substr(0, kLongestPluginFolder));
  if (SupportsPanels()) panelsFolder_ = PathParts(besidePlugins).Append(L"Panels").Join();
  if (SupportsScripts()) {
    besidePlugins.RemoveLast();
    scriptsFolder_ = besidePlugins.Append(L"Presets").Append(L"Scripts").Join();
  }
}

void PhotoshopHost::ReadValue(const std::wstring& keyPath, const wchar_t* valueName,
                              std::wstring* text) {
  const LONG error = ReadString(HKEY_LOCAL_MACHINE, keyPath, valueName, RegistryView::Bits64, text);
  if (error && error != ERROR_FILE_NOT_FOUND)
    failures_.push_back({RegistryKeyText(HKEY_LOCAL_MACHINE, keyPath) + L" \"" + valueName + L"\"",
                         static_cast<DWORD>(error)});
}

std::wstring PhotoshopHost::GetInfo(InfoKey key) const {
  switch (key) {
    case InfoKey::ApplicationName:
      return L"Photoshop";
    case InfoKey::Version:
      return NumberText(version_);
    default:
      return {};
  }
}

std::wstring PhotoshopHost::GetPath(HostPathKind kind) const {
  switch (kind) {
    case HostPathKind::PluginFolder:
      return pluginFolder_;
    case HostPathKind::PanelsFolder:
      return panelsFolder_;
    case HostPathKind::ScriptsFolder:
      return scriptsFolder_;
    case HostPathKind::ApplicationFolder:
      return applicationFolder_;
    case HostPathKind::Executable:
      return PathParts(applicationFolder_).Append(kExecutableName).Join();
    default:
      return {};
  }
}

}  // namespace lumivane
