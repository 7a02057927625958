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
#include "engine/step_failures.h"
#include "integration/file_associations.h"
#include "platform/file_system.h"
#include "platform/first_failure.h"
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

// Makes the shared shell-link object a link to |product|'s executable. Returns 0 or the error.
DWORD DescribeLink(IShellLinkW* link, const std::wstring& product) {
  const std::wstring target = ProductExecutablePath(product);
  if (target.empty()) return ERROR_PATH_NOT_FOUND;
  if (const HRESULT result = sys::SetShellLinkDescription(link, product.c_str()); FAILED(result))
    return static_cast<DWORD>(result);
  if (const HRESULT result = sys::SetShellLinkPath(link, target.c_str()); FAILED(result))
    return static_cast<DWORD>(result);
  return 0;
}

// The held folder that |kind|'s links go into: the looked-up folder, or the folder of the kind's
// own below it (made when missing). Returns 0 or the error of reaching it.
DWORD LinkFolder(const ShortcutKind& kind, const std::wstring& lookedUp, HeldFolder* own) {
  HeldFolder folder;
  if (const DWORD error = HeldFolder::Open(lookedUp, FolderCreation::OpenExisting, &folder))
    return error;
  if (!kind.ownFolder) {
    *own = std::move(folder);
    return 0;
  }
  return folder.OpenFolder(*kind.ownFolder, FolderCreation::CreateMissing, own);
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

void CreateShortcuts(const InfoByKey& choices, const ShortcutPlaces& places, RunJournal* journal,
                     const ShortcutFailure& failed) {
  const auto note = [&failed](DWORD error, const std::wstring& item) {
    if (error && failed) failed(error, item);
    return error;
  };
  bool chosen[std::size(kShortcutKinds)] = {};
  bool anyChosen = false;
  for (size_t i = 0; i < std::size(kShortcutKinds); ++i) {
    chosen[i] = IsTrueInfo(choices.GetInfo(kShortcutKinds[i].choiceKey));
    anyChosen = anyChosen || chosen[i];
  }
  // An installation without shortcuts keeps the record of the shortcuts an earlier one made.
  if (!anyChosen) return;

  ComPtr<IShellLinkW> link;
  if (const HRESULT result = sys::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER,
                                                   IID_IShellLinkW, link.put_void());
      FAILED(result)) {
    // No link can be made: the failure is the shell link class's, named by its registration.
    (void)note(static_cast<DWORD>(result),
               L"HKEY_CLASSES_ROOT\\CLSID\\{00021401-0000-0000-C000-000000000046}");
    return;
  }

  const std::wstring recordKey = RecordKey(places.recordParentKey);
  if (journal &&
      note(journal->RecordRegistryTree(HKEY_CURRENT_USER, recordKey, RegistryView::Default),
           L"HKEY_CURRENT_USER\\" + recordKey))
    return;
  if (const LONG error =
          DeleteTree(HKEY_CURRENT_USER, places.recordParentKey, kRecordName, RegistryView::Default);
      error != ERROR_FILE_NOT_FOUND)
    (void)note(static_cast<DWORD>(error), L"HKEY_CURRENT_USER\\" + recordKey);
  for (const std::wstring& product : ProductList()) {
    // The product's links differ only in their place: the object is made a link to the product
    // before the first of them is saved, and again only after that failed (the shell looks the
    // target up each time).
    bool described = false;
    for (size_t i = 0; i < std::size(kShortcutKinds); ++i) {
      const ShortcutKind& kind = kShortcutKinds[i];
      if (!chosen[i]) continue;
      const std::wstring lookedUp = (places.*kind.folder)();
      // A chosen place the shell cannot name is a failure, not a choice of fewer shortcuts; only
      // Quick Launch may be missing from a system.
      if (lookedUp.empty() && kind.choiceKey == InfoKey::QuickLaunchShortcut) continue;
      if (lookedUp.empty()) {
        (void)note(ERROR_PATH_NOT_FOUND, L"HKEY_CURRENT_USER\\" + recordKey + L" \"" + product +
                                             kind.recordSuffix + L"\"");
        continue;
      }
      PathParts folderPath(lookedUp);
      if (kind.ownFolder) folderPath.Append(*kind.ownFolder);
      const std::wstring linkName = product + kLinkExtension;
      const std::wstring linkPath = PathParts(folderPath).Append(linkName).Join();
      if (journal && kind.ownFolder && !PathExists(folderPath.Join()) &&
          note(journal->WillCreateFolder(folderPath.Join()), folderPath.Join()))
        continue;
      // Recorded first, so that no link outlives the removal for want of its record; a record
      // of a link that could not be made does no harm: deleting it finds nothing.
      if (note(static_cast<DWORD>(WriteString(HKEY_CURRENT_USER, recordKey,
                                              product + kind.recordSuffix, linkPath,
                                              RegistryView::Default)),
               L"HKEY_CURRENT_USER\\" + recordKey + L" \"" + product + kind.recordSuffix + L"\""))
        continue;
      // The user's Quick Launch folder is the user's to change: the link goes only into a file
      // made there just now, reached without following a link.
      HeldFolder folder;
      if (note(LinkFolder(kind, lookedUp, &folder), folderPath.Join())) continue;
      if (journal && note(PrepareLinkPlace(*journal, folder, linkName), linkPath)) continue;
      DWORD error = described ? 0 : DescribeLink(link.get(), product);
      described = error == 0;
      // Into a file that the held layer makes for it (see shell_link_file.h).
      if (!error) error = SaveLinkFile(link.get(), folder, linkName);
      (void)note(error, linkPath);
    }
  }
}

