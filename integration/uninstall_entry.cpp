#include "integration/uninstall_entry.h"

#include "engine/install_job.h"

void InstallJob::RegisterUninstallEntry() {}

void RemoveUninstallEntry() {}
