#include "app/install_model_controller.h"

#include "hosts/quarnel_host.h"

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
      if (newState == WizardState::Progress || newState == WizardState::ChooseShortcuts ||
          newState == WizardState::HostRunning) {
        RememberCustomFolders();
      } else {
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

void InstallModelController::RememberCustomFolders() const {
  // Kept for the rest of the run; the installation itself writes them to the registry (see
  // InstallIntoHost), so that a run taken back leaves them as they were.
  for (const IQuarnelHost* host : model_.CopySelectedHosts())
    model_.RememberPluginFolder(host->Is64Bit(), host->GetPath(HostPathKind::PluginFolder));
}

}  // namespace lumivane
