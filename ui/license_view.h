#pragma once
// The license page: the license agreement in a read-only rich edit control, and the agreement
// box whose state is the model's licenseAccepted.

#include "engine/install_model.h"
#include "ui/sub_view.h"

namespace lumivane {

class LicenseView : public QuarnelGui::SubViewImpl {
 public:
  // Loads "Msftedit.DLL" for the page's "RichEdit50W" control, then makes the page. Without the
  // library the page has no window, and CreationError() tells why.
  LicenseView(HWND mainWindow, InstallModel& model);

  // The Windows error that kept the rich edit library from loading, or 0.
  [[nodiscard]] DWORD CreationError() const { return creationError_; }

  int OnInitDialog() override;
  int OnControlCommand(HWND control, int id, int notificationCode) override;
  // Sizes the agreement box to its text within the page's width, then lays the page out.
  int OnSize(HWND hwnd, WPARAM sizeType, int width, int height) override;

 private:
  InstallModel& model_;
  DWORD creationError_ = 0;
  // The agreement box's height in the template, in pixels at 96 DPI: the least it gets.
  int agreementHeight_ = 0;
};

}  // namespace lumivane
