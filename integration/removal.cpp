#include "integration/removal.h"

#include "engine/install_job.h"

void InstallJob::Uninstall() {}

void RunRemovalCommand(HWND, InstallModel&) {}
