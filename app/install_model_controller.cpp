#include "app/install_model_controller.h"

namespace lumivane {

InstallModelController::InstallModelController(InstallModel& model,
                                               IInstallStateController& stateController)
    : model_(model), stateController_(stateController) {
  model_.AddObserver(this);
  stateController_.AddObserver(this);
}

void InstallModelController::InstallFinishedChanged() {
  if (model_.IsInstallFinished()) stateController_.Next(model_);
}

void InstallModelController::StateChanging(WizardState oldState, WizardState newState) {
  switch (oldState) {
    case WizardState::CustomInstall:
      // Forwards the choice stays; the installation itself remembers the folders (see
      // InstallIntoHost), so that a run taken back leaves them as they were.
      if (newState != WizardState::Progress && newState != WizardState::ChooseShortcuts &&
          newState != WizardState::HostRunning) {
        model_.ClearSelectedHosts();
        model_.SetCustomInstall(false);
      }
      break;
    case WizardState::Complete:
      if (model_.IsCustomInstall()) model_.ClearSelectedHosts();
      model_.SetInstallFinished(false);
      model_.SetCustomInstall(false);
      break;
    case WizardState::InstallError:
      // Without discovered hosts the way back leads to the custom install page rather than the
      // host page; a second pass must start unfinished there too, or its end would go unnoticed.
      model_.SetInstallFailed(false);
      model_.SetInstallFinished(false);
      break;
    default:
      break;
  }
}

void InstallModelController::StateChanged(WizardState oldState, WizardState newState) {
  if (newState != WizardState::ChooseHost) return;
  if (model_.IsCustomInstall()) model_.ClearSelectedHosts();
  model_.SetInstallFailed(false);
  model_.SetInstallFinished(false);
  if (oldState != WizardState::ChooseShortcuts) model_.SetCustomInstall(false);
}

}  // namespace lumivane
