#include "engine/install_job.h"

void InstallJob::RegisterFileAssociations(IInstallProgressEventSink*) {}
