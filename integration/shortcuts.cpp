#include "engine/install_job.h"

void InstallJob::CreateShortcuts() {}
