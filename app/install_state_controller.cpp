#include "app/install_state_controller.h"

#include "engine/install_model.h"
#include "hosts/running_processes.h"
#include "platform/edition.h"
#include "platform/launch_helpers.h"
#include "platform/resources.h"
#include "platform/system_facts.h"

namespace {

// The string holding the maker's redirect page that the Chinese edition opens at the end.
constexpr UINT kRedirectAddressString = 278;

// After the host and folder choices: the shortcut page when there is an application to make
// shortcuts for, then the host-running page when something runs, else the installation.
int ShortcutRule(const InstallModel& model) {
  if (model.HasApplications()) return ChooseShortcuts;
  return IsAnyApplicationRunning(model) ? HostRunning : Progress;
}

}  // namespace

int InstallPerformStateChangePolicyFull::NextState(int state, const InstallModel& model) const {
  switch (state) {
    case Start:
      if (!IsWow64()) return Unsupported;
      return model.IsUserAdministrator() ? License : NotAdmin;
    case License:
      if (model.HasDiscoveredHosts()) return ChooseHost;
      if (model.IsCustomInstallOffered()) return CustomInstall;
      return ShortcutRule(model);
    case ChooseHost:
      return model.IsCustomInstall() ? CustomInstall : ShortcutRule(model);
    case CustomInstall:
      return ShortcutRule(model);
    case ChooseShortcuts:
      return IsAnyApplicationRunning(model) ? HostRunning : Progress;
    case HostRunning:
      return Progress;
    case Progress:
      return model.IsInstallFailed() ? InstallError : Complete;
    case Complete:
      if (IsChineseEdition()) (void)OpenUrlInDefaultBrowser(LoadString(kRedirectAddressString));
      return Quit;
    case InstallError:
    case NotAdmin:
    case Unsupported:
    case Quit:
      return Quit;
    default:
      return state;
  }
}

int InstallPerformStateChangePolicyFull::PreviousState(int state, const InstallModel& model) const {
  const bool hosts = model.HasDiscoveredHosts();
  switch (state) {
    case License:
    case NotAdmin:
    case Unsupported:
      return Quit;
    case ChooseHost:
      return License;
    case CustomInstall:
      return hosts ? ChooseHost : License;
    case ChooseShortcuts:
      if (!hosts) return License;
      return model.IsCustomInstall() ? CustomInstall : ChooseHost;
    case HostRunning:
      return ChooseHost;
    case Complete:
    case InstallError:
      return hosts ? ChooseHost : CustomInstall;
    default:
      return state;
  }
}

bool InstallAllowStateChangePolicy::IsAllowed(int fromState, int toState,
                                              const InstallModel& model) const {
  // The installation starts from the host-running page exactly when nothing runs any more.
  if (fromState == HostRunning && toState == Progress) return !IsAnyApplicationRunning(model);
  if (toState == Start) return false;
  if (toState == CustomInstall && model.HasDiscoveredHosts() && !model.IsCustomInstall())
    return false;
  if (model.IsLicenseAccepted()) return true;
  return toState == License || toState == Quit || toState == NotAdmin || toState == Unsupported;
}
