#pragma once
// An install job that lets the tests call the run-time step and keeps the events it raises.

#include <vector>

#include "engine/install_job.h"

class RuntimeStepJob : public InstallJob {
 public:
  RuntimeStepJob() : InstallJob(nullptr) {}
  using InstallJob::InstallRuntimeComponents;
};

class EventRecorder : public IInstallProgressEventSink {
 public:
  void OnProgress(int event) override { events.push_back(event); }
  std::vector<int> events;
};
