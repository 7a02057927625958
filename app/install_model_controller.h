#pragma once
// Keeps the install model consistent with the wizard's position: keeps the custom plug-in folders
// chosen, resets the choices and flags of a finished or abandoned pass, and moves the wizard on
// when the installation finishes.

#include "app/install_state_controller.h"
#include "engine/install_model.h"

namespace lumivane {

class InstallModelController final : public IInstallModelChangedNotify, public IStateChangeNotify {
 public:
  // Registers itself as observer of |model| and of |stateController|; both must outlive it.
  InstallModelController(InstallModel& model, IInstallStateController& stateController);
  InstallModelController(const InstallModelController&) = delete;
  InstallModelController& operator=(const InstallModelController&) = delete;

  void InstallFinishedChanged() override;
  void StateChanging(WizardState oldState, WizardState newState) override;
  void StateChanged(WizardState oldState, WizardState newState) override;

 private:
  // Keeps each selected host's plug-in folder as the last custom folder of its bitness.
  void RememberCustomFolders() const;

  InstallModel& model_;
  IInstallStateController& stateController_;
};

}  // namespace lumivane
