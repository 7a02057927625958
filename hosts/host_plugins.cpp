// What the installation puts into the hosts and around them.

#include "hosts/host_plugins.h"

#include <rpc.h>
#include <shlwapi.h>

#include <algorithm>
#include <vector>

#include "engine/info_by_key.h"
#include "engine/install_context.h"
#include "engine/journal.h"
#include "engine/maker_folder.h"
#include "engine/step_failures.h"
#include "hosts/host_folders.h"
#include "hosts/lightroom_host.h"
#include "hosts/lightroom_presets.h"
#include "platform/file_system.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/limited_read.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/registry.h"
#include "platform/system_calls.h"
#include "platform/text.h"
#include "platform/unique_handles.h"

namespace lumivane {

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
  const RPC_STATUS status = sys::UuidCreate(&uuid);
  if (status != RPC_S_OK && status != RPC_S_UUID_LOCAL_ONLY) return {};
  UniqueRpcString text;
  if (UuidToStringA(&uuid, text.put()) != RPC_S_OK || !text) return {};
  return reinterpret_cast<const char*>(text.get());
}

// True when the file |name| of |folder| can be read and holds nothing.
bool IsEmptyFile(const HeldFolder& folder, const std::wstring& name) {
  UniqueFileHandle file;
  if (folder.OpenFile(name, GENERIC_READ, FILE_SHARE_READ, false, &file)) return false;
  std::string text;
  return ReadFileUpTo(file.get(), 64, &text) == 0 && text.empty();
}

}  // namespace

namespace {

// Remembers the plug-in folder of |host|, picked on the custom install page, as the last custom
// folder of its bitness: it pre-fills that page next time. Noted in the journal first, so that a
// run taken back leaves the folder remembered before. A failure is reported.
void RememberCustomFolder(InstallContext& context, const IQuarnelHost& host) {
  const wchar_t* const value = host.Is64Bit() ? L"Plugins64" : L"Plugins32";
  if (!context.RecordRegistryValue(HKEY_CURRENT_USER, kInstallerSettingsKey, value,
                                   RegistryView::Default))
    return;
  StepFailures failures(context);
  (void)failures.WriteString(HKEY_CURRENT_USER, kInstallerSettingsKey, value,
                             host.GetPath(HostPathKind::PluginFolder), RegistryView::Default);
}

}  // namespace

void InstallIntoHost(InstallContext& context, IQuarnelHost* host) {
  if (IsTrueInfo(host->GetInfo(InfoKey::IsCustomFolder))) RememberCustomFolder(context, *host);
  // The extractions report their own failures through the sink; none stops the installation.
  (void)InstallLightroomPresets(context, host);
  const std::wstring pluginFolder = host->GetPath(HostPathKind::PluginFolder);
  if (pluginFolder.size() >= kShortestFolderPath)
    (void)context.ExtractZipResource(kPluginArchive, pluginFolder);
  if (host->SupportsScripts()) {
    const std::wstring applicationFolder =
        NormalizePath(host->GetPath(HostPathKind::ApplicationFolder));
    if (applicationFolder.size() >= kShortestFolderPath)
      (void)context.ExtractZipResource(kApplicationArchive, applicationFolder);
  }
  context.Raise(ProgressEvent::Tick);
}

StepResult InstallLightroomModule(InstallContext& context) {
  const std::vector<IQuarnelHost*>& hosts = context.Hosts();
  const auto lightroom = std::find_if(hosts.begin(), hosts.end(), [](IQuarnelHost* host) {
    return dynamic_cast<LightroomHost*>(host) && host->IsInstalled();
  });
  if (lightroom == hosts.end()) return {};

  PathParts folder(HostUserAppData());
  if (folder.JoinedLength() < kShortestAppDataFolderPath)
    return FolderNotLookedUp(context, kUserAppDataSource);
  // The module is the installing user's; other profiles' Lightroom folders get presets only.
  HeldFolder lightroomFolder;
  const DWORD error = HeldFolder::Open(folder.Append(L"Adobe").Append(L"Lightroom").Join(),
                                       FolderCreation::OpenExisting, &lightroomFolder);
  if (error == ERROR_PATH_NOT_FOUND) return {};
  const std::wstring modules = folder.Append(L"Modules").Join();
  // A Lightroom folder reached only through a link gets nothing. Below a trusted root the
  // extraction reports each of the module's files; elsewhere it would go by the path.
  if (error == kRefusedLinkError && !IsBelowTrustedRoot(modules)) {
    context.ReportRefusedLink(modules);
    return {};
  }
  HeldFolder modulesFolder;
  if (!error)
    (void)OpenOrMakeFolder(context.Journal(), lightroomFolder, L"Modules", &modulesFolder);
  modulesFolder.Release();
  lightroomFolder.Release();
  return context.ExtractZipResource(kLightroomModuleArchive, modules);
}

