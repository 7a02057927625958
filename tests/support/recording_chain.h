#pragma once
// The installer's chain with its steps replaced by a recorder: the same order, conditions and
// rules for failure (app/install_chain.h), so that the chain's tests run the real table without
// touching the machine.

#include <functional>
#include <string>
#include <vector>

#include "engine/install_chain.h"

namespace lumivane {
class InstallContext;
}  // namespace lumivane

// The names the recorder hears, one for each step of the installer's chain in its order: "cancel",
// "runtime", "programfiles", "lightroom", "settings", "associations", "programdata", "identifier",
// "editors", "manifests", "shortcuts", "uninstall", then "host" for the per-host step.
const std::vector<std::string>& InstallationStepNames();

// The installer's chain with each step doing |record| of its name instead; the per-host step calls
// it with "host" once for each host it reaches and raises Tick after it, as the real one does.
lumivane::InstallChain RecordingChain(
    std::function<lumivane::StepResult(const std::string& step, lumivane::InstallContext& context)>
        record);
