#pragma once
// The installer's chain with its steps replaced by a recorder: the same rows, in the same order,
// with their conditions, shares and rules (app/install_chain.h), so that the chain's tests run the
// real table without touching the machine.

#include <functional>
#include <string>

#include "engine/install_step.h"

namespace lumivane {
class InstallContext;
}  // namespace lumivane

// The installer's chain with each step doing |record| of its own row's name (in UTF-8) instead;
// the per-host step calls it with its name once for each host it reaches and raises Tick after
// it, as the real one does.
lumivane::InstallChain RecordingChain(
    std::function<lumivane::StepResult(const std::string& step, lumivane::InstallContext& context)>
        record);

// Replaces the function of the step named |name| in |chain| by |run|; a test failure when the
// chain has no step of that name.
void ReplaceStep(lumivane::InstallChain& chain, const std::wstring& name,
                 lumivane::InstallStepFunction run);
