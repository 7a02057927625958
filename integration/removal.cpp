#include "integration/removal.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "engine/installation_log.h"
#include "engine/server_paths.h"
#include "engine/zip_archive.h"
#include "integration/file_associations.h"
#include "integration/pending_file_operations.h"
#include "integration/shortcuts.h"
#include "integration/uninstall_entry.h"
#include "platform/file_system.h"
#include "platform/first_failure.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/system_calls.h"
#include "platform/text.h"
#include "platform/unique_handles.h"
#include "resources/resource_ids.h"
// Made by the build from the payload tree.
#include "payload_files.h"

namespace lumivane {

namespace {

constexpr UINT kQuestionTextId = IDS_UNINSTALL_QUESTION;
constexpr UINT kCompletedTextId = IDS_UNINSTALL_COMPLETED;
constexpr size_t kMessageCapacity = 1024;  // characters, the terminating zero included
const wchar_t kCaption[] = L"Uninstall";
const wchar_t kServerPathsRecord[] = L"ServerPaths";
const wchar_t kProgramFilesArchive[] = L"ZIP_FILE_PROGRAMFILES";

RemovalMessageBox& MessageBoxHook() {
  static RemovalMessageBox hook;
  return hook;
}

std::function<DWORD(InstallModel&)>& RemovalHook() {
  static std::function<DWORD(InstallModel&)> hook;
  return hook;
}

int ShowMessage(HWND owner, const std::wstring& text, UINT style) {
  if (const RemovalMessageBox& hook = MessageBoxHook()) return hook(owner, text, kCaption, style);
  return MessageBoxW(owner, text.c_str(), kCaption, style);
}

// Adds the folders from the file's own folder up to the nearest folder named after the maker to
// |folderSet|; a file with no such folder above it adds nothing, because its folders belong to
// someone else (a host application, for instance).
void CollectFoldersBelowMaker(const std::wstring& filePath, std::set<std::wstring>* folderSet) {
  PathParts folder(filePath);
  folder.RemoveLast();
  std::vector<std::wstring> candidates;
  // The drive counts as one component, so the walk never reaches the root of a drive.
  while (folder.Count() > 1) {
    candidates.push_back(folder.Join());
    if (folder.Last() == Product().company) {
      folderSet->insert(candidates.begin(), candidates.end());
      return;
    }
    folder.RemoveLast();
  }
}

// Deletes the files of the installation log, each reached without following a link (see
// held_folder.h) and a link in its place deleted as the link itself: the product's ProgramData
// folder, the Lightroom folders of the profiles and a host's plug-in folder outside Program Files
// are others' to change. Files of one folder follow each other in the log, so the folder stays
// held from one to the next.
class LoggedFileDeletion {
 public:
  // Returns 0, or the error that kept the file (a file or folder that is not there is gone).
  DWORD Delete(const std::wstring& path) {
    PathParts folderPath(path);
    const std::wstring name = folderPath.Last();
    folderPath.RemoveLast();
    const std::wstring folder = folderPath.Join();
    if (folder != heldPath_) {
      held_.Release();
      heldPath_ = folder;
      heldError_ = HeldFolder::Open(folder, FolderCreation::OpenExisting, &held_);
    }
    FirstFailure failure;
    if (!failure.Keep(heldError_) && held_.IsHeld()) failure.Keep(held_.DeleteEntry(name));
    return failure.Error();
  }