StepResult CreateShortcuts(InstallContext& context) {
  StepFailures failures(context);
  if (context.Model())
    CreateShortcuts(
        *context.Model(), InstallerShortcutPlaces(), context.Journal(),
        [&failures](DWORD error, const std::wstring& item) { (void)failures.Note(error, item); });
  return failures.Result();
}

DWORD RemoveShortcuts() { return RemoveShortcuts(InstallerShortcutPlaces()); }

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

DWORD RemoveShortcuts(const ShortcutPlaces& lookedUpPlaces) {
  // Each place is looked up once: a look that failed only for the test of one link would leave
  // that link while its record went.
  const std::wstring desktop = lookedUpPlaces.desktopFolder();
  const std::wstring programs = lookedUpPlaces.programsFolder();
  const std::wstring quickLaunch = lookedUpPlaces.quickLaunchFolder();
  const ShortcutPlaces places{[&desktop] { return desktop; }, [&programs] { return programs; },
                              [&quickLaunch] { return quickLaunch; },
                              lookedUpPlaces.recordParentKey};
  const std::wstring recordKey = RecordKey(places.recordParentKey);
  FirstFailure failure;
  std::vector<std::wstring> names;
  failure.Keep(EnumValueNames(HKEY_CURRENT_USER, recordKey, RegistryView::Default, &names));
  for (const std::wstring& name : names) {
    // A link of a place the shell cannot name now cannot be told to be ours: the record stays.
    for (const ShortcutKind& kind : kShortcutKinds)
      if (EndsWith(name, kind.recordSuffix) && PathParts((places.*kind.folder)()).Count() == 0)
        failure.Keep(static_cast<DWORD>(ERROR_NOT_FOUND));
    std::wstring linkPath;
    if (failure.Keep(
            ReadString(HKEY_CURRENT_USER, recordKey, name, RegistryView::Default, &linkPath)))
      continue;
    // The record is the user's to change, the deletion is the uninstaller's: only a link file
    // where the step makes them goes, reached without following a link.
    if (!IsShortcutToRemove(linkPath, places)) continue;
    HeldFolder folder;
    std::wstring linkName;
    if (!failure.Keep(HeldFolder::OpenFolderOf(linkPath, &folder, &linkName)) && folder.IsHeld())
      failure.Keep(folder.DeleteEntry(linkName));
  }
  // The record goes only with every link it names, so that the next removal finds what is left.
  if (!failure.Error())
    failure.Keep(
        DeleteTree(HKEY_CURRENT_USER, places.recordParentKey, kRecordName, RegistryView::Default));
  return failure.Error();
}

}  // namespace lumivane
