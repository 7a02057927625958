#include "app/install_state_controller.h"

#include "engine/install_model.h"
#include "hosts/running_processes.h"
#include "platform/edition.h"
#include "platform/launch_helpers.h"
#include "platform/resources.h"
#include "platform/system_facts.h"
#include "resources/resource_ids.h"

namespace lumivane {

namespace {

// The string holding the maker's redirect page that the Chinese edition opens at the end.
constexpr UINT kRedirectAddressString = IDS_REDIRECT_ADDRESS;

// After the host and folder choices: the shortcut page when there is an application to make
// shortcuts for, then the host-running page when something runs, else the installation.
WizardState ShortcutRule(const InstallModel& model) {
  if (model.HasApplications()) return WizardState::ChooseShortcuts;
  return IsAnyApplicationRunning(model) ? WizardState::HostRunning : WizardState::Progress;
}

}  // namespace

WizardState InstallPerformStateChangePolicyFull::NextState(WizardState state,
                                                           const InstallModel& model) const {
  switch (state) {
    case WizardState::Start:
      if (!IsWow64()) return WizardState::Unsupported;
      return model.IsUserAdministrator() ? WizardState::License : WizardState::NotAdmin;
    case WizardState::License:
      if (model.HasDiscoveredHosts()) return WizardState::ChooseHost;
      if (model.IsCustomInstallOffered()) return WizardState::CustomInstall;
      return ShortcutRule(model);
    case WizardState::ChooseHost:
      return model.IsCustomInstall() ? WizardState::CustomInstall : ShortcutRule(model);
    case WizardState::CustomInstall:
      return ShortcutRule(model);
    case WizardState::ChooseShortcuts:
      return IsAnyApplicationRunning(model) ? WizardState::HostRunning : WizardState::Progress;
    case WizardState::HostRunning:
      return WizardState::Progress;
    case WizardState::Progress:
      return model.IsInstallFailed() ? WizardState::InstallError : WizardState::Complete;
    case WizardState::Complete:
      if (IsChineseEdition())
        (void)OpenUrlInDefaultBrowser(LoadResourceString(kRedirectAddressString));
      return WizardState::Quit;
    case WizardState::InstallError:
    case WizardState::NotAdmin:
    case WizardState::Unsupported:
    case WizardState::Quit:
      return WizardState::Quit;
    default:
      return state;
  }
}

WizardState InstallPerformStateChangePolicyFull::PreviousState(WizardState state,
                                                               const InstallModel& model) const {
  const bool hosts = model.HasDiscoveredHosts();
  switch (state) {
    case WizardState::License:
    case WizardState::NotAdmin:
    case WizardState::Unsupported:
      return WizardState::Quit;
    case WizardState::ChooseHost:
      return WizardState::License;
    case WizardState::CustomInstall:
      return hosts ? WizardState::ChooseHost : WizardState::License;
    case WizardState::ChooseShortcuts:
      if (!hosts) return WizardState::License;
      return model.IsCustomInstall() ? WizardState::CustomInstall : WizardState::ChooseHost;
    case WizardState::HostRunning:
      return WizardState::ChooseHost;
    case WizardState::Complete:
    case WizardState::InstallError:
      return hosts ? WizardState::ChooseHost : WizardState::CustomInstall;
    default:
      return state;
  }
}

bool InstallAllowStateChangePolicy::IsAllowed(WizardState fromState, WizardState toState,
                                              const InstallModel& model) const {
  // The installation starts from the host-running page exactly when nothing runs any more.
  if (fromState == WizardState::HostRunning && toState == WizardState::Progress)
    return !IsAnyApplicationRunning(model);
  if (toState == WizardState::Start) return false;
  if (toState == WizardState::CustomInstall && model.HasDiscoveredHosts() &&
      !model.IsCustomInstall())
    return false;
  if (model.IsLicenseAccepted()) return true;
  return toState == WizardState::License || toState == WizardState::Quit ||
         toState == WizardState::NotAdmin || toState == WizardState::Unsupported;
}

}  // namespace lumivane
