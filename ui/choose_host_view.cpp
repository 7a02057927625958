/*
 * Keeps three things in step: the ticks in the list, the model's selected hosts and the custom
 * install offer. OnInitDialog stores each host's pointer in its list item and sets the first
 * ticks. From then on a tick, whether set by the user or by code, comes back as a change
 * notification, and OnNotify turns it into a call on the model. ModelEvent works the other way,
 * resetting all ticks when the model announces the offer.
 */
#include "ui/choose_host_view.h"

#include <commctrl.h>

#include <vector>

#include "hosts/quarnel_host.h"
#include "platform/resources.h"
#include "resources/resource_ids.h"
#include "ui/accessible_name.h"

namespace lumivane {

namespace {

constexpr int kTemplateId = IDD_EMPTY_PAGE;
constexpr UINT kExternalEditorsTextId = IDS_EXTERNAL_EDITORS;
constexpr UINT kHostSelectionTitleId = IDS_HOST_SELECTION_TITLE;
constexpr int kColumnWidth = 300;
constexpr int kBoxWidth = 80;
constexpr int kBoxHeight = 24;
// The box sits below the list's lower edge (55 pixels above the page's), with this much room.
constexpr int kListBottom = 55;
constexpr int kBoxGap = 4;
// State images of a list with check boxes.
constexpr UINT kUnticked = 1;
constexpr UINT kTicked = 2;

UINT StateImage(HWND list, int item) {
  const auto state = static_cast<UINT>(
      SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(item), LVIS_STATEIMAGEMASK));
  // The image number sits in bits 12 to 15 of the state: 0x2000 gives 2, a ticked box.
  return (state & LVIS_STATEIMAGEMASK) >> 12;
}

void SetStateImage(HWND list, int item, UINT image) {
  LVITEMW state{};
  // The mask limits the change to the image bits, so the item's focus and highlight stay as they
  // are.
  state.stateMask = LVIS_STATEIMAGEMASK;
  state.state = INDEXTOSTATEIMAGEMASK(image);
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&state));
}

// Reads back the pointer stored by OnInitDialog. The list does not own the host, so the host must
// live as long as its item; null means the item could not be read.
IQuarnelHost* HostOfItem(HWND list, int item) {
  LVITEMW data{};
  data.mask = LVIF_PARAM;
  data.iItem = item;
  if (!SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&data))) return nullptr;
  return reinterpret_cast<IQuarnelHost*>(data.lParam);
}

int ItemCount(HWND list) { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

}  // namespace

ChooseHostView::ChooseHostView(HWND mainWindow, InstallModel& model) : model_(model) {
  model_.AddObserver(this);
  CreatePage(mainWindow, kTemplateId);
}

int ChooseHostView::OnInitDialog() {
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&controls);

  const HWND list = QuarnelGui::CreateChildWindow(
      WC_LISTVIEWW, kHostListId, GetHwnd(),
      WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER, 0);
  // A mask of 0 makes the message replace the whole set of extended styles, not just the check box
  // bit.
  SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES);
  UsePageFont(list);
  // Read out as the list's name; the list does not show it.
  QuarnelGui::SetAccessibleName(list, LoadResourceString(kHostSelectionTitleId));
  AddAnchoredControl(kHostListId, QuarnelGui::Anchor::Stretch(7, 7, 7, kListBottom));

  LVCOLUMNW column{};
  column.mask = LVCF_FMT | LVCF_WIDTH;
  column.fmt = LVCFMT_LEFT;
  column.cx = Scaled(kColumnWidth);
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  int index = 0;
  for (IQuarnelHost* host : model_.CopyDiscoveredHosts()) {
    // The list copies the text during the insert message, so this string need only live for one
    // turn of the loop.
    std::wstring name = host->GetDisplayName();
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = index;
    item.pszText = name.data();
    item.lParam = reinterpret_cast<LPARAM>(host);
    const int inserted =
        static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    // The index does not advance after a failed insert, so the next host takes the free position
    // and no gap arises.
    if (inserted < 0) continue;
    // The tick reaches OnNotify, which selects the host.
    SetStateImage(list, inserted, model_.IsCustomInstallOffered() ? kUnticked : kTicked);
    ++index;
  }
  // The first host has the focus, so that Space ticks or clears it.
  if (index > 0) {
    LVITEMW focus{};
    focus.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    focus.state = LVIS_FOCUSED | LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&focus));
  }

  const HWND box =
      QuarnelGui::CreateChildWindow(L"BUTTON", kExternalEditorsId, GetHwnd(),
                                    WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0);
  UsePageFont(box);
  SetWindowTextW(box, LoadResourceString(kExternalEditorsTextId).c_str());
  SetWindowPos(box, nullptr, 0, 0, Scaled(kBoxWidth), Scaled(kBoxHeight),
               SWP_NOMOVE | SWP_NOZORDER);
  // The box's lower edge lies 55 - 4 - 24 = 27 pixels above the page's, which leaves the gap of 4
  // under the list.
  AddAnchoredControl(kExternalEditorsId,
                     QuarnelGui::Anchor::BottomBand(kListBottom - kBoxGap - kBoxHeight, 12, 12));
  ShowWindow(box, SW_SHOW);
  SendMessageW(box, BM_SETCHECK, model_.IsConfigureExternalEditors() ? BST_CHECKED : BST_UNCHECKED,
               0);
  return 0;
}

