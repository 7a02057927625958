#pragma once
// The shortcut page: a box per shortcut the installation can make (desktop, Start menu and,
// before Windows 7, Quick Launch), each showing and setting one shortcut choice of the model.

#include "engine/install_model.h"
#include "ui/sub_view.h"
#include "ui/wizard_ids.h"

namespace lumivane {

class ChooseShortcutsView : public QuarnelGui::SubViewImpl {
 public:
  // |model| must outlive the page.
  ChooseShortcutsView(HWND mainWindow, InstallModel& model);

  // Makes the boxes, each ticked by its model choice. On Windows 7 and later there is no Quick
  // Launch bar and no box for it; the model's choice then keeps its value.
  int OnInitDialog() override;
  // Writes a box's state into its model key as "1" or "0".
  int OnControlCommand(HWND control, int id, int notificationCode) override;

  static constexpr int kDesktopId = WizardIds::kDesktopBoxId;
  static constexpr int kStartMenuId = WizardIds::kStartMenuBoxId;
  static constexpr int kQuickLaunchId = WizardIds::kQuickLaunchBoxId;

 private:
  InstallModel& model_;
};

}  // namespace lumivane
