#pragma once
// The custom install page: a plug-in folder picked by hand. The page owns one custom host, which
// is in the model's selection while the page's box is ticked and receives the chosen folder.

#include <functional>
#include <optional>
#include <string>

#include "engine/install_model.h"
#include "hosts/custom_host.h"
#include "ui/sub_view.h"
#include "ui/wizard_ids.h"

namespace lumivane {

class CustomInstallView : public QuarnelGui::SubViewImpl {
 public:
  // |model| must outlive the page; the custom host is in its selection while the box is ticked.
  CustomInstallView(HWND mainWindow, InstallModel& model);

  // Shows the page with the remembered 64-bit plug-in folder ("Plugins64"): with one, the box is
  // ticked and the custom host selected with that folder; without one, the box is unticked and
  // the custom host has no folder. The keyboard focus stays where it is.
  int Show() override;
  int OnInitDialog() override;
  void OnDpiChanged() override;
  // The box selects or drops the custom host; Browse asks for a folder. A cancelled folder
  // dialog changes nothing.
  int OnControlCommand(HWND control, int id, int notificationCode) override;

  const CustomHost& Host() const { return customHost_; }

  static constexpr int kCheckBoxId = WizardIds::kCustomBoxId;
  static constexpr int kFolderLabelId = WizardIds::kFolderLabelId;
  static constexpr int kBrowseId = WizardIds::kBrowseButtonId;

 private:
  void Browse();
  void SizeBrowseButton();

  InstallModel& model_;
  CustomHost customHost_;
  HWND browseButton_ = nullptr;
  HWND checkBox_ = nullptr;
  HWND folderLabel_ = nullptr;
};

// Replaces the folder dialog: |choose| receives the dialog's owner and returns the chosen folder,
// or nothing for a cancelled dialog. An empty function restores the system's dialog.
void SetFolderDialogForTesting(std::function<std::optional<std::wstring>(HWND owner)> choose);

}  // namespace lumivane
