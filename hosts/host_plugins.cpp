// What the installation puts into the hosts and around them.

#include "hosts/host_plugins.h"

#include <rpc.h>

#include <algorithm>
#include <vector>

#include "engine/install_job.h"
#include "hosts/host_folders.h"
#include "hosts/lightroom_host.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/unique_handles.h"

namespace {

const wchar_t kPluginArchive[] = L"ZIP_FILE_PHOTOSHOP_PLUGINS";
const wchar_t kApplicationArchive[] = L"ZIP_FILE_PHOTOSHOP";
const wchar_t kLightroomModuleArchive[] = L"ZIP_FILE_LIGHTROOM_PLUGINS";
const wchar_t kManifestName[] = L"manifest.xml";
const wchar_t kUserFolderValue[] = L"User Folder";

struct RpcStringTraits {
  using Handle = RPC_CSTR;
  static Handle Invalid() { return nullptr; }
  static void Close(Handle text) { RpcStringFreeA(&text); }
};
using UniqueRpcString = UniqueResource<RpcStringTraits>;  // UuidToStringA

// A new random identifier in its 36-character text form; empty when none could be made.
std::string NewIdentifierText() {
  UUID uuid;
  const RPC_STATUS status = UuidCreate(&uuid);
  if (status != RPC_S_OK && status != RPC_S_UUID_LOCAL_ONLY) return {};
  UniqueRpcString text;
  if (UuidToStringA(&uuid, text.put()) != RPC_S_OK || !text) return {};
  return reinterpret_cast<const char*>(text.get());
}

}  // namespace

void InstallJob::InstallIntoHost(IQuarnelHost* host, IInstallProgressEventSink* sink) {
  // The extractions report their own failures through the sink; none stops the installation.
  (void)InstallLightroomPresets(host, sink);
  const std::wstring pluginFolder = host->GetPath(PluginFolder);
  if (pluginFolder.size() >= kShortestFolderPath)
    (void)ExtractZipResource(kPluginArchive, pluginFolder, sink, true);
  if (host->SupportsScripts()) {
    const std::wstring applicationFolder = NormalizePath(host->GetPath(ApplicationFolder));
    if (applicationFolder.size() >= kShortestFolderPath)
      (void)ExtractZipResource(kApplicationArchive, applicationFolder, sink, true);
  }
  Raise(sink, Tick);
}

int InstallJob::InstallLightroomModule(IInstallProgressEventSink* sink) {
  const std::vector<IQuarnelHost*>& hosts = Hosts();
  const auto lightroom = std::find_if(hosts.begin(), hosts.end(), [](IQuarnelHost* host) {
    return dynamic_cast<LightroomHost*>(host) && host->IsInstalled();
  });
  if (lightroom == hosts.end()) return 0;

  PathParts folder(HostUserAppData());
  if (folder.JoinedLength() < kShortestAppDataFolderPath) return ERROR_NOT_FOUND;
  // The module is the installing user's; other profiles' Lightroom folders get presets only.
  if (!PathExists(folder.Append(L"Adobe").Append(L"Lightroom").Join())) return 0;
  const std::wstring modules = folder.Append(L"Modules").Join();
  if (!PathExists(modules)) CreateDirectoryW(modules.c_str(), nullptr);
  return ExtractZipResource(kLightroomModuleArchive, modules, sink, true);
}

int InstallJob::WriteEntityResolverFile() {
  const std::wstring base = NormalizePath(HostCommonAppData());
  if (base.size() <= kShortestFolderPath) return 0;
  const ProductIdentity& product = Product();
  const std::wstring path =
      PathParts(base).Append(product.company).Append(product.identifierFileName).Join();
  // The identifier names the machine for good: an existing one is never replaced.
  if (PathExists(path)) return ERROR_ALREADY_EXISTS;

  const std::string identifier = NewIdentifierText();
  if (identifier.empty()) return 0;
  UniqueFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  const std::string line = identifier + "\r\n";
  DWORD written = 0;
  if (file)
    (void)WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  return 0;
}

void InstallJob::RemoveCachedManifests() {
  const ProductIdentity& product = Product();
  const std::wstring userAppData = HostUserAppData();
  for (const std::wstring& name : Split(kApplicationList, L";")) {
    if (NormalizePath(userAppData).size() >= kShortestAppDataFolderPath)
      DeleteManifestsBelow(PathParts(userAppData).Append(product.company).Append(name).Join());
    const std::wstring userFolder = NormalizePath(
        ReadString(HKEY_CURRENT_USER, product.productKey, kUserFolderValue, RegistryView::Default));
    if (!userFolder.empty())
      DeleteManifestsBelow(PathParts(userFolder).Append(product.company).Append(name).Join());
  }
}

bool IsFolderToSearch(const WIN32_FIND_DATAW& entry) {
  return entry.cFileName[0] != L'.' && (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

void DeleteManifestsBelow(const std::wstring& folder) {
  // The folders walked are the user's to change, the deletions are the installer's: a link in
  // them, the starting folder included, could lead the walk anywhere.
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(FindFirstFileW((folder + L"\\*").c_str(), &entry));
  if (!find) return;
  do {
    if (!IsFolderToSearch(entry)) continue;
    const std::wstring sub = folder + L"\\" + entry.cFileName;
    int deleted = 0;
    (void)DeleteMatchingFiles(sub, kManifestName, deleted);
    if (deleted == 0) DeleteManifestsBelow(sub);
  } while (FindNextFileW(find.get(), &entry));
}

DWORD DeleteMatchingFiles(const std::wstring& folder, const std::wstring& pattern, int& count) {
  if (folder.size() < kShortestAppDataFolderPath) return ERROR_INVALID_PARAMETER;
  DWORD result = ERROR_NOT_FOUND;
  WIN32_FIND_DATAW entry;
  UniqueFindHandle find(FindFirstFileW((folder + L"\\" + pattern).c_str(), &entry));
  if (!find) return result;
  do {
    if (entry.cFileName[0] == L'.') continue;
    const std::wstring path = folder + L"\\" + entry.cFileName;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(path.c_str())) {
      result = 0;
      ++count;
    } else if (result != 0) {
      result = GetLastError();
    }
  } while (FindNextFileW(find.get(), &entry));
  return result;
}
