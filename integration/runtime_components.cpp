#include "integration/runtime_components.h"

#include <functional>
#include <memory>
#include <vector>

#include "engine/install_context.h"
#include "engine/journal.h"
#include "engine/step_failures.h"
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

// Names |path| for deletion at the next restart. Returns 0 or the Windows error.
[[nodiscard]] DWORD ScheduleDeletionAtRestart(const std::wstring& path) {
  return sys::MoveFileExW(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ? 0 : GetLastError();
}

// What stays of |path| after the deletion failed with |error|: named for the restart. Returns
// |error|, or the scheduling's error when that failed too and the entry stays for good.
DWORD LeaveForRestart(const std::wstring& path, DWORD error) {
  const DWORD scheduled = ScheduleDeletionAtRestart(path);
  return scheduled ? scheduled : error;
}

std::vector<std::wstring>& RunFolderParentsOverride() {
  static std::vector<std::wstring> parents;
  return parents;
}

// Makes this run's own folder, new and protected, in the first of |parents| that lies on a local
// volume and takes it, told to |recorder| (when given) first. Returns 0 or the Windows error met
// at the first of them, with that folder in |tried|.
DWORD CreateRunFolderIn(const std::vector<std::wstring>& parents, IChangeRecorder* recorder,
                        HeldFolder* parent, HeldFolder* runFolder, std::wstring* tried) {
  DWORD first = ERROR_PATH_NOT_FOUND;
  for (size_t i = 0; i < parents.size(); ++i) {
    HeldFolder held;
    DWORD error = HeldFolder::Open(parents[i], FolderCreation::OpenExisting, &held);
    // What runs elevated comes from a disk of this machine, not from a server that could hand
    // back another program when it is started.
    if (!error && !held.IsOnLocalVolume()) error = ERROR_NOT_SUPPORTED;
    if (!error)
      error = CreateProtectedFolder(held, Product().product + L" Setup", runFolder,
                                    FolderUse::DeletedWhenDone, recorder);
    if (!error) {
      *parent = std::move(held);
      return 0;
    }
    if (i == 0) {
      first = error;
      *tried = parents[i];
    }
  }
  return first;
}

// Makes this run's own folder in a folder of the machine, never in one that the user's
// environment names: the machine's temporary folders, else ProgramData's maker folder once it is
// the installer's. As CreateRunFolderIn; the maker's folder made, or an entry moved out of
// its way, is told to |recorder| first like the run folder.
DWORD CreateRunFolder(IChangeRecorder* recorder, HeldFolder* parent, HeldFolder* runFolder,
                      std::wstring* tried) {
  if (!RunFolderParentsOverride().empty())
    return CreateRunFolderIn(RunFolderParentsOverride(), recorder, parent, runFolder, tried);
  const std::vector<std::wstring> machineFolders = MachineTempFolders();
  const DWORD error = CreateRunFolderIn(machineFolders, recorder, parent, runFolder, tried);
  if (!error) return 0;
  HeldFolder maker;
  std::wstring triedThere;
  if (OpenInstallerOwnedFolder(CommonAppData(), {Product().company}, &maker, nullptr, recorder) ||
      CreateRunFolderIn({maker.Path()}, recorder, parent, runFolder, &triedThere)) {
    if (tried->empty()) *tried = machineFolders.empty() ? maker.Path() : machineFolders[0];
    return error;
  }
  return 0;
}

// Deletes what is in the held folder |folder| through it, folders below it held in turn. Each
// entry that stays goes to |leftover| with the error; with |forRestart| it is named for the next
// restart as well, by its path, which lies in the protected run folder and cannot lead elsewhere.
// Returns 0 or the Windows error of the first entry that stayed.
DWORD DeleteContents(const HeldFolder& folder, bool forRestart,
                     const std::function<void(const std::wstring&, DWORD)>& leftover) {
  std::vector<HeldEntry> entries;
  if (DWORD error = folder.List(&entries)) {
    leftover(folder.Path(), error);
    return error;
  }
  DWORD result = 0;
  for (const HeldEntry& entry : entries) {
    const LeftoverKind kind = KindOfLeftover(entry);
    if (kind == LeftoverKind::Skipped) continue;
    DWORD error = 0;
    bool toldBelow = false;
    if (kind == LeftoverKind::Folder) {
      {
        HeldFolder below;
        error = folder.OpenFolder(entry.name, FolderCreation::OpenExisting, &below);
        if (!error) {
          error = DeleteContents(below, forRestart, leftover);
          toldBelow = error != 0;
        }
      }
      // Let go of the folder before it is removed.
      const DWORD removed = folder.RemoveFolder(entry.name);
      if (!error) error = removed;
    } else {
      error = folder.DeleteEntry(entry.name);
    }
    if (!error) continue;
    const std::wstring path = folder.PathOf(entry.name);
    if (forRestart) error = LeaveForRestart(path, error);
    // A folder that keeps something has told of what it keeps.
    if (!toldBelow) leftover(path, error);
    if (!result) result = error;
  }
  return result;
}

// The program of |package| in |runFolder|.
std::wstring PackageProgram(const HeldFolder& runFolder, const std::wstring& package) {
  return PathParts(runFolder.Path()).Append(package).Append(kPackageProgram).Join();
}

// Unpacks the packages into |runFolder|. Returns the failure; a member that cannot be written is
// reported with its file, an archive that is missing or does not open by the step's name.
StepResult UnpackPackages(InstallContext& context, const HeldFolder& runFolder) {
  // Neither logged nor shown: the folder is deleted right after the packages have run. What the
  // unpacking makes is noted in the run's journal, so that a run taken back, or the next start
  // after a run that was killed, takes it away.
  DestinationFolder destination(runFolder);
  destination.SetChangeRecorder(context.Journal());
  const StepResult result =
      context.ExtractUnrecordedZipResource(kRedistributableResource, destination);
  // The unpacking leaves its last member's name behind; the progress page names the step itself.
  context.SetCurrentText(LoadResourceString(kRuntimeTextId));
  return result;
}

// Starts |program| with " /q" into |process|. Returns the failure, reported with the program.
StepResult StartPackage(InstallContext& context, const std::wstring& program,
                        UniqueHandle* process) {
  std::wstring commandLine = Quoted(program) + kQuietSwitch;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!sys::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                           nullptr, &startup, &started)) {
    StepFailures failures(context);
    return StepResult::FromWindowsError(failures.Note(GetLastError(), program));
  }
  process->reset(started.hProcess);
  UniqueHandle thread(started.hThread);
  return {};
}

