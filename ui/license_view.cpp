#include "ui/license_view.h"

#include <commctrl.h>

#include <cstdint>

#include "platform/dll_search.h"
#include "platform/resources.h"
#include "platform/unique_handles.h"
#include "resources/resource_ids.h"
#include "ui/accessible_name.h"
#include "ui/rich_edit.h"
#include "ui/system_colours.h"
#include "ui/wizard_ids.h"

namespace lumivane {

namespace {

constexpr int kTemplateId = IDD_LICENSE_PAGE;
constexpr int kTextId = WizardIds::kLicenseTextId;
constexpr int kAgreementId = WizardIds::kAgreementBoxId;
constexpr UINT kAgreementTextId = IDS_AGREEMENT;
// The license text's accessible name: the page's title.
constexpr UINT kLicenseNameId = IDS_LICENSE_TITLE;
constexpr UINT_PTR kScrollingSubclassId = 1;

// The license text scrolls with the arrow and page keys, as a document being read does, and
// leaves Tab and Enter to the dialog: Tab moves on, Enter means Next.
LRESULT CALLBACK ScrollWithKeys(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                DWORD_PTR) {
  if (message == WM_GETDLGCODE) return DLGC_WANTARROWS;
  if (message == WM_KEYDOWN) {
    const bool control = GetKeyState(VK_CONTROL) < 0;
    int scroll = -1;
    switch (wParam) {
      case VK_UP:
        scroll = SB_LINEUP;
        break;
      case VK_DOWN:
        scroll = SB_LINEDOWN;
        break;
      case VK_PRIOR:
        scroll = SB_PAGEUP;
        break;
      case VK_NEXT:
        scroll = SB_PAGEDOWN;
        break;
      case VK_HOME:
        if (control) scroll = SB_TOP;
        break;
      case VK_END:
        if (control) scroll = SB_BOTTOM;
        break;
      default:
        break;
    }
    if (scroll >= 0) {
      SendMessageW(window, WM_VSCROLL, static_cast<WPARAM>(scroll), 0);
      return 0;
    }
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

HMODULE LoadRichEdit50() {
  const HMODULE library = LoadSystemLibrary(L"Msftedit.DLL");
  if (!library) throw static_cast<std::uint32_t>(GetLastError());
  return library;
}

}  // namespace

LicenseView::LicenseView(HWND mainWindow, InstallModel& model)
    : richEditLibrary_(LoadRichEdit50()), model_(model) {
  CreatePage(mainWindow, kTemplateId);
}

int LicenseView::OnInitDialog() {
  SetDlgItemTextW(GetHwnd(), kAgreementId, LoadResourceString(kAgreementTextId).c_str());
  AddAnchoredControl(kTextId, QuarnelGui::Anchor::Stretch(7, 7, 7, 55));
  AddAnchoredControl(kAgreementId, QuarnelGui::Anchor::BottomCentred(17));
  const HWND text = Item(kTextId);
  ComPtr<IStream> license;
  if (SUCCEEDED(ResourceToStream(L"LICENSE_TEXT", L"TYPE_LICENSE", license.put())))
    QuarnelGui::StreamRtf(text, license.get());
  if (QuarnelGui::UsesSystemColours())
    QuarnelGui::UseTextColour(text, GetSysColor(COLOR_WINDOWTEXT));
  // The text is the first stop of the keyboard on the page, to be read with the arrow keys.
  SetWindowLongW(text, GWL_STYLE, GetWindowLongW(text, GWL_STYLE) | WS_TABSTOP);
  SetWindowSubclass(text, ScrollWithKeys, kScrollingSubclassId, 0);
  QuarnelGui::SetAccessibleName(text, LoadResourceString(kLicenseNameId));
  return 0;
}

int LicenseView::OnControlCommand(HWND, int id, int) {
  if (id == kAgreementId)
    model_.SetLicenseAccepted(SendMessageW(Item(kAgreementId), BM_GETCHECK, 0, 0) == BST_CHECKED);
  return 0;
}

}  // namespace lumivane
