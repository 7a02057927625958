#include "integration/runtime_components.h"

#include <rpc.h>
#include <sddl.h>

#include <cwchar>
#include <vector>

#include "engine/install_context.h"
#include "platform/destination_folder.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "platform/unique_handles.h"

namespace {

constexpr UINT kRuntimeTextId = 254;
// The packages of the payload archive, each a folder holding Microsoft's installer.
const wchar_t kRedistributableList[] = L"vs2017";
const wchar_t kRedistributableResource[] = L"ZIP_FILE_REDIST";
const wchar_t kPackageProgram[] = L"vcredist_x64.exe";
const wchar_t kQuietSwitch[] = L" /q";
// Full control for the administrators and the system, and for nobody else: the package runs with
// the installer's rights, so the user's other programs must not change what it is made of.
const wchar_t kPackageFolderSecurity[] = L"D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)";
// The progress bar moves one unit per slice while the package runs.
constexpr DWORD kWaitSlice = 125;
// Names tried beside a package folder that an earlier run could not delete.
constexpr int kUniqueNameAttempts = 16;

std::function<DWORD(HANDLE, DWORD)>& PackageWaitHook() {
  static std::function<DWORD(HANDLE, DWORD)> hook;
  return hook;
}

DWORD WaitForPackage(HANDLE process, DWORD milliseconds) {
  if (const auto& hook = PackageWaitHook()) return hook(process, milliseconds);
  return WaitForSingleObject(process, milliseconds);
}

void ScheduleDeletionAtRestart(const std::wstring& path) {
  MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

// Eight hexadecimal digits that nobody can foresee, for a folder name of the package's own.
std::wstring UniqueSuffix() {
  UUID uuid{};
  if (UuidCreate(&uuid) != RPC_S_OK) uuid.Data1 = GetTickCount() ^ GetCurrentProcessId();
  wchar_t text[9] = {};
  swprintf(text, 9, L"%08lx", static_cast<unsigned long>(uuid.Data1));
  return text;
}

// Makes the package folder |name| below |unpack| afresh, with the package folder's protection,
// and holds it. Where an earlier folder of that name is still there (another program holds a file
// of it open, or its entries wait for the restart), a new folder of a unique name is made beside
// it; the earlier one is left alone.
DWORD MakePackageFolder(const HeldFolder& unpack, const std::wstring& name, HeldFolder* folder) {
  UniqueLocalMemory security;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(kPackageFolderSecurity, SDDL_REVISION_1,
                                                            security.put(), nullptr))
    return GetLastError();
  DWORD error = unpack.CreateNewFolder(name, security.get(), folder);
  for (int attempt = 0; error == ERROR_ALREADY_EXISTS && attempt < kUniqueNameAttempts; ++attempt)
    error = unpack.CreateNewFolder(name + L"-" + UniqueSuffix(), security.get(), folder);
  return error;
}

}  // namespace

void SetPackageWaitHookForTesting(std::function<DWORD(HANDLE, DWORD)> hook) {
  PackageWaitHook() = std::move(hook);
}

LeftoverKind KindOfLeftover(const HeldEntry& entry) {
  if (entry.name.empty() || entry.name == L"." || entry.name == L"..") return LeftoverKind::Skipped;
  if (entry.IsLink()) return LeftoverKind::Link;
  return entry.IsFolder() ? LeftoverKind::Folder : LeftoverKind::File;
}

DWORD DeleteFolderTreeBelow(const HeldFolder& parent, const std::wstring& name) {
  DWORD attributes = 0;
  if (DWORD error = parent.Attributes(name, &attributes))
    return error == ERROR_FILE_NOT_FOUND ? 0 : error;
  // A link, or a file, in the folder's place goes alone.
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return parent.DeleteEntry(name);

  DWORD result = 0;
  {
    HeldFolder folder;
    std::vector<HeldEntry> entries;
    if (DWORD error = parent.OpenFolder(name, FolderCreation::OpenExisting, &folder)) return error;
    if (DWORD error = folder.List(&entries)) return error;
    for (const HeldEntry& entry : entries) {
      const LeftoverKind kind = KindOfLeftover(entry);
      if (kind == LeftoverKind::Skipped) continue;
      // A folder that keeps something is scheduled by its own deletion.
      const DWORD error = kind == LeftoverKind::Folder ? DeleteFolderTreeBelow(folder, entry.name)
                                                       : folder.DeleteEntry(entry.name);
      if (!error) continue;
      if (kind != LeftoverKind::Folder) ScheduleDeletionAtRestart(folder.PathOf(entry.name));
      if (!result) result = error;
    }
  }
  // Let go of the folder before it is removed.
  if (!result) result = parent.RemoveFolder(name);
  if (result) ScheduleDeletionAtRestart(parent.PathOf(name));
  return result;
}

int DeleteFolderTree(const std::wstring& path) {
  if (path.size() < kShortestFolderPath) return ERROR_BAD_PATHNAME;
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return static_cast<int>(GetLastError());
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length);
  }
  PathParts parent(full);
  const std::wstring name = parent.Last();
  parent.RemoveLast();
  HeldFolder folder;
  if (DWORD error = HeldFolder::Open(parent.Join(), FolderCreation::OpenExisting, &folder))
    return static_cast<int>(error);
  return static_cast<int>(DeleteFolderTreeBelow(folder, name));
}

StepResult InstallRuntimeComponents(InstallContext& context) {
  context.SetCurrentText(LoadResourceString(kRuntimeTextId));
  const std::vector<std::wstring> packages = Split(kRedistributableList, L";");
  if (packages.empty()) return {};
  // The unpacking fills package folders made afresh, whatever was in their place before; the
  // way to them is held, so that the package starts from what was unpacked.
  HeldFolder unpack;
  if (DWORD error =
          HeldFolder::Open(NormalizePath(TempFolder()), FolderCreation::OpenExisting, &unpack))
    return StepResult::FromWindowsError(error);
  std::vector<HeldFolder> packageFolders(packages.size());
  {
    DestinationFolder destination(unpack);
    for (size_t i = 0; i < packages.size(); ++i) {
      (void)DeleteFolderTreeBelow(unpack, packages[i]);
      if (DWORD error = MakePackageFolder(unpack, packages[i], &packageFolders[i]))
        return StepResult::FromWindowsError(error);
      destination.MapFolder(packages[i], packageFolders[i]);
    }
    // Neither reported nor logged: the package folder is deleted right after the package has run.
    if (const StepResult result =
            context.ExtractUnrecordedZipResource(kRedistributableResource, destination);
        result.Failed())
      return result;
  }
  // The unpacking leaves its last member's name behind; while the package runs, and when it
  // cannot start, the progress page must name the step itself.
  context.SetCurrentText(LoadResourceString(kRuntimeTextId));

  for (HeldFolder& packageFolder : packageFolders) {
    std::wstring commandLine = Quoted(packageFolder.PathOf(kPackageProgram)) + kQuietSwitch;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
      return StepResult::FromWindowsError(GetLastError());
    UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);
    // Whatever the package decides (done, restart needed, newer version present) is its own
    // business: its exit code is not read.
    while (WaitForPackage(process.get(), kWaitSlice) == WAIT_TIMEOUT) {
      context.AdvanceProgress();
      context.Raise(ProgressEvent::Tick);
    }
    process.reset();
    thread.reset();
    // Only the folder this step made goes again.
    const std::wstring made = PathParts(packageFolder.Path()).Last();
    packageFolder.Release();
    (void)DeleteFolderTreeBelow(unpack, made);
  }
  return {};
}
