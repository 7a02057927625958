#include "ui/license_view.h"

#include <commctrl.h>

#include "platform/dll_search.h"
#include "platform/resources.h"
#include "platform/unique_handles.h"
#include "resources/resource_ids.h"
#include "ui/accessible_name.h"
#include "ui/dpi.h"
#include "ui/rich_edit.h"
#include "ui/system_colours.h"
#include "ui/text_fit.h"
#include "ui/wizard_ids.h"

namespace lumivane {

namespace {

constexpr int kTemplateId = IDD_LICENSE_PAGE;
constexpr int kTextId = WizardIds::kLicenseTextId;
constexpr int kAgreementId = WizardIds::kAgreementBoxId;
constexpr UINT kAgreementTextId = IDS_AGREEMENT;
// The license text's accessible name: the page's title.
constexpr UINT kLicenseNameId = IDS_LICENSE_TITLE;
constexpr UINT_PTR kCaretSubclassId = 1;
// The page's margin beside the text and the box, and the box's distance from the page's bottom.
constexpr int kMargin = 7;
constexpr int kAgreementBottom = 17;

// The license text is read with the caret: the arrow and page keys, Home and End (with Ctrl, the
// start and the end) move it through the text, which scrolls along, and a screen reader reads
// where it is. Tab and Enter stay the dialog's: Tab moves on, Enter means Next.
LRESULT CALLBACK ReadWithCaret(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                               DWORD_PTR) {
  if (message == WM_GETDLGCODE) return DLGC_WANTARROWS;
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace

LicenseView::LicenseView(HWND mainWindow, InstallModel& model) : model_(model) {
  UniqueModule library;
  creationError_ = QuarnelGui::LoadRichEditLibrary(L"Msftedit.DLL", &library);
  if (creationError_) return;
  // Stays loaded until the process ends: the page's control may outlive the page object, whose
  // window goes only after its members.
  (void)library.release();
  CreatePage(mainWindow, kTemplateId);
}

int LicenseView::OnInitDialog() {
  SetDlgItemTextW(GetHwnd(), kAgreementId, LoadResourceString(kAgreementTextId).c_str());
  AddAnchoredControl(kTextId, QuarnelGui::Anchor::Stretch(kMargin, kMargin, kMargin, 55));
  AddAnchoredControl(kAgreementId, QuarnelGui::Anchor::BottomCentred(kAgreementBottom));
  RECT box{};
  GetWindowRect(Item(kAgreementId), &box);
  agreementHeight_ = MulDiv(box.bottom - box.top, QuarnelGui::kDesignDpi, Dpi());
  const HWND text = Item(kTextId);
  ComPtr<IStream> license;
  if (SUCCEEDED(ResourceToStream(L"LICENSE_TEXT", L"TYPE_LICENSE", license.put())))
    QuarnelGui::StreamRtf(text, license.get());
  if (QuarnelGui::UsesSystemColours())
    QuarnelGui::UseTextColour(text, GetSysColor(COLOR_WINDOWTEXT));
  // The text is the first stop of the keyboard on the page, to be read with the caret, which
  // starts at the beginning.
  SetWindowLongW(text, GWL_STYLE, GetWindowLongW(text, GWL_STYLE) | WS_TABSTOP);
  SendMessageW(text, EM_SETSEL, 0, 0);
  SetWindowSubclass(text, ReadWithCaret, kCaretSubclassId, 0);
  QuarnelGui::SetAccessibleName(text, LoadResourceString(kLicenseNameId));
  return 0;
}

int LicenseView::OnSize(HWND hwnd, WPARAM sizeType, int width, int height) {
  // The agreement box, which everyone must tick, shows its whole text in every language: as
  // wide as the text, or in lines within the page's margins.
  QuarnelGui::FitCheckBoxToText(Item(kAgreementId), 0, width - 2 * Scaled(kMargin),
                                Scaled(agreementHeight_), Dpi());
  return SubViewImpl::OnSize(hwnd, sizeType, width, height);
}

int LicenseView::OnControlCommand(HWND, int id, int) {
  if (id == kAgreementId)
    model_.SetLicenseAccepted(SendMessageW(Item(kAgreementId), BM_GETCHECK, 0, 0) == BST_CHECKED);
  return 0;
}

}  // namespace lumivane
