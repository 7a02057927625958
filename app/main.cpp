// The installer's entry point: one install model, then the quiet run or the wizard.

#include <windows.h>

#include <memory>

#include "app/quiet_run.h"
#include "engine/install_model.h"
#include "hosts/discovered_hosts.h"
#include "ui/wizard_run.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  InstallModel model(std::make_unique<DiscoveredHosts>(BuildHostList()));
  if (IsQuietCommandLine(commandLine)) return RunQuietInstallation(model);
  return RunWizard(model);
}
