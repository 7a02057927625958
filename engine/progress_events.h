#pragma once
// The progress events of an installation and the sink that receives them.

namespace lumivane {

enum class ProgressEvent {
  MemberStarting = 0,  // before an archive member is handled; currentText is still the previous
  MemberDone = 1,      // after an archive member; currentText is its name
  Finished = 2,        // once, when no step ended the chain
  Error = 3,           // a failure the user should hear about
  Tick = 4,            // after each host, and while the run-time package runs
  PhaseStarted = 5,    // once, at the start; phaseText is set
};

class IInstallProgressEventSink {
 public:
  // Reads what it shows from the job and may ask the job to stop.
  virtual void OnProgress(ProgressEvent event) = 0;

 protected:
  ~IInstallProgressEventSink() = default;
};

}  // namespace lumivane
