#pragma once
// A step of an installation as one row of a table: the step's name, the function of the install
// context that does its work, when it runs, its share of the progress range, what its failure
// does to the chain, and whether a stop asked for by its end ends the chain. InstallJob runs a
// chain of such rows in order; the installer's own chain lives with the run modes that use it
// (app/install_chain.h).

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/step_result.h"

namespace lumivane {

class InstallContext;
class IQuarnelHost;

enum class StepCondition {
  BeforeThePhase,  // before the phase starts (and before its counters are reset)
  Always,
  On64BitWindows,  // only when the process runs under WOW64
};

// What a failure of the step does.
enum class FailureRule {
  Ignored,               // the chain goes on; the job keeps the failure with the step's name
  EndsChain,             // the chain ends; the step has said why where it had something to say
  ReportedAndEndsChain,  // the chain ends with an Error event that gives the failure's text,
                         // unless the step raised an Error of its own
};

// What a stop asked for by the end of the step does.
enum class StopRule {
  GoesOn,     // the next step runs (and may notice the stop itself)
  EndsChain,  // the chain ends after this step
};

// The step's share of the progress range: a number of units, that number for each host, or one
// unit for each member of an archive resource.
class ProgressShare {
 public:
  static ProgressShare Units(int units) { return ProgressShare(units, false, {}); }
  static ProgressShare PerHost(int units) { return ProgressShare(units, true, {}); }
  static ProgressShare OnePerMemberOf(std::wstring archiveResource) {
    return ProgressShare(0, false, std::move(archiveResource));
  }

  bool IsPerHost() const { return perHost_; }
  // The units for |hostCount| hosts; |countMembers| gives the number of members of an archive
  // resource (0 when it is missing or does not open).
  int Size(size_t hostCount,
           const std::function<int(const std::wstring& archiveResource)>& countMembers) const;

 private:
  ProgressShare(int units, bool perHost, std::wstring archive)
      : units_(units), perHost_(perHost), archive_(std::move(archive)) {}

  int units_;
  bool perHost_;
  std::wstring archive_;  // empty unless the share is one per member
};

using InstallStepFunction = std::function<StepResult(InstallContext&)>;

struct InstallStep {
  // A step of the product's chain; the function's type picks one of overloaded names.
  InstallStep(std::wstring stepName, StepResult (*step)(InstallContext&), StepCondition when,
              ProgressShare progressShare, FailureRule failure, StopRule stop)
      : name(std::move(stepName)),
        run(step),
        condition(when),
        share(std::move(progressShare)),
        onFailure(failure),
        onStop(stop) {}
  InstallStep(std::wstring stepName, InstallStepFunction step, StepCondition when,
              ProgressShare progressShare, FailureRule failure, StopRule stop)
      : name(std::move(stepName)),
        run(std::move(step)),
        condition(when),
        share(std::move(progressShare)),
        onFailure(failure),
        onStop(stop) {}

  // The step as the quiet run's report names it.
  std::wstring name;
  InstallStepFunction run;
  StepCondition condition;
  ProgressShare share;
  FailureRule onFailure;
  StopRule onStop;
};

using InstallChain = std::vector<InstallStep>;

// A step that runs |hostStep| for each of the job's hosts in order, and stops going through them
// once a stop is asked for. It always succeeds.
InstallStepFunction ForEachHost(std::function<void(InstallContext&, IQuarnelHost*)> hostStep);

}  // namespace lumivane
