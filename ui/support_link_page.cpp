/*
 * Fills a page with one link control, whose text comes from the string table, and opens its link
 * in the browser. The constructors create the window, which calls OnInitDialog before they return;
 * that sets the text and size and registers the anchors that later WM_SIZE messages apply.
 */
#include "ui/support_link_page.h"

#include <commctrl.h>

#include "platform/launch_helpers.h"
#include "platform/resources.h"
#include "resources/resource_ids.h"
#include "ui/accessible_name.h"
#include "ui/wizard_ids.h"

namespace lumivane {

namespace {

constexpr int kTemplateId = IDD_SUPPORT_LINK_PAGE;
constexpr int kLinkId = WizardIds::kSupportLinkId;
// In pixels at 96 DPI; Scaled makes it 75 at 144 DPI.
constexpr int kLinkHeight = 50;
constexpr int kPictureSize = 200;
// The picture's accessible name: "Error".
constexpr UINT kPictureNameId = IDS_ERROR_TITLE;
constexpr UINT kNotAdminTextId = IDS_NOT_ADMIN_TEXT;

}  // namespace

void SupportLinkPage::CreateLinkPage(HWND mainWindow) {
  // The link window class must be registered before the template that uses it is made, or the page
  // gets no window.
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LINK_CLASS};
  InitCommonControlsEx(&controls);
  CreatePage(mainWindow, kTemplateId);
}

void SupportLinkPage::PlaceLink(UINT textId, int top) {
  RECT client{};
  GetClientRect(GetHwnd(), &client);
  const HWND link = Item(kLinkId);
  SendMessageW(link, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(LoadResourceString(textId).c_str()));
  SetWindowPos(link, nullptr, 0, 0, client.right - client.left, Scaled(kLinkHeight),
               SWP_NOMOVE | SWP_NOZORDER);
  AddAnchoredControl(kLinkId, QuarnelGui::Anchor::TopBand(top, 7, 7));
}

int SupportLinkPage::OnNotify(HWND, WPARAM controlId, NMHDR* header) {
  // The id is checked before the cast: the link control's header is the start of an NMLINK,
  // another control's need not be.
  if (controlId == kLinkId && (header->code == NM_CLICK || header->code == NM_RETURN))
    // The installer runs elevated; the browser must not.
    (void)OpenUrlInDefaultBrowser(reinterpret_cast<NMLINK*>(header)->item.szUrl);
  return 1;
}

// textId_ is initialised before the body because OnInitDialog already reads it during
// CreateLinkPage.
ErrorView::ErrorView(HWND mainWindow, InstallModel& model, UINT textId)
    : model_(model), textId_(textId) {
  CreateLinkPage(mainWindow);
}

int ErrorView::OnInitDialog() {
  picture_ = std::make_unique<QuarnelGui::PngControl>(
      GetHwnd(), L"INSTALL_ERROR", L"TYPE_PNG_IMAGE", GetSysColorBrush(COLOR_BTNFACE));
  QuarnelGui::SetAccessibleName(picture_->GetHwnd(), LoadResourceString(kPictureNameId));
  SetWindowPos(picture_->GetHwnd(), nullptr, 0, 0, Scaled(kPictureSize), Scaled(kPictureSize),
               SWP_NOMOVE | SWP_NOZORDER);
  PlaceLink(textId_, 210);
  AddAnchoredControl(GetDlgCtrlID(picture_->GetHwnd()), QuarnelGui::Anchor::TopCentred(0));
  return 0;
}

int NotAdminView::OnInitDialog() {
  PlaceLink(kNotAdminTextId, 150);
  return 0;
}

}  // namespace lumivane