StepResult WriteEntityResolverFile(InstallContext& context) {
  const std::wstring base = NormalizePath(HostCommonAppData());
  if (base.size() < kShortestAppDataFolderPath)
    return FolderNotLookedUp(context, kCommonAppDataSource);
  const ProductIdentity& product = Product();
  // The maker's folder may have been made by a standard user before the installation; the file
  // goes into the folder that was secured.
  HeldFolder folder;
  if (const StepResult secured = SecureMakerFolder(context, base, nullptr, L"", &folder);
      secured.Failed())
    return secured;
  const std::wstring path =
      PathParts(base).Append(product.company).Append(product.identifierFileName).Join();
  StepFailures failures(context);
  // The identifier names the machine for good: an existing one is never replaced, and finding one
  // is the step's success; only an empty file (a write that failed once) is made anew, so that the
  // machine does not stay without one for good. A look that fails is not an identifier found
  // missing.
  DWORD attributes = 0;
  const DWORD found = folder.Attributes(product.identifierFileName, &attributes);
  if (found == 0 && !IsEmptyFile(folder, product.identifierFileName)) return {};
  if (found && found != ERROR_FILE_NOT_FOUND)
    return StepResult::FromWindowsError(failures.Note(found, path));
  // A rollback takes the new identifier away again, and puts back an empty one.
  if (failures.Note(MakeWayFor(context.Journal(), folder, product.identifierFileName), path))
    return failures.Result();

  const std::string identifier = NewIdentifierText();
  if (identifier.empty())
    return StepResult::FromWindowsError(failures.Note(ERROR_NOT_ENOUGH_MEMORY, path));
  UniqueFileHandle file;
  if (failures.Note(folder.CreateNewFile(product.identifierFileName, FILE_ATTRIBUTE_NORMAL,
                                         FILE_SHARE_READ, &file),
                    path))
    return failures.Result();
  const std::string line = identifier + "\r\n";
  if (failures.Note(WriteAll(file.get(), line.data(), line.size()), path))
    (void)DeleteOpenFile(&file);  // no empty or partial identifier stays
  return failures.Result();
}

StepResult RemoveCachedManifests(InstallContext& context) {
  const ProductIdentity& product = Product();
  const std::wstring userAppData = NormalizePath(HostUserAppData());
  if (userAppData.size() < kShortestAppDataFolderPath)
    return FolderNotLookedUp(context, kUserAppDataSource);
  // The user's own product folder, when one is set; a value that cannot be read is no absence.
  StepFailures failures(context);
  std::wstring userFolder;
  if (const LONG read = ReadString(HKEY_CURRENT_USER, product.productKey, kUserFolderValue,
                                   RegistryView::Default, &userFolder);
      read) {
    if (read != ERROR_FILE_NOT_FOUND)
      (void)failures.NoteValue(read, HKEY_CURRENT_USER, product.productKey, kUserFolderValue);
    userFolder.clear();
  }
  userFolder = NormalizePath(userFolder);
  // The walk goes on past each failure it meets; each is an Error naming the folder or manifest.
  const WalkFailure failed = [&](const std::wstring& item, DWORD error) {
    (void)failures.Note(error, item);
  };
  for (const std::wstring& name : Split(kApplicationList, L";")) {
    DeleteManifestsBelow(PathParts(userAppData).Append(product.company).Append(name).Join(),
                         context.Journal(), failed);
    if (!userFolder.empty())
      DeleteManifestsBelow(PathParts(userFolder).Append(product.company).Append(name).Join(),
                           context.Journal(), failed);
  }
  return failures.Result();
}

bool IsFolderToSearch(const HeldEntry& entry) {
  return !entry.name.empty() && entry.name[0] != L'.' && entry.IsFolder() && !entry.IsLink();
}

namespace {

// True for any error of the walk's work on |item|; |failed| is told of those that are failures,
// not of one that only says that the entry is not there (any more) or is no folder (any more).
bool Failed(const WalkFailure& failed, DWORD error, const std::wstring& item) {
  if (error == 0 || error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
      error == ERROR_DIRECTORY)
    return error != 0;
  if (failed) failed(item, error);
  return true;
}

// Deletes the files among the |entries| of |folder| whose names match |pattern| ("*" and "?" as
// wildcards, letter case ignored) and do not begin with "." (a link goes as the link itself); with
// |recorder| they go aside instead. Returns how many went.
int DeleteMatchingIn(const HeldFolder& folder, const std::vector<HeldEntry>& entries,
                     const std::wstring& pattern, IChangeRecorder* recorder,
                     const WalkFailure& failed) {
  int deleted = 0;
  for (const HeldEntry& entry : entries) {
    if (entry.name[0] == L'.' || entry.IsFolder() ||
        !PathMatchSpecW(entry.name.c_str(), pattern.c_str()))
      continue;
    const DWORD error =
        recorder ? recorder->MoveAside(folder, entry.name) : folder.DeleteEntry(entry.name);
    if (!Failed(failed, error, folder.PathOf(entry.name))) ++deleted;
  }
  return deleted;
}

// Walks the folders among the |entries| of |folder|: each is listed once, its manifest deleted,
// and entered when it had none.
void DeleteManifestsIn(const HeldFolder& folder, const std::vector<HeldEntry>& entries,
                       IChangeRecorder* recorder, const WalkFailure& failed) {
  for (const HeldEntry& entry : entries) {
    if (!IsFolderToSearch(entry)) continue;
    HeldFolder sub;
    std::vector<HeldEntry> below;
    if (Failed(failed, folder.OpenFolder(entry.name, FolderCreation::OpenExisting, &sub),
               folder.PathOf(entry.name)) ||
        Failed(failed, sub.List(&below), sub.Path()))
      continue;
    if (DeleteMatchingIn(sub, below, kManifestName, recorder, failed) == 0)
      DeleteManifestsIn(sub, below, recorder, failed);
  }
}

}  // namespace

void DeleteManifestsBelow(const std::wstring& folder, IChangeRecorder* recorder,
                          const WalkFailure& failed) {
  // The folders walked are the user's to change, the deletions are the installer's: the walk
  // holds every folder it enters, reached without following a link, the starting folder included.
  HeldFolder start;
  std::vector<HeldEntry> entries;
  if (Failed(failed, HeldFolder::Open(folder, FolderCreation::OpenExisting, &start), folder) ||
      Failed(failed, start.List(&entries), folder))
    return;
  DeleteManifestsIn(start, entries, recorder, failed);
}

}  // namespace lumivane
