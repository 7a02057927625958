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
#include "integration/shortcuts.h"
#include "integration/uninstall_entry.h"
#include "platform/file_system.h"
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
  void Delete(const std::wstring& path) {
    PathParts folderPath(path);
    const std::wstring name = folderPath.Last();
    folderPath.RemoveLast();
    const std::wstring folder = folderPath.Join();
    if (folder != heldPath_) {
      held_.Release();
      heldPath_ = folder;
      (void)HeldFolder::Open(folder, FolderCreation::OpenExisting, &held_);
    }
    if (held_.IsHeld()) (void)held_.DeleteEntry(name);
  }

 private:
  std::wstring heldPath_;
  HeldFolder held_;
};

// Removes |folder| when it is empty, reached as the logged files are.
void RemoveLoggedFolder(const std::wstring& folder) {
  PathParts parentPath(folder);
  const std::wstring name = parentPath.Last();
  parentPath.RemoveLast();
  HeldFolder parent;
  if (HeldFolder::Open(parentPath.Join(), FolderCreation::OpenExisting, &parent) == 0)
    (void)parent.RemoveFolder(name);
}

}  // namespace

void Uninstall() {
  RemoveShortcuts();
  RemoveServerPaths();
  RemoveFileAssociations();
  RemoveInstalledFiles();
  RemoveUninstallEntry();
  // Windows runs the uninstaller from this very file, so it can only go at the next restart.
  const std::wstring uninstaller = UninstallerPath();
  if (!uninstaller.empty())
    sys::MoveFileExW(uninstaller.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT);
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
  // Checked first: the removal deletes the log.
  const DWORD logError = InstallationLogError(InstallationLogPath());
  Uninstall();
  return logError;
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

void RemoveServerPaths() {
  RemoveServerPaths(Product().installationKey, L"Software\\" + Product().company,
                    InstallerProductKeyNames());
}

void RemoveServerPaths(const std::wstring& recordParentKey, const std::wstring& productKeysParent,
                       const std::vector<std::wstring>& productKeyNames) {
  const std::wstring recordKey = recordParentKey + L"\\" + kServerPathsRecord;
  for (const std::wstring& name :
       EnumValueNames(HKEY_CURRENT_USER, recordKey, RegistryView::Default)) {
    // The record is the user's to change, the key the machine's: only a name that the installer
    // writes takes its key along (the unnamed value, for one, would name the whole maker's key).
    if (std::find(productKeyNames.begin(), productKeyNames.end(), name) == productKeyNames.end())
      continue;
    (void)DeleteTree(HKEY_LOCAL_MACHINE, productKeysParent, name, RegistryView::Bits64);
  }
  DeleteTree(HKEY_CURRENT_USER, recordParentKey, kServerPathsRecord, RegistryView::Default);
}

void RemoveInstalledFiles() { RemoveInstalledFiles(InstallationLogPath()); }

void RemoveInstalledFiles(const std::wstring& logPath) {
  if (logPath.empty()) return;
  std::set<std::wstring> folderSet;
  {
    LoggedFileDeletion deletion;
    for (const std::wstring& path : ReadInstallationLog(logPath)) {
      deletion.Delete(path);
      CollectFoldersBelowMaker(path, &folderSet);
    }
  }
  // Longest first: a folder goes before the folders that hold it, so emptied trees disappear.
  std::vector<std::wstring> folders(folderSet.begin(), folderSet.end());
  std::stable_sort(
      folders.begin(), folders.end(),
      [](const std::wstring& a, const std::wstring& b) { return a.size() > b.size(); });
  for (const std::wstring& folder : folders) RemoveLoggedFolder(folder);
  sys::DeleteFileW(logPath.c_str());
}

void SetRemovalMessageBoxForTesting(RemovalMessageBox messageBox) {
  MessageBoxHook() = std::move(messageBox);
}

void SetRemovalForTesting(std::function<DWORD(InstallModel&)> removal) {
  RemovalHook() = std::move(removal);
}

}  // namespace lumivane
