/*
 * Drives the check boxes from one table that ties a control id to its text, model key and
 * position. OnInitDialog walks the table to make the boxes and show the model's values;
 * OnControlCommand looks the id up in it and writes the new state back at once, so the page holds
 * no copy of the choices.
 */
#include "ui/choose_shortcuts_view.h"

#include "platform/resources.h"
#include "resources/resource_ids.h"
#include "ui/windows_version.h"

namespace lumivane {

namespace {

constexpr int kTemplateId = IDD_EMPTY_PAGE;
constexpr int kBoxWidth = 80;
constexpr int kBoxHeight = 24;

struct ShortcutBox {
  int id;
  UINT textId;
  InfoKey modelKey;
  int top;
};

// Tops 40 apart with boxes 24 high leave 16 pixels between them. Quick Launch stands last, so
// leaving it out opens no hole in the column.
constexpr ShortcutBox kBoxes[] = {
    {ChooseShortcutsView::kDesktopId, IDS_DESKTOP_SHORTCUT, InfoKey::DesktopShortcut, 40},
    {ChooseShortcutsView::kStartMenuId, IDS_START_MENU_SHORTCUT, InfoKey::StartMenuShortcut, 80},
    {ChooseShortcutsView::kQuickLaunchId, IDS_QUICK_LAUNCH_SHORTCUT, InfoKey::QuickLaunchShortcut,
     120},
};

// Null for an id outside the table, which lets OnControlCommand ignore commands from other
// controls.
const ShortcutBox* BoxOf(int id) {
  for (const ShortcutBox& box : kBoxes)
    if (box.id == id) return &box;
  return nullptr;
}

}  // namespace

ChooseShortcutsView::ChooseShortcutsView(HWND mainWindow, InstallModel& model) : model_(model) {
  CreatePage(mainWindow, kTemplateId);
}

int ChooseShortcutsView::OnInitDialog() {
  const bool showQuickLaunch = !QuarnelGui::IsWindows7OrLater();
  for (const ShortcutBox& box : kBoxes) {
    if (box.id == kQuickLaunchId && !showQuickLaunch) continue;
    const HWND window = QuarnelGui::CreateChildWindow(
        L"BUTTON", box.id, GetHwnd(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0);
    UsePageFont(window);
    SetWindowTextW(window, LoadResourceString(box.textId).c_str());
    SendMessageW(window, BM_SETCHECK,
                 IsTrueInfo(model_.GetInfo(box.modelKey)) ? BST_CHECKED : BST_UNCHECKED, 0);
    // Sets the size only; the position comes from the anchor registered next.
    SetWindowPos(window, nullptr, 0, 0, Scaled(kBoxWidth), Scaled(kBoxHeight),
                 SWP_NOMOVE | SWP_NOZORDER);
    AddAnchoredControl(box.id, QuarnelGui::Anchor::TopBand(box.top, 20, 20));
  }
  return 0;
}

int ChooseShortcutsView::OnControlCommand(HWND, int id, int) {
  if (const ShortcutBox* box = BoxOf(id)) {
    const bool ticked = SendMessageW(Item(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    model_.SetInfo(box->modelKey, InfoText(ticked));
  }
  return 0;
}

}  // namespace lumivane
