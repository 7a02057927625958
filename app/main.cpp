// The installer's entry point: one install model, then the quiet run or the wizard.

#include <windows.h>

#include <memory>

#include "app/quiet_run.h"
#include "engine/install_model.h"
#include "hosts/discovered_hosts.h"
#include "platform/fault_text.h"
#include "platform/product_identity.h"
#include "ui/wizard_run.h"

namespace {

std::unique_ptr<InstallModel> DiscoveredModel() {
  return std::make_unique<InstallModel>(std::make_unique<DiscoveredHosts>(BuildHostList()));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  if (IsQuietCommandLine(commandLine)) return RunQuietInstallation(DiscoveredModel);
  try {
    const std::unique_ptr<InstallModel> model = DiscoveredModel();
    return RunWizard(*model);
  } catch (...) {
    // The window procedures catch their own; this is a fault before or after the wizard.
    MessageBoxW(nullptr, CurrentExceptionText().c_str(), Product().product.c_str(),
                MB_ICONERROR | MB_OK);
    return ERROR_INSTALL_FAILURE;
  }
}
