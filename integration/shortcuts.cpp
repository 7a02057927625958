#include "integration/shortcuts.h"

#include <windows.h>
// After windows.h, which they build on.
#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <iterator>

#include "engine/install_context.h"
#include "engine/install_job.h"
#include "engine/install_model.h"
#include "engine/journal.h"
#include "integration/file_associations.h"
#include "platform/file_system.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/registry.h"
#include "platform/shell_link_file.h"
#include "platform/system_calls.h"
#include "platform/text.h"
#include "platform/unique_handles.h"

namespace lumivane {

namespace {

const wchar_t kRecordName[] = L"shortcuts";
const wchar_t kLinkExtension[] = L".lnk";

struct ShortcutKind {
  InfoKey choiceKey;
  std::function<std::wstring()> ShortcutPlaces::*folder;
  const std::wstring* ownFolder;  // made below the looked-up folder to hold the link, if any
  const wchar_t* recordSuffix;
};

// In the order the shortcuts are made.
const ShortcutKind kShortcutKinds[] = {
    {InfoKey::DesktopShortcut, &ShortcutPlaces::desktopFolder, nullptr, L" | desktop"},
    {InfoKey::StartMenuShortcut, &ShortcutPlaces::programsFolder, &kPublisherFolder,
     L" | start_menu"},
    {InfoKey::QuickLaunchShortcut, &ShortcutPlaces::quickLaunchFolder, nullptr, L" | quick_launch"},
};

std::wstring RecordKey(const std::wstring& recordParentKey) {
  return recordParentKey + L"\\" + kRecordName;
}

// Saves one link to |product|'s executable as |linkName| of |folder| through the shared
// shell-link object, into a file the held layer makes for it (see shell_link_file.h).
void SaveLink(IShellLinkW* link, const HeldFolder& folder, const std::wstring& product,
              const std::wstring& linkName) {
  (void)sys::SetShellLinkDescription(link, product.c_str());
  (void)sys::SetShellLinkPath(link, ProductExecutablePath(product).c_str());
  (void)SaveLinkFile(link, folder, linkName);
}

// The held folder that |kind|'s links go into: the looked-up folder, or the folder of the kind's
// own below it (made when missing). Not held when there is none.
HeldFolder LinkFolder(const ShortcutKind& kind, const std::wstring& lookedUp) {
  HeldFolder folder;
  if (HeldFolder::Open(lookedUp, FolderCreation::OpenExisting, &folder) || !kind.ownFolder)
    return folder;
  HeldFolder own;
  (void)folder.OpenFolder(*kind.ownFolder, FolderCreation::CreateMissing, &own);
  return own;
}

// Notes in |journal| what undoes saving the link |linkName| into |folder|: an earlier link there
// is moved aside, or the new file is noted as made. Returns 0 or the Windows error.
DWORD PrepareLinkPlace(RunJournal& journal, const HeldFolder& folder,
                       const std::wstring& linkName) {
  DWORD attributes = 0;
  if (folder.Attributes(linkName, &attributes) == 0) return journal.MoveAside(folder, linkName);
  return journal.WillCreateFile(folder.PathOf(linkName));
}

}  // namespace

std::vector<std::wstring> ProductList() { return Split(kApplicationList, L";"); }

ShortcutPlaces InstallerShortcutPlaces() {
  return {[] { return SpecialFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY); },
          [] { return SpecialFolderPath(CSIDL_COMMON_PROGRAMS); }, QuickLaunchFolder,
          Product().installationKey};
}

