#include "engine/install_job.h"

int InstallJob::RegisterSettingsComponent(IInstallProgressEventSink*) { return 0; }
