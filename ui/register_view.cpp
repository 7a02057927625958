#include "ui/register_view.h"

#include "platform/resources.h"

namespace {

constexpr int kTemplateId = 226;
constexpr UINT kCaptionTextId = 280;
constexpr int kPictureSize = 200;
constexpr int kCaptionHeight = 30;

}  // namespace

RegisterView::RegisterView(HWND mainWindow, InstallModel& model) : model_(model) {
  CreatePage(mainWindow, kTemplateId);
}

int RegisterView::OnInitDialog() {
  const HWND caption = Item(kCaptionId);
  captionFont_ = QuarnelGui::MakeFontVariant(font_, -16, FW_BOLD);
  SendMessageW(caption, WM_SETFONT, reinterpret_cast<WPARAM>(captionFont_.get()), TRUE);
  picture_ = std::make_unique<QuarnelGui::PngControl>(
      GetHwnd(), L"INSTALL_COMPLETE", L"TYPE_PNG_IMAGE", GetSysColorBrush(COLOR_BTNFACE));
  SetWindowTextW(caption, LoadResourceString(kCaptionTextId).c_str());

  SetWindowPos(picture_->GetHwnd(), nullptr, 0, 0, kPictureSize, kPictureSize,
               SWP_NOMOVE | SWP_NOZORDER);
  RECT captionRect{};
  GetWindowRect(caption, &captionRect);
  SetWindowPos(caption, nullptr, 0, 0, captionRect.right - captionRect.left, kCaptionHeight,
               SWP_NOMOVE | SWP_NOZORDER);

  captionAnchor_ = QuarnelGui::Anchor::TopBand(220, 7, 7);
  pictureAnchor_ = QuarnelGui::Anchor::TopCentred(0);
  AddAnchoredControl(kCaptionId, captionAnchor_);
  AddAnchoredControl(GetDlgCtrlID(picture_->GetHwnd()), pictureAnchor_);
  return 0;
}