 private:
  std::wstring heldPath_;
  HeldFolder held_;
  DWORD heldError_ = 0;
};

// Removes |folder| when it is empty, reached as the logged files are. Returns 0, also for a folder
// that is not there or holds something else (the user's own files keep it), or the Windows error.
DWORD RemoveLoggedFolder(const std::wstring& folder) {
  PathParts parentPath(folder);
  const std::wstring name = parentPath.Last();
  parentPath.RemoveLast();
  HeldFolder parent;
  FirstFailure failure;
  // A folder whose parent is gone is gone too.
  if (const DWORD error =
          HeldFolder::Open(parentPath.Join(), FolderCreation::OpenExisting, &parent)) {
    failure.Keep(error);
    return failure.Error();
  }
  const DWORD error = parent.RemoveFolder(name);
  if (error != ERROR_DIR_NOT_EMPTY) failure.Keep(error);
  return failure.Error();
}

}  // namespace

DWORD Uninstall() {
  FirstFailure failure;
  failure.Keep(RemoveShortcuts());
  failure.Keep(RemoveServerPaths());
  failure.Keep(RemoveFileAssociations());
  failure.Keep(RemoveInstalledFiles());
  // Until everything else is gone, the entry and the uninstaller stay, so that the removal can be
  // started again from the list of installed programs.
  if (failure.Error()) return failure.Error();
  failure.Keep(RemoveUninstallEntry());
  // Windows runs the uninstaller from this very file, so it can only go at the next restart.
  // Once: an earlier removal's deletion of it is withdrawn first.
  const std::wstring uninstaller = UninstallerPath();
  if (uninstaller.empty()) return ERROR_PATH_NOT_FOUND;
  if (failure.Keep(static_cast<DWORD>(CancelPendingFileOperations(Product().product))))
    return failure.Error();
  if (!sys::MoveFileExW(uninstaller.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
    failure.Keep(GetLastError());
  return failure.Error();
}

DWORD RunRemovalCommand(HWND owner, InstallModel& model) {
  const std::wstring question = ReplacePlaceholder(LoadResourceString(kQuestionTextId),
                                                   Product().product, kMessageCapacity - 1);
  // Yes destroys the installation: the question defaults to No.
  if (ShowMessage(owner, question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
    return ERROR_CANCELLED;
  const DWORD result = RemoveInstallation(model);
  ShowMessage(owner, LoadResourceString(kCompletedTextId), MB_ICONINFORMATION | MB_OK);
  return result;
}

DWORD RemoveInstallation(InstallModel& model) {
  if (const auto& hook = RemovalHook()) return hook(model);
  // Checked first: the removal deletes the log. Without the Program Files folder there is no
  // telling where it is: that is a failure, not an installation without a log.
  const std::wstring logPath = InstallationLogPath();
  const DWORD logError = logPath.empty() ? ERROR_BAD_PATHNAME : InstallationLogError(logPath);
  const DWORD removed = Uninstall();
  if (removed || (logError && logError != ERROR_FILE_NOT_FOUND && logError != ERROR_PATH_NOT_FOUND))
    return ERROR_INSTALL_FAILURE;
  return logError ? static_cast<DWORD>(ERROR_FILE_NOT_FOUND) : 0;
}

DWORD InstallationLogError(const std::wstring& logPath) {
  if (logPath.empty()) return ERROR_FILE_NOT_FOUND;
  UniqueFileHandle file(sys::CreateFileW(logPath.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
  return file ? 0 : GetLastError();
}

std::vector<std::wstring> InstallerProductKeyNames() {
  std::vector<std::wstring> names;
  const auto programFiles = PayloadFiles().find(kProgramFilesArchive);
  if (programFiles == PayloadFiles().end()) return names;
  for (const std::wstring& file : programFiles->second) {
    ZipMember member;
    member.name = file;
    const std::optional<ServerPathRecord> record = ServerPathRecordFor(member, L"");
    if (record && std::find(names.begin(), names.end(), record->application) == names.end())
      names.push_back(record->application);
  }
  return names;
}

DWORD RemoveServerPaths() {
  return RemoveServerPaths(Product().installationKey, L"Software\\" + Product().company,
                           InstallerProductKeyNames());
}

DWORD RemoveServerPaths(const std::wstring& recordParentKey, const std::wstring& productKeysParent,
                        const std::vector<std::wstring>& productKeyNames) {
  const std::wstring recordKey = recordParentKey + L"\\" + kServerPathsRecord;
  FirstFailure failure;
  std::vector<std::wstring> names;
  failure.Keep(EnumValueNames(HKEY_CURRENT_USER, recordKey, RegistryView::Default, &names));
  for (const std::wstring& name : names) {
    // The record is the user's to change, the key the machine's: only a name that the installer
    // writes takes its key along (the unnamed value, for one, would name the whole maker's key).
    if (std::find(productKeyNames.begin(), productKeyNames.end(), name) == productKeyNames.end())
      continue;
    failure.Keep(DeleteTree(HKEY_LOCAL_MACHINE, productKeysParent, name, RegistryView::Bits64));
  }
  // The record goes only with every key it names, so that the next removal finds what is left.
  if (!failure.Error())
    failure.Keep(
        DeleteTree(HKEY_CURRENT_USER, recordParentKey, kServerPathsRecord, RegistryView::Default));
  return failure.Error();
}

DWORD RemoveInstalledFiles() { return RemoveInstalledFiles(InstallationLogPath()); }

DWORD RemoveInstalledFiles(const std::wstring& logPath) {
  // Without the Program Files folder there is no telling where the log is.
  if (logPath.empty()) return ERROR_BAD_PATHNAME;
  FirstFailure failure;
  std::vector<std::wstring> logged;
  if (failure.Keep(ReadInstallationLog(logPath, &logged))) return failure.Error();
  std::set<std::wstring> folderSet;
  {
    LoggedFileDeletion deletion;
    const std::wstring uninstaller = UninstallerPath();
    for (const std::wstring& path : logged) {
      // The uninstaller may be the program running this removal: then it goes at the next
      // restart, and failing to delete it now is no failure.
      const bool isUninstaller =
          CompareStringOrdinal(path.c_str(), -1, uninstaller.c_str(), -1, TRUE) == CSTR_EQUAL;
      const DWORD error = deletion.Delete(path);
      if (!isUninstaller) failure.Keep(error);
      CollectFoldersBelowMaker(path, &folderSet);
    }
  }
  // Longest first: a folder goes before the folders that hold it, so emptied trees disappear.
  std::vector<std::wstring> folders(folderSet.begin(), folderSet.end());
  std::stable_sort(
      folders.begin(), folders.end(),
      [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
  for (const std::wstring& folder : folders) failure.Keep(RemoveLoggedFolder(folder));
  // After a failure the log stays as it is, so that the next removal finds every file and folder
  // that is left; what this one removed, that one finds gone.
  if (!failure.Error() && !sys::DeleteFileW(logPath.c_str())) failure.Keep(GetLastError());
  return failure.Error();
}

void SetRemovalMessageBoxForTesting(RemovalMessageBox messageBox) {
  MessageBoxHook() = std::move(messageBox);
}

void SetRemovalForTesting(std::function<DWORD(InstallModel&)> removal) {
  RemovalHook() = std::move(removal);
}

}  // namespace lumivane
