#pragma once
// An install job on which the tests run the run-time step alone, and a sink that keeps the events
// the step raises.

#include <vector>

#include "engine/install_context.h"
#include "engine/install_job.h"
#include "integration/runtime_components.h"

class RuntimeStepJob : public InstallJob {
 public:
  explicit RuntimeStepJob(InstallChain chain = {}) : InstallJob(nullptr, std::move(chain)) {}

  // The run-time step on this job, reporting to |sink|; the code of its result.
  DWORD InstallRuntimeComponents(IInstallProgressEventSink* sink) {
    InstallContext context(*this, sink);
    return ::InstallRuntimeComponents(context).Code();
  }
};

class EventRecorder : public IInstallProgressEventSink {
 public:
  void OnProgress(ProgressEvent event) override { events.push_back(event); }
  std::vector<ProgressEvent> events;
};
