// The Lightroom external-editor presets.

#include "engine/install_job.h"

int InstallJob::InstallLightroomPresets(IQuarnelHost*, IInstallProgressEventSink*) { return 1168; }
