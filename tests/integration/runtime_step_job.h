#pragma once
// An install job on which the tests run the run-time step alone, and a sink that keeps the events
// the step raises.

#include <vector>

#include "engine/install_context.h"
#include "engine/install_job.h"
#include "integration/runtime_components.h"

class RuntimeStepJob : public lumivane::InstallJob {
 public:
  explicit RuntimeStepJob(lumivane::InstallChain chain = {})
      : lumivane::InstallJob(nullptr, std::move(chain)) {}

  // The run-time step on this job, reporting to |sink|, and what it leaves to the end of the
  // steps; the code of the first failure.
  DWORD InstallRuntimeComponents(lumivane::IInstallProgressEventSink* sink) {
    lumivane::InstallContext context(*this, sink);
    lumivane::StepResult result = lumivane::InstallRuntimeComponents(context);
    for (lumivane::InstallContext::LeftWork& finish : context.TakeLeftWork()) {
      const lumivane::StepResult finished = finish(context);
      if (!result.Failed()) result = finished;
    }
    return result.Code();
  }
};

class EventRecorder : public lumivane::IInstallProgressEventSink {
 public:
  void OnProgress(lumivane::ProgressEvent event) override { events.push_back(event); }
  std::vector<lumivane::ProgressEvent> events;
};