void ChooseHostView::OnDpiChanged() {
  // The list stores its column width in pixels and does not rescale it, so it has to be set again
  // for the new DPI.
  SendMessageW(HostList(), LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(Scaled(kColumnWidth), 0));
}

int ChooseHostView::OnControlCommand(HWND, int id, int) {
  // An automatic check box has already flipped when its click arrives, so the state read here is
  // the new one.
  if (id == kExternalEditorsId)
    model_.SetConfigureExternalEditors(SendMessageW(Item(kExternalEditorsId), BM_GETCHECK, 0, 0) ==
                                       BST_CHECKED);
  return 0;
}

int ChooseHostView::OnNotify(HWND, WPARAM controlId, NMHDR* header) {
  if (controlId != kHostListId || !header) return 1;
  const HWND list = header->hwndFrom;
  if (header->code == LVN_ITEMCHANGED) {
    const int item = reinterpret_cast<NMLISTVIEW*>(header)->iItem;
    // The list reports -1 when a change applies to all items at once; there is no single host to
    // look up then.
    if (item < 0) return 1;
    IQuarnelHost* host = HostOfItem(list, item);
    if (!host) return 1;
    // This notification also comes when only the focus or highlight moves, so the current image is
    // read and the model may be told again what it already holds. Any image other than 1 counts as
    // ticked.
    if (StateImage(list, item) == kUnticked)
      model_.RemoveSelectedHost(host);
    else
      model_.AddSelectedHost(host);
  } else if (header->code == NM_CLICK) {
    // The label test leaves out clicks on the box itself: the list flips those on its own, and a
    // second flip here would cancel the first.
    LVHITTESTINFO hit{};
    hit.pt = reinterpret_cast<NMITEMACTIVATE*>(header)->ptAction;
    const int item =
        static_cast<int>(SendMessageW(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    // A click on the name flips the box like a click on the box itself; the change notification
    // then updates the selection.
    if (item >= 0 && (hit.flags & LVHT_ONITEMLABEL))
      SetStateImage(list, item, StateImage(list, item) == kUnticked ? kTicked : kUnticked);
  }
  return 1;
}

void ChooseHostView::ModelEvent(ModelEventCode what) {
  if (what != ModelEventCode::CustomInstallOffered) return;
  const HWND list = HostList();
  const bool offered = model_.IsCustomInstallOffered();
  for (int item = 0, count = ItemCount(list); item < count; ++item) {
    IQuarnelHost* host = HostOfItem(list, item);
    SetStateImage(list, item, offered ? kUnticked : kTicked);
    if (!host) continue;
    // An item that already shows the wanted image sends no change notification, so the model is
    // also told directly. Where a notification does come, the same call is simply made twice.
    if (offered)
      model_.RemoveSelectedHost(host);
    else
      model_.AddSelectedHost(host);
  }
}

}  // namespace lumivane