DWORD CreateShortcuts(const InfoByKey& choices, const ShortcutPlaces& places, RunJournal* journal) {
  bool chosen[std::size(kShortcutKinds)] = {};
  bool anyChosen = false;
  for (size_t i = 0; i < std::size(kShortcutKinds); ++i) {
    chosen[i] = IsTrueInfo(choices.GetInfo(kShortcutKinds[i].choiceKey));
    anyChosen = anyChosen || chosen[i];
  }
  // An installation without shortcuts keeps the record of the shortcuts an earlier one made.
  if (!anyChosen) return 0;

  ComPtr<IShellLinkW> link;
  if (FAILED(sys::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   link.put_void())))
    return 0;

  const std::wstring recordKey = RecordKey(places.recordParentKey);
  if (journal) {
    if (DWORD error =
            journal->RecordRegistryTree(HKEY_CURRENT_USER, recordKey, RegistryView::Default))
      return error;
  }
  DWORD journalError = 0;
  (void)DeleteTree(HKEY_CURRENT_USER, places.recordParentKey, kRecordName, RegistryView::Default);
  for (const std::wstring& product : ProductList()) {
    for (size_t i = 0; i < std::size(kShortcutKinds); ++i) {
      const ShortcutKind& kind = kShortcutKinds[i];
      if (!chosen[i]) continue;
      const std::wstring lookedUp = (places.*kind.folder)();
      if (lookedUp.empty()) continue;
      PathParts folderPath(lookedUp);
      if (kind.ownFolder) folderPath.Append(*kind.ownFolder);
      const std::wstring linkName = product + kLinkExtension;
      const std::wstring linkPath = PathParts(folderPath).Append(linkName).Join();
      if (journal && kind.ownFolder && !PathExists(folderPath.Join())) {
        if (DWORD error = journal->WillCreateFolder(folderPath.Join())) {
          if (!journalError) journalError = error;
          continue;
        }
      }
      // The user's Quick Launch folder is the user's to change: the link goes only into a file
      // made there just now, reached without following a link.
      const HeldFolder folder = LinkFolder(kind, lookedUp);
      if (folder.IsHeld() && journal) {
        if (DWORD error = PrepareLinkPlace(*journal, folder, linkName)) {
          if (!journalError) journalError = error;
          continue;
        }
      }
      if (folder.IsHeld()) SaveLink(link.get(), folder, product, linkName);
      // Recorded even when the save failed: deleting a file that was never made is harmless.
      (void)WriteString(HKEY_CURRENT_USER, recordKey, product + kind.recordSuffix, linkPath,
                        RegistryView::Default);
    }
  }
  return journalError;
}

StepResult CreateShortcuts(InstallContext& context) {
  if (!context.Model()) return {};
  const DWORD error =
      CreateShortcuts(*context.Model(), InstallerShortcutPlaces(), context.Journal());
  if (error) context.ReportItemError(Product().product, InstallJob::SystemErrorText(error));
  return {};
}

void RemoveShortcuts() { RemoveShortcuts(InstallerShortcutPlaces()); }

bool IsShortcutToRemove(const std::wstring& linkPath, const ShortcutPlaces& places) {
  const PathParts link(linkPath);
  if (link.Count() == 0) return false;
  for (const std::wstring& name : link.Components())
    if (name == L"." || name == L"..") return false;
  // Only a link file that the step itself makes: its folder, its product's name.
  for (const ShortcutKind& kind : kShortcutKinds) {
    PathParts place((places.*kind.folder)());
    if (place.Count() == 0) continue;
    if (kind.ownFolder) place.Append(*kind.ownFolder);
    for (const std::wstring& product : ProductList()) {
      const std::wstring made = PathParts(place).Append(product + kLinkExtension).Join();
      if (CompareStringOrdinal(link.Join().c_str(), -1, made.c_str(), -1, TRUE) == CSTR_EQUAL)
        return true;
    }
  }
  return false;
}

void RemoveShortcuts(const ShortcutPlaces& places) {
  const std::wstring recordKey = RecordKey(places.recordParentKey);
  for (const std::wstring& name :
       EnumValueNames(HKEY_CURRENT_USER, recordKey, RegistryView::Default)) {
    const std::wstring linkPath =
        ReadString(HKEY_CURRENT_USER, recordKey, name, RegistryView::Default);
    // The record is the user's to change, the deletion is the uninstaller's: only a link file
    // where the step makes them goes, reached without following a link.
    if (!IsShortcutToRemove(linkPath, places)) continue;
    PathParts folderPath(linkPath);
    const std::wstring linkName = folderPath.Last();
    folderPath.RemoveLast();
    HeldFolder folder;
    if (HeldFolder::Open(folderPath.Join(), FolderCreation::OpenExisting, &folder) == 0)
      (void)folder.DeleteEntry(linkName);
  }
  (void)DeleteTree(HKEY_CURRENT_USER, places.recordParentKey, kRecordName, RegistryView::Default);
}

}  // namespace lumivane
