// What the installation puts into the hosts and around them.

#include "engine/install_job.h"

int InstallJob::InstallLightroomModule(IInstallProgressEventSink*) { return 0; }

int InstallJob::WriteEntityResolverFile() { return 0; }

void InstallJob::RemoveCachedManifests() {}

void InstallJob::InstallIntoHost(IQuarnelHost*, IInstallProgressEventSink* sink) {
  Raise(sink, Tick);
}
