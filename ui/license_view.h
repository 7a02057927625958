#pragma once
// The license page: the license agreement in a read-only rich edit control, and the agreement
// box whose state is the model's licenseAccepted.

#include "engine/install_model.h"
#include "ui/sub_view.h"

namespace lumivane {

class LicenseView : public QuarnelGui::SubViewImpl {
 public:
  // Loads "Msftedit.DLL" for the page's "RichEdit50W" control, then makes the page. Throws the
  // system error code (a uint32_t) when the library cannot be loaded.
  LicenseView(HWND mainWindow, InstallModel& model);

  int OnInitDialog() override;
  int OnControlCommand(HWND control, int id, int notificationCode) override;

 private:
  // Stays loaded until the process ends.
  HMODULE richEditLibrary_;
  InstallModel& model_;
};

}  // namespace lumivane
