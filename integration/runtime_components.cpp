#include "integration/runtime_components.h"

#include <vector>

#include "engine/install_context.h"
#include "platform/destination_folder.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/protected_folder.h"
#include "platform/resources.h"
#include "platform/system_calls.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "resources/resource_ids.h"

namespace lumivane {

namespace {

constexpr UINT kRuntimeTextId = IDS_RUNTIME_64BIT;
// The packages of the payload archive, each a folder holding Microsoft's installer.
const wchar_t kRedistributableList[] = L"vs2017";
const wchar_t kRedistributableResource[] = L"ZIP_FILE_REDIST";
const wchar_t kPackageProgram[] = L"vcredist_x64.exe";
const wchar_t kQuietSwitch[] = L" /q";
// The progress bar moves one unit per slice while the package runs.
constexpr DWORD kWaitSlice = 125;

std::function<DWORD(HANDLE, DWORD)>& PackageWaitHook() {
  static std::function<DWORD(HANDLE, DWORD)> hook;
  return hook;
}

DWORD WaitForPackage(HANDLE process, DWORD milliseconds) {
  if (const auto& hook = PackageWaitHook()) return hook(process, milliseconds);
  return sys::WaitForSingleObject(process, milliseconds);
}

void ScheduleDeletionAtRestart(const std::wstring& path) {
  sys::MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
}

std::vector<std::wstring>& RunFolderParentsOverride() {
  static std::vector<std::wstring> parents;
  return parents;
}

// Makes this run's own folder, new and protected, in the first of |parents| that lies on a local
// volume and takes it. Returns 0 or the Windows error met at the first of them.
DWORD CreateRunFolderIn(const std::vector<std::wstring>& parents, HeldFolder* parent,
                        HeldFolder* runFolder) {
  DWORD first = ERROR_PATH_NOT_FOUND;
  for (size_t i = 0; i < parents.size(); ++i) {
    HeldFolder held;
    DWORD error = HeldFolder::Open(parents[i], FolderCreation::OpenExisting, &held);
    // What runs elevated comes from a disk of this machine, not from a server that could hand
    // back another program when it is started.
    if (!error && !held.IsOnLocalVolume()) error = ERROR_NOT_SUPPORTED;
    if (!error)
      error = CreateProtectedFolder(held, Product().product + L" Setup", runFolder,
                                    FolderUse::DeletedWhenDone);
    if (!error) {
      *parent = std::move(held);
      return 0;
    }
    if (i == 0) first = error;
  }
  return first;
}

// Makes this run's own folder in a folder of the machine, never in one that the user's
// environment names: the machine's temporary folders, else ProgramData's maker folder once it is
// the installer's.
DWORD CreateRunFolder(HeldFolder* parent, HeldFolder* runFolder) {
  if (!RunFolderParentsOverride().empty())
    return CreateRunFolderIn(RunFolderParentsOverride(), parent, runFolder);
  const DWORD error = CreateRunFolderIn(MachineTempFolders(), parent, runFolder);
  if (!error) return 0;
  HeldFolder maker;
  if (OpenInstallerOwnedFolder(CommonAppData(), {Product().company}, &maker) ||
      CreateRunFolderIn({maker.Path()}, parent, runFolder))
    return error;
  return 0;
}

// Deletes what is in the held folder |folder| through it, folders below it held in turn. What
// stays is scheduled for deletion at the next restart by its path, which lies in the protected
// run folder and cannot lead elsewhere. Returns 0 or the Windows error of the first entry that
// stayed.
DWORD DeleteContents(const HeldFolder& folder) {
  std::vector<HeldEntry> entries;
  if (DWORD error = folder.List(&entries)) return error;
  DWORD result = 0;
  for (const HeldEntry& entry : entries) {
    const LeftoverKind kind = KindOfLeftover(entry);
    if (kind == LeftoverKind::Skipped) continue;
    DWORD error = 0;
    if (kind == LeftoverKind::Folder) {
      {
        HeldFolder below;
        error = folder.OpenFolder(entry.name, FolderCreation::OpenExisting, &below);
        if (!error) error = DeleteContents(below);
      }
      // Let go of the folder before it is removed.
      const DWORD removed = folder.RemoveFolder(entry.name);
      if (!error) error = removed;
    } else {
      error = folder.DeleteEntry(entry.name);
    }
    if (!error) continue;
    ScheduleDeletionAtRestart(folder.PathOf(entry.name));
    if (!result) result = error;
  }
  return result;
}

}  // namespace

void SetRunFolderParentsForTesting(std::vector<std::wstring> parents) {
  RunFolderParentsOverride() = std::move(parents);
}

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
        sys::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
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
  // The packages are unpacked into a folder of this run's own, made new in a temporary folder of
  // the machine on a local volume and changeable by the administrators and the system only:
  // nothing that an earlier run or another program left there is cleared, reused or left for the
  // next restart, and the package starts from what was unpacked.
  HeldFolder parent;
  HeldFolder runFolder;
  if (DWORD error = CreateRunFolder(&parent, &runFolder))
    return StepResult::FromWindowsError(error);
  {
    // Neither reported nor logged: the folder is deleted right after the packages have run.
    DestinationFolder destination(runFolder);
    if (const StepResult result =
            context.ExtractUnrecordedZipResource(kRedistributableResource, destination);
        result.Failed())
      return result;
  }
  // The unpacking leaves its last member's name behind; while the package runs, and when it
  // cannot start, the progress page must name the step itself.
  context.SetCurrentText(LoadResourceString(kRuntimeTextId));

  for (const std::wstring& package : packages) {
    std::wstring commandLine =
        Quoted(PathParts(runFolder.Path()).Append(package).Append(kPackageProgram).Join()) +
        kQuietSwitch;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!sys::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &startup, &started))
      return StepResult::FromWindowsError(GetLastError());
    UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);
    // Whatever the package decides (done, restart needed, newer version present) is its own
    // business: its exit code is not read.
    while (WaitForPackage(process.get(), kWaitSlice) == WAIT_TIMEOUT) {
      context.AdvanceProgress();
      context.Raise(ProgressEvent::Tick);
    }
  }
  // Only the folder this run made goes again, through the handles held for it and its entries:
  // what resists waits for the restart inside it, and the folder itself goes with its last
  // handle, or at the restart when something stayed.
  if (DeleteContents(runFolder) || runFolder.DeleteWhenReleased())
    ScheduleDeletionAtRestart(runFolder.Path());
  return {};
}

}  // namespace lumivane
