#include "engine/install_job.h"

void InstallJob::RegisterUninstallEntry() {}
