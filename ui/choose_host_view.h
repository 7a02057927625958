#pragma once
// The host selection page: every discovered host in a list with a check box, the ticked ones
// being the model's selected hosts, and the box that decides whether the product's list of
// external editors is written.

#include "engine/install_model.h"
#include "ui/sub_view.h"
#include "ui/wizard_ids.h"

namespace lumivane {

class ChooseHostView : public QuarnelGui::SubViewImpl, public IInstallModelChangedNotify {
 public:
  // Registers with |model|, which must outlive the page, then makes the page.
  ChooseHostView(HWND mainWindow, InstallModel& model);

  // Fills the list with the discovered hosts, ticked unless the custom install was offered.
  int OnInitDialog() override;
  int OnControlCommand(HWND control, int id, int notificationCode) override;
  // A changed check box adds its host to the selection or removes it; a click on a host's name
  // flips its box. Returns 1.
  int OnNotify(HWND hwnd, WPARAM controlId, NMHDR* header) override;

  // CustomInstallOffered: every host is unticked and leaves the
  // selection, so that the Custom Install... button becomes usable.
  void ModelEvent(ModelEventCode what) override;
  void OnDpiChanged() override;

  static constexpr int kHostListId = WizardIds::kHostListId;
  static constexpr int kExternalEditorsId = WizardIds::kExternalEditorsBoxId;

 private:
  HWND HostList() const { return Item(kHostListId); }

  InstallModel& model_;
};

}  // namespace lumivane
