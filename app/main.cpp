// The installer's entry point: one install model, then the quiet run or the wizard.

#include <windows.h>

#include "app/install_model.h"
#include "app/quiet_run.h"
#include "ui/main_window.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  InstallModel model;
  if (IsQuietCommandLine(commandLine)) return RunQuietInstallation(model);
  RunWizard(model);
  return 0;
}
