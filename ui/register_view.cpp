/*
 * Builds the wizard's completion page from a dialog template plus a picture control made at run
 * time. Initialisation sets the caption's font and text, creates, names and sizes the picture, and
 * then registers both controls with their anchors. A DPI change only makes the caption's font
 * anew.
 */
#include "ui/register_view.h"

#include "platform/resources.h"
#include "resources/resource_ids.h"
#include "ui/accessible_name.h"

namespace lumivane {

namespace {

constexpr int kTemplateId = IDD_COMPLETION_PAGE;
constexpr UINT kCaptionTextId = IDS_READY_TO_USE;
constexpr int kPictureSize = 200;
constexpr int kCaptionHeight = 30;
// The picture's accessible name: the page's title.
constexpr UINT kPictureNameId = IDS_COMPLETE_TITLE;

}  // namespace

RegisterView::RegisterView(HWND mainWindow, InstallModel& model) : model_(model) {
  CreatePage(mainWindow, kTemplateId);
}

void RegisterView::UseCaptionFont() {
  captionFont_ = QuarnelGui::MakeFontVariant(PageFont(), -16, FW_BOLD);
  // WM_SETFONT does not pass ownership to the control, so captionFont_ must keep the font alive
  // while the caption uses it.
  SendMessageW(Item(kCaptionId), WM_SETFONT, reinterpret_cast<WPARAM>(captionFont_.get()), TRUE);
}

void RegisterView::OnDpiChanged() { UseCaptionFont(); }

int RegisterView::OnInitDialog() {
  const HWND caption = Item(kCaptionId);
  UseCaptionFont();
  picture_ = std::make_unique<QuarnelGui::PngControl>(
      GetHwnd(), L"INSTALL_COMPLETE", L"TYPE_PNG_IMAGE", GetSysColorBrush(COLOR_BTNFACE));
  SetWindowTextW(caption, LoadResourceString(kCaptionTextId).c_str());
  QuarnelGui::SetAccessibleName(picture_->GetHwnd(), LoadResourceString(kPictureNameId));

  // The control is created without a size, so it gets its square here.
  SetWindowPos(picture_->GetHwnd(), nullptr, 0, 0, Scaled(kPictureSize), Scaled(kPictureSize),
               SWP_NOMOVE | SWP_NOZORDER);
  RECT captionRect{};
  GetWindowRect(caption, &captionRect);
  // Only the height changes; the width is passed back as measured.
  SetWindowPos(caption, nullptr, 0, 0, captionRect.right - captionRect.left, Scaled(kCaptionHeight),
               SWP_NOMOVE | SWP_NOZORDER);

  // The caption's 220 leaves 20 beyond the picture's 200, so kPictureSize and this number belong
  // together.
  captionAnchor_ = QuarnelGui::Anchor::TopBand(220, 7, 7);
  pictureAnchor_ = QuarnelGui::Anchor::TopCentred(0);
  AddAnchoredControl(kCaptionId, captionAnchor_);
  AddAnchoredControl(GetDlgCtrlID(picture_->GetHwnd()), pictureAnchor_);
  return 0;
}

}  // namespace lumivane
