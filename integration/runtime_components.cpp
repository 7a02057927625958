#include "engine/install_job.h"

int InstallJob::InstallRuntimeComponents(IInstallProgressEventSink*) { return 0; }
