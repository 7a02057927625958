#include "integration/shortcuts.h"

#include <windows.h>
// After windows.h, which they build on.
#include <knownfolders.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <iterator>

#include "engine/install_context.h"
#include "engine/install_model.h"
#include "integration/file_associations.h"
#include "platform/held_folder.h"
#include "platform/known_folders.h"
#include "platform/path_parts.h"
#include "platform/product_identity.h"
#include "platform/registry.h"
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

// Saves one link to |product|'s executable at |linkPath| through the shared shell-link object.
void SaveLink(IShellLinkW* link, IPersistFile* file, const std::wstring& product,
              const std::wstring& linkPath) {
  link->SetDescription(product.c_str());
  link->SetPath(ProductExecutablePath(product).c_str());
  file->Save(linkPath.c_str(), TRUE);
}

}  // namespace

std::vector<std::wstring> ProductList() { return Split(kApplicationList, L";"); }

ShortcutPlaces InstallerShortcutPlaces() {
  return {[] { return SpecialFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY); },
          [] { return SpecialFolderPath(CSIDL_COMMON_PROGRAMS); }, QuickLaunchFolder,
          Product().installationKey};
}

void CreateShortcuts(const InfoByKey& choices, const ShortcutPlaces& places) {
  bool chosen[std::size(kShortcutKinds)] = {};
  bool anyChosen = false;
  for (size_t i = 0; i < std::size(kShortcutKinds); ++i) {
    chosen[i] = IsTrueInfo(choices.GetInfo(kShortcutKinds[i].choiceKey));
    anyChosen = anyChosen || chosen[i];
  }
  // An installation without shortcuts keeps the record of the shortcuts an earlier one made.
  if (!anyChosen) return;

  ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              link.put_void())))
    return;

  const std::wstring recordKey = RecordKey(places.recordParentKey);
  (void)DeleteTree(HKEY_CURRENT_USER, places.recordParentKey, kRecordName, RegistryView::Default);
  for (const std::wstring& product : ProductList()) {
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.put_void()))) continue;
    for (size_t i = 0; i < std::size(kShortcutKinds); ++i) {
      const ShortcutKind& kind = kShortcutKinds[i];
      if (!chosen[i]) continue;
      std::wstring folder = (places.*kind.folder)();
      if (folder.empty()) continue;
      if (kind.ownFolder) {
        folder += L"\\" + *kind.ownFolder;
        CreateDirectoryW(folder.c_str(), nullptr);  // it may well exist already
      }
      const std::wstring linkPath = folder + L"\\" + product + kLinkExtension;
      SaveLink(link.get(), file.get(), product, linkPath);
      // Recorded even when the save failed: deleting a file that was never made is harmless.
      (void)WriteString(HKEY_CURRENT_USER, recordKey, product + kind.recordSuffix, linkPath,
                        RegistryView::Default);
    }
  }
}

StepResult CreateShortcuts(InstallContext& context) {
  if (context.Model()) CreateShortcuts(*context.Model(), InstallerShortcutPlaces());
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