// Waits until |process|, the package |program|, has ended, raising Tick after each slice it goes
// on running; meanwhile the progress page names the step, and afterwards the item it named before.
// Whatever the package decides (done, restart needed, newer version present) is its own business:
// its exit code is not read. A wait that fails is no package that has ended: before its files go
// it is waited for once more. Returns the failure of the wait, reported with the program.
StepResult WaitForPackageEnd(InstallContext& context, HANDLE process, const std::wstring& program) {
  const std::wstring shown = context.CurrentText();
  DWORD waitError = 0;
  for (;;) {
    const DWORD waited = WaitForPackage(process, kWaitSlice);
    if (waited == WAIT_TIMEOUT) {
      context.SetCurrentText(LoadResourceString(kRuntimeTextId));
      context.AdvanceProgress();
      context.Raise(ProgressEvent::Tick);
      continue;
    }
    if (waited != WAIT_FAILED || waitError) break;
    waitError = GetLastError();
  }
  context.SetCurrentText(shown);
  if (!waitError) return {};
  StepFailures failures(context);
  return StepResult::FromWindowsError(failures.Note(waitError, program));
}

// Deletes what |runFolder| holds, and the folder with its last handle, through the handles held
// for them. Each entry that stays is reported; with a journal the run's rollback, or the next
// start, takes it away, without one it is named for the next restart. Returns the first failure.
StepResult RemoveRunFolder(InstallContext& context, const HeldFolder& runFolder) {
  StepFailures failures(context);
  const bool forRestart = context.Journal() == nullptr;
  const DWORD kept =
      DeleteContents(runFolder, forRestart,
                     [&](const std::wstring& path, DWORD why) { (void)failures.Note(why, path); });
  // The folder itself is told of only when it is all that stays.
  if (!kept) {
    if (DWORD error = runFolder.DeleteWhenReleased()) {
      if (forRestart) error = LeaveForRestart(runFolder.Path(), error);
      (void)failures.Note(error, runFolder.Path());
    }
  } else if (forRestart) {
    (void)failures.Note(ScheduleDeletionAtRestart(runFolder.Path()), runFolder.Path());
  }
  return failures.Result();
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
      DWORD error = kind == LeftoverKind::Folder ? DeleteFolderTreeBelow(folder, entry.name)
                                                 : folder.DeleteEntry(entry.name);
      if (!error) continue;
      if (kind != LeftoverKind::Folder) error = LeaveForRestart(folder.PathOf(entry.name), error);
      if (!result) result = error;
    }
  }
  // Let go of the folder before it is removed.
  if (!result) result = parent.RemoveFolder(name);
  if (result) result = LeaveForRestart(parent.PathOf(name), result);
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
  struct PackageRun {
    HeldFolder parent;
    HeldFolder folder;
    UniqueHandle process;
  };
  auto run = std::make_shared<PackageRun>();
  std::wstring tried;
  if (const DWORD error = CreateRunFolder(context.Journal(), &run->parent, &run->folder, &tried)) {
    StepFailures failures(context);
    return StepResult::FromWindowsError(failures.Note(error, tried));
  }
  StepResult started = UnpackPackages(context, run->folder);
  if (!started.Failed())
    started = StartPackage(context, PackageProgram(run->folder, packages[0]), &run->process);
  if (started.Failed()) {
    // Only the folder this run made goes again, whatever became of the packages.
    (void)RemoveRunFolder(context, run->folder);
    return started;
  }
  // Microsoft's installer works while the steps after this one go on; the job waits for it, and
  // for the packages after it one by one, at the end of its steps. Then the folder goes.
  context.FinishAfterTheSteps([run, packages](InstallContext& context) {
    StepResult ran =
        WaitForPackageEnd(context, run->process.get(), PackageProgram(run->folder, packages[0]));
    for (size_t i = 1; i < packages.size() && !ran.Failed(); ++i) {
      const std::wstring program = PackageProgram(run->folder, packages[i]);
      ran = StartPackage(context, program, &run->process);
      if (!ran.Failed()) ran = WaitForPackageEnd(context, run->process.get(), program);
    }
    run->process.reset();
    const StepResult removed = RemoveRunFolder(context, run->folder);
    return ran.Failed() ? ran : removed;
  });
  return {};
}

}  // namespace lumivane
