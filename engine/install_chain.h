#pragma once
// The chain of an installation as a table: each step a function of the install context, the
// condition under which it runs, and what its failure does to the chain. InstallJob runs it in
// order; the installer's own chain lives with the run modes that use it (app/install_chain.h).

#include <functional>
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

enum class FailureRule {
  Ignored,               // whatever the step gives, the chain goes on
  EndsChain,             // a failure, or a stop asked for by the end of the step, ends the chain
  ReportedAndEndsChain,  // a failure ends the chain with an Error event that gives its reason
};

using InstallStepFunction = std::function<StepResult(InstallContext&)>;

struct InstallStep {
  // A step of the product's chain; the function's type picks one of overloaded names.
  InstallStep(StepResult (*step)(InstallContext&), StepCondition when, FailureRule failure)
      : run(step), condition(when), onFailure(failure) {}
  InstallStep(InstallStepFunction step, StepCondition when, FailureRule failure)
      : run(std::move(step)), condition(when), onFailure(failure) {}

  InstallStepFunction run;
  StepCondition condition;
  FailureRule onFailure;
};

using InstallChain = std::vector<InstallStep>;

// A step that runs |hostStep| for each of the job's hosts in order, and stops going through them
// once a stop is asked for. It always succeeds.
InstallStepFunction ForEachHost(std::function<void(InstallContext&, IQuarnelHost*)> hostStep);

}  // namespace lumivane
