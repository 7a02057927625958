#include "ui/custom_install_view.h"

#include <shlobj.h>

#include "platform/resources.h"
#include "platform/system_calls.h"
#include "platform/system_facts.h"
#include "platform/unique_handles.h"
#include "resources/resource_ids.h"
#include "ui/button_text.h"

namespace lumivane {

namespace {

constexpr int kTemplateId = IDD_CUSTOM_INSTALL_PAGE;
constexpr UINT kDialogTitleId = IDS_CUSTOM_INSTALL_DIALOG_TITLE;
constexpr UINT kCheckBoxTextId = IDS_CUSTOM_INSTALL_BOX;
constexpr UINT kBrowseTextId = IDS_BROWSE;
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 24;
constexpr size_t kDisplayNameLength = 260;
constexpr size_t kFolderLength = 1024;

std::function<std::optional<std::wstring>(HWND)> folderDialogHook;

// The folder the user picks in the system's folder dialog; nothing when the dialog was cancelled
// or its choice has no file-system path.
std::optional<std::wstring> ChooseFolder(HWND owner) {
  if (folderDialogHook) return folderDialogHook(owner);
  wchar_t displayName[kDisplayNameLength] = L"";
  const std::wstring title = LoadResourceString(kDialogTitleId);
  BROWSEINFOW browse{};
  browse.hwndOwner = owner;
  browse.pszDisplayName = displayName;
  browse.lpszTitle = title.c_str();
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE | BIF_UAHINT;
  const UniqueCoTaskMemory chosen(SHBrowseForFolderW(&browse));
  if (!chosen) return std::nullopt;
  wchar_t folder[kFolderLength] = L"";
  if (!sys::SHGetPathFromIDListW(static_cast<PCIDLIST_ABSOLUTE>(chosen.get()), folder) ||
      !folder[0])
    return std::nullopt;
  return std::wstring(folder);
}

bool IsTicked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

}  // namespace

void SetFolderDialogForTesting(std::function<std::optional<std::wstring>(HWND owner)> choose) {
  folderDialogHook = std::move(choose);
}

CustomInstallView::CustomInstallView(HWND mainWindow, InstallModel& model) : model_(model) {
  CreatePage(mainWindow, kTemplateId);
  customHost_.SetIs64Bit(true);
}

int CustomInstallView::OnInitDialog() {
  browseButton_ = Item(kBrowseId);
  checkBox_ = Item(kCheckBoxId);
  folderLabel_ = Item(kFolderLabelId);
  SetWindowTextW(checkBox_, LoadResourceString(kCheckBoxTextId).c_str());
  SetWindowTextW(browseButton_, LoadResourceString(kBrowseTextId).c_str());
  SizeBrowseButton();
  AddAnchoredControl(kCheckBoxId, QuarnelGui::Anchor::TopBand(64, 7, 7));
  AddAnchoredControl(kFolderLabelId, QuarnelGui::Anchor::TopBand(94, 7, 132));
  AddAnchoredControl(kBrowseId, QuarnelGui::Anchor::TopRight(94, 20));
  if (!IsWow64()) {
    // The page is not reached on 32-bit Windows.
    EnableWindow(browseButton_, FALSE);
    EnableWindow(checkBox_, FALSE);
    EnableWindow(folderLabel_, FALSE);
    SetWindowTextW(folderLabel_, L"");
  }
  return 0;
}

void CustomInstallView::SizeBrowseButton() {
  // A translation longer than the button widens it leftwards, towards the folder.
  QuarnelGui::SizeButtonToText(browseButton_, Scaled(kButtonWidth), Scaled(kButtonHeight), Dpi());
}

void CustomInstallView::OnDpiChanged() { SizeBrowseButton(); }

int CustomInstallView::Show() {
  ShowWindow(GetHwnd(), SW_SHOW);
  const std::wstring folder = model_.RememberedPluginFolder(true);
  SetWindowTextW(folderLabel_, L"");
  if (!IsWow64()) return 0;
  EnableWindow(browseButton_, FALSE);
  SetWindowTextW(folderLabel_, folder.c_str());
  const bool remembered = !folder.empty();
  // Without a remembered folder the page starts unticked with no folder, so that what it shows
  // is what would be installed: a tick left from an earlier visit would otherwise bring back a
  // folder that the label no longer shows.
  SendMessageW(checkBox_, BM_SETCHECK, remembered ? BST_CHECKED : BST_UNCHECKED, 0);
  EnableWindow(folderLabel_, remembered);
  customHost_.SetPath(HostPathKind::PluginFolder, folder);
  if (!remembered) {
    model_.RemoveSelectedHost(&customHost_);
    return 0;
  }
  model_.AddSelectedHost(&customHost_);
  EnableWindow(browseButton_, TRUE);
  return 0;
}

int CustomInstallView::OnControlCommand(HWND, int id, int) {
  switch (id) {
    case kCheckBoxId: {
      const bool ticked = IsTicked(checkBox_);
      if (ticked)
        model_.AddSelectedHost(&customHost_);
      else
        model_.RemoveSelectedHost(&customHost_);
      EnableWindow(folderLabel_, ticked);
      EnableWindow(browseButton_, ticked);
      break;
    }
    case kBrowseId:
      Browse();
      break;
    default:
      break;
  }
  return 0;
}

void CustomInstallView::Browse() {
  const std::optional<std::wstring> folder = ChooseFolder(Parent());
  // A cancelled dialog leaves the folder, the label and the selection as they were.
  if (!folder) return;
  SetWindowTextW(folderLabel_, folder->c_str());
  customHost_.SetPath(HostPathKind::PluginFolder, *folder);
  model_.NotifyHostFoldersChanged();
}

}  // namespace lumivane
