#include "ui/license_view.h"

#include <cstdint>

#include "platform/dll_search.h"
#include "platform/resources.h"
#include "platform/unique_handles.h"
#include "ui/rich_edit.h"

namespace {

constexpr int kTemplateId = 3098;
constexpr int kTextId = 1001;
constexpr int kAgreementId = 1002;
constexpr UINT kAgreementTextId = 206;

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
  ComPtr<IStream> license;
  if (SUCCEEDED(ResourceToStream(L"LICENSE_TEXT", L"TYPE_LICENSE", license.put())))
    QuarnelGui::StreamRtf(Item(kTextId), license.get());
  return 0;
}

int LicenseView::OnControlCommand(HWND, int id, int) {
  if (id == kAgreementId)
    model_.SetLicenseAccepted(SendMessageW(Item(kAgreementId), BM_GETCHECK, 0, 0) == BST_CHECKED);
  return 0;
}
